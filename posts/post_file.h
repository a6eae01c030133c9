#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// The post files of the blog folder: naming, writing, listing and reading them.
namespace PostFile {

// Why `name` cannot be a post's name, in the words the user sees; nothing when it can.
[[nodiscard]] std::optional<QString> nameProblem(const QString &name);

// The post's file name: the name and ".md" (no second ".md", in any case).
[[nodiscard]] QString fileName(const QString &name);

// The post's path: the folder, "/" and the file name.
[[nodiscard]] QString path(const QString &folder, const QString &name);

// What tells one state of a file on disk from another: its size and its modification time.
struct Stamp {
    qint64 size = -1;
    qint64 modifiedNs = -1;

    friend bool operator==(const Stamp &, const Stamp &) = default;
};

// The stamp of the file at `path`; nothing when there is no regular file there.
[[nodiscard]] std::optional<Stamp> stamp(const QString &path);

// Posts larger than this are neither read whole nor opened; the browser names their size instead.
inline constexpr qint64 maxPostBytes = 16 * 1024 * 1024;

// Why nothing can be written into `folder`, in the words the user sees; nothing when it can.
[[nodiscard]] std::optional<QString> folderProblem(const QString &folder);

// Replaces the file's content with `text` as UTF-8, atomically: after a failure the file is as it
// was. Answers the written file's stamp. Throws std::runtime_error with "保存失败：" and the cause
// ("磁盘空间不足", "文件过大", the file system's description otherwise) on failure.
Stamp write(const QString &path, const QString &text);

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

// A post as read: its whole text and the stamp of the file it came from.
struct Post {
    QString text;
    Stamp stamp;
};

// The post is larger than `maxPostBytes`; nothing of it was read.
struct TooLarge : std::runtime_error {
    TooLarge(const QString &description, qint64 bytes);
    qint64 bytes;
};

// The whole text of `post` inside `folder`, with its stamp. Only a regular file is read (a pipe or
// a device never blocks the reader). Throws TooLarge past `maxPostBytes`, and std::runtime_error
// in the words the user sees when it cannot be read or is not valid UTF-8.
[[nodiscard]] Post read(const QString &folder, const Entry &post);

} // namespace PostFile
