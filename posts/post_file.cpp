#include "posts/post_file.h"

#include "base/atomic_file.h"
#include "base/file_failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString &description)
{
    throw std::runtime_error(description.toUtf8().toStdString());
}

// `errorNumber` is errno as the failing call left it.
[[noreturn]] void failBecause(const QString &what, int errorNumber)
{
    fail(what + QStringLiteral(": ") +
         QString::fromStdString(std::generic_category().message(errorNumber)));
}

// A file is CRLF when its first line break is.
PostFile::LineEndings lineEndingsOf(const QString &text)
{
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    return firstBreak > 0 && text.at(firstBreak - 1) == QLatin1Char('\r')
               ? PostFile::LineEndings::crlf
               : PostFile::LineEndings::lf;
}

// Shown names greatest first by UTF-16 code units; names shown alike keep a fixed order.
bool shownGreaterFirst(const PostFile::Entry &left, const PostFile::Entry &right)
{
    const QString &a = left.name;
    const QString &b = right.name;
    if (a != b)
        return std::lexicographical_compare(b.utf16(), b.utf16() + b.size(), a.utf16(),
                                            a.utf16() + a.size());
    return right.rawName < left.rawName;
}

// The file's path as the file system takes it: the folder's encoded name and the raw file name,
// which need not be valid in any encoding.
QByteArray rawPath(const QString &folder, const QByteArray &rawName)
{
    return QFile::encodeName(folder) + '/' + rawName;
}

PostFile::Stamp stampOf(const struct stat &info)
{
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::optional<PostFile::Stamp> stampAt(const QByteArray &path)
{
    struct stat info;
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampOf(info);
}

bool isRegularFile(const QByteArray &path)
{
    return stampAt(path).has_value();
}

} // namespace

std::optional<QString> PostFile::nameProblem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("文件名不能为空");
    // A separator would put the post where the post browser never looks.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("文件名不能包含路径分隔符");
    return std::nullopt;
}

QString PostFile::fileName(const QString &name)
{
    const bool hasExtension = name.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive);
    return name + (hasExtension ? QString() : QStringLiteral(".md"));
}

QString PostFile::path(const QString &folder, const QString &fileName)
{
    return folder + QLatin1Char('/') + fileName;
}

std::optional<PostFile::Stamp> PostFile::stamp(const QString &path)
{
    return stampAt(QFile::encodeName(path));
}

std::optional<PostFile::Stamp> PostFile::stamp(const QString &folder, const Entry &post)
{
    return stampAt(rawPath(folder, post.rawName));
}

std::optional<QString> PostFile::folderProblem(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("博客文件夹不存在：") + folder;
    if (!info.isDir())
        return QStringLiteral("博客文档地址不是文件夹：") + folder;
    return std::nullopt;
}

PostFile::Stamp PostFile::write(const QString &path, const QString &text, LineEndings lineEndings)
{
    QByteArray bytes = text.toUtf8();
    if (lineEndings == LineEndings::crlf)
        bytes.replace('\n', "\r\n");
    if (const auto failure = AtomicFile::replace(path, bytes))
        fail(QStringLiteral("保存失败：") + *failure);
    return stamp(path).value_or(Stamp{});
}

QList<PostFile::Entry> PostFile::listPosts(const QString &folder)
{
    // Listed by hand: Qt's listing decodes names, and a name that is not valid UTF-8 no longer
    // leads back to its file.
    const QString listing = QStringLiteral("cannot list the blog folder ") + folder;
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(QFile::encodeName(folder).constData()),
                                                   ::closedir);
    if (const int error = errno; !dir)
        failBecause(listing, error);
    QList<Entry> posts;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry)
            break;
        const QByteArray rawName(entry->d_name);
        // Hidden files are posts too; links count as what they point to.
        if (rawName != "." && rawName != ".." && isRegularFile(rawPath(folder, rawName)))
            posts.append({QString::fromUtf8(rawName), rawName});
    }
    if (const int error = errno; error != 0)
        failBecause(listing, error);
    std::sort(posts.begin(), posts.end(), shownGreaterFirst);
    return posts;
}

void PostFile::moveToTrash(const QString &folder, const Entry &post)
{
    // Qt falls back to the trash in the user's data folder; where it cannot make that one, it
    // moves the file into "files" of the working folder and calls that the trash. So the trash is
    // made first, and without it nothing moves.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/Trash");
    if (!QDir().mkpath(trash + QStringLiteral("/files")) ||
        !QDir().mkpath(trash + QStringLiteral("/info")))
        fail(QStringLiteral("回收站不可用"));
    if (!QFile::moveToTrash(QFile::decodeName(rawPath(folder, post.rawName))))
        fail(QStringLiteral("回收站不可用"));
}

PostFile::Post PostFile::read(const QString &folder, const Entry &post)
{
    // Not blocking: a pipe put where a post was must not hold the reader for ever.
    const int handle =
        ::open(rawPath(folder, post.rawName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0)
        fail(FileFailure::reason(errno));
    // Takes the handle over: it is closed with the file.
    QFile file;
    file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat info;
    if (::fstat(handle, &info) != 0)
        fail(FileFailure::reason(errno));
    if (!S_ISREG(info.st_mode))
        fail(QStringLiteral("不是普通文件"));
    if (info.st_size > maxPostBytes)
        fail(QStringLiteral("文章过大（%1 MB）").arg(info.st_size >> 20));
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Qt takes a buffer of the size asked for: asking for what the file holds keeps reading a
    // small post cheap. A file that grew since is read on, up to the limit.
    QByteArray bytes = file.read(info.st_size + 1);
    if (bytes.size() > info.st_size)
        bytes += file.read(maxPostBytes + 1 - bytes.size());
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        fail(QStringLiteral("不是有效的 UTF-8 文本"));
    const LineEndings lineEndings = lineEndingsOf(text);
    if (lineEndings == LineEndings::crlf)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return {std::move(text), stampOf(info), lineEndings};
}
