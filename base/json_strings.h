#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

// JSON's strings, read and written at memory speed: the settings file holds the draft, megabytes
// long. Qt's JSON classes hold each string once more in a form of their own and grow their buffers
// by doubling, which for such a draft costs more than the disk. What goes beyond an object of
// strings is left to them.
namespace JsonStrings {

// Appends `text` to `out` as a JSON string in UTF-8: what JSON requires escaped is escaped, the
// rest is written as it is. A lone half of a surrogate pair, which UTF-8 has no form for, is
// written as U+FFFD.
void append(QByteArray &out, QStringView text);

// The entries of `bytes` when it is a JSON object whose values are all strings, each as Qt's JSON
// reader reads it; nothing for other JSON (numbers, arrays, nested objects, a key twice) and for
// what is not JSON.
[[nodiscard]] std::optional<QHash<QString, QString>> readObject(QByteArrayView bytes);

} // namespace JsonStrings
