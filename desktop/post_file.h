#pragma once

#include <QString>

#include <optional>

#include <QStringList>

// The post files of the blog folder: naming, writing, listing and reading them.
namespace PostFile {

// Why `name` cannot be a post's name, in the words the user sees; nothing when it can.
[[nodiscard]] std::optional<QString> nameProblem(const QString &name);

// The post's path: the folder, "/", the name and ".md" (no second ".md", in any case).
[[nodiscard]] QString path(const QString &folder, const QString &name);

// Why nothing can be written into `folder`, in the words the user sees; nothing when it can.
[[nodiscard]] std::optional<QString> folderProblem(const QString &folder);

// Replaces the file's content with `text` as UTF-8, atomically: after a failure the file is as it
// was. Throws std::runtime_error with the file system's description on failure.
void write(const QString &path, const QString &text);

// The names of the regular files directly inside `folder` (links followed), greatest first by
// UTF-16 code units. Throws std::runtime_error when the folder cannot be listed.
[[nodiscard]] QStringList listNames(const QString &folder);

// The whole file as text. Throws std::runtime_error when it cannot be read or is not valid UTF-8.
[[nodiscard]] QString read(const QString &path);

} // namespace PostFile
