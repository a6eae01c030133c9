#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files that are replaced whole or not at all.
namespace AtomicFile {

// Replaces the file at `path` with `bytes`. Either every byte is on disk under that name, or the
// file is as it was before (no partial file is left anywhere) and the answer is why, in the words
// the user sees: "磁盘空间不足" when the disk or the quota is full, "文件过大" past a file size
// limit, the system's own description otherwise.
[[nodiscard]] std::optional<QString> replace(const QString &path, const QByteArray &bytes);

} // namespace AtomicFile
