#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files that are replaced whole or not at all.
namespace AtomicFile {

// Replaces the file at `path` with `bytes`. Either every byte is on disk under that name, or the
// file is as it was before (no partial file is left anywhere) and the answer is why, in the words
// the user sees (FileFailure::reason). A file that is there keeps its mode, and its owner where the
// process may give it away; one the process may not write into is not replaced.
[[nodiscard]] std::optional<QString> replace(const QString &path, const QByteArray &bytes);

} // namespace AtomicFile
