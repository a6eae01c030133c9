/*
 * Holds the rules for post names and paths and does the file access for posts. Bad names and
 * folders are answered with a message as the return value, while failures in writing, listing and
 * reading are thrown through fail. No state is kept between calls.
 */
#include "post_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString &description)
{
    // The message is carried as UTF-8 bytes, so whoever shows what() has to decode it as UTF-8.
    throw std::runtime_error(description.toUtf8().toStdString());
}

bool greaterByCodeUnits(const QString &left, const QString &right)
{
    // Right is passed first, which turns "less" into "greater": for left "b" and right "a" it asks
    // whether "a" < "b", so "b" sorts first.
    return std::lexicographical_compare(right.utf16(), right.utf16() + right.size(), left.utf16(),
                                        left.utf16() + left.size());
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

QString PostFile::path(const QString &folder, const QString &name)
{
    // "note" becomes "note.md", "Note.MD" stays as it is, and "note.txt" becomes "note.txt.md".
    const bool hasExtension = name.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive);
    return folder + QLatin1Char('/') + name + (hasExtension ? QString() : QStringLiteral(".md"));
}

std::optional<QString> PostFile::folderProblem(const QString &folder)
{
    const QFileInfo info(folder);
    // Asked first because isDir() is false for a missing path too, which would give the wrong
    // message.
    if (!info.exists())
        return QStringLiteral("博客文件夹不存在：") + folder;
    if (!info.isDir())
        return QStringLiteral("博客文档地址不是文件夹：") + folder;
    return std::nullopt;
}

void PostFile::write(const QString &path, const QString &text)
{
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    // The checks run left to right, so a short write never reaches commit(), and the old file
    // stays in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(QStringLiteral("保存失败：") + file.errorString());
}

QStringList PostFile::listNames(const QString &folder)
{
    const QFileInfo info(folder);
    // entryList() returns an empty list for an unreadable folder, just as for an empty one, so the
    // failure has to be caught beforehand.
    if (!info.isDir() || !info.isReadable())
        fail(QStringLiteral("cannot list the blog folder ") + folder);
    // Files covers links to files and leaves out links to folders; hidden files are posts too.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    std::sort(names.begin(), names.end(), greaterByCodeUnits);
    return names;
}

QString PostFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Storing the result in a QString is what runs the decoder, so hasError() tells nothing before
    // this line.
    QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        fail(path + QStringLiteral(" is not valid UTF-8"));
    return text;
}
