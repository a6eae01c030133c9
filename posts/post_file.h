#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The post files of the blog folder: naming, writing, listing and reading them.
namespace PostFile {

// Why `name` cannot be a post's name, in the words the user sees; nothing when it can.
[[nodiscard]] std::optional<QString> nameProblem(const QString &name);

// The post's file name: the name and ".md" (no second ".md", in any case).
[[nodiscard]] QString fileName(const QString &name);

// The path of the file `fileName` inside `folder`: the folder, "/" and the file name as it is.
[[nodiscard]] QString path(const QString &folder, const QString &fileName);

// How the lines of a post's file end. The editor works in LF whatever the file holds.
enum class LineEndings { lf, crlf };

// What tells one state of a file on disk from another: its size and its modification time.
struct Stamp {
    qint64 size = -1;
    qint64 modifiedNs = -1;

    friend bool operator==(const Stamp &, const Stamp &) = default;
};

// The stamp of the file at `path`; nothing when there is no regular file there.
[[nodiscard]] std::optional<Stamp> stamp(const QString &path);

// Posts larger than this are neither read whole nor opened; their size is named instead.
inline constexpr qint64 maxPostBytes = 16 * 1024 * 1024;

// Why nothing can be written into `folder`, in the words the user sees; nothing when it can.
[[nodiscard]] std::optional<QString> folderProblem(const QString &folder);

// Replaces the file's content with `text` as UTF-8, its line feeds written as `lineEndings`,
// atomically: after a failure the file is as it was. Answers the written file's stamp. Throws
// std::runtime_error with "保存失败：" and the cause (FileFailure::reason) on failure.
Stamp write(const QString &path, const QString &text, LineEndings lineEndings = LineEndings::lf);

// A file of the blog folder. A name need not be valid UTF-8, so the shown name may not lead back
// to the file; the raw name does.
struct Entry {
    QString name;       // the name as shown, malformed UTF-8 replaced
    QByteArray rawName; // the name's bytes as the file system holds them

    friend bool operator==(const Entry &, const Entry &) = default;
};

// The stamp of `post` inside `folder`; nothing when it is no regular file (links followed).
[[nodiscard]] std::optional<Stamp> stamp(const QString &folder, const Entry &post);

// The regular files directly inside `folder` (links followed), greatest shown name first by
// UTF-16 code units. Throws std::runtime_error when the folder cannot be listed.
[[nodiscard]] QList<Entry> listPosts(const QString &folder);

// Moves `post` of `folder` into the desktop's trash. Throws std::runtime_error, in the words the
// user sees, when there is no trash to take it; the file then stays where it is.
void moveToTrash(const QString &folder, const Entry &post);

// A post as read: its whole text with LF line breaks, the stamp of the file it came from and how
// that file ends its lines.
struct Post {
    QString text;
    Stamp stamp;
    LineEndings lineEndings = LineEndings::lf;
};

// The whole text of `post` inside `folder`, with its stamp. The file's first line break tells its
// line endings; a CRLF file's CRLFs are read as LF. Only a regular file is read (a pipe or a
// device never blocks the reader), and none past `maxPostBytes`. Throws std::runtime_error with
// the cause in the words the user sees ("文件不存在", "不是有效的 UTF-8 文本", "文章过大（20 MB）",
// …) when it cannot be read.
[[nodiscard]] Post read(const QString &folder, const Entry &post);

} // namespace PostFile
