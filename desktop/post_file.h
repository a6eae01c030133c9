#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The post files of the blog folder: naming, writing, listing and reading them.
namespace PostFile {

// Why `name` cannot be a post's name, in the words the user sees; nothing when it can.
[[nodiscard]] std::optional<QString> nameProblem(const QString &name);

// The post's path: the folder, "/", the name and ".md" (no second ".md", in any case).
[[nodiscard]] QString path(const QString &folder, const QString &name);

// Why nothing can be written into `folder`, in the words the user sees; nothing when it can.
[[nodiscard]] std::optional<QString> folderProblem(const QString &folder);

// Replaces the file's content with `text` as UTF-8, atomically: after a failure the file is as it
// was. Throws std::runtime_error with "保存失败：" and the cause ("磁盘空间不足", "文件过大", the
// file system's description otherwise) on failure.
void write(const QString &path, const QString &text);

// A file of the blog folder. A name need not be valid UTF-8, so the shown name may not lead back
// to the file; the raw name does.
struct Entry {
    QString name;       // the name as shown, malformed UTF-8 replaced
    QByteArray rawName; // the name's bytes as the file system holds them

    friend bool operator==(const Entry &, const Entry &) = default;
};

// The regular files directly inside `folder` (links followed), greatest shown name first by
// UTF-16 code units. Throws std::runtime_error when the folder cannot be listed.
[[nodiscard]] QList<Entry> listPosts(const QString &folder);

// The whole text of `post` inside `folder`. Throws std::runtime_error when it cannot be read or is
// not valid UTF-8.
[[nodiscard]] QString read(const QString &folder, const Entry &post);

} // namespace PostFile
