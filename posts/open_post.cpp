/*
 * Turns the record of the open post into one line of JSON and back, and makes the digest kept in
 * it. Reading is stricter than writing: a record that lacks a needed part gives nothing at all,
 * never a half-filled post.
 */
#include "posts/open_post.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString crlf = QStringLiteral("crlf");

bool isBareName(const QString &name)
{
    // path() joins the name to the folder unchecked, so "../a.md" has to fail here, by its slash.
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

} // namespace

QString OpenPost::toSetting() const
{
    // Both numbers go as strings: nanoseconds since 1970 are beyond 2^53, where a reader that
    // takes JSON numbers as doubles would round them.
    const QJsonObject object{
        {QStringLiteral("folder"), folder},
        {QStringLiteral("name"), fileName},
        {QStringLiteral("size"), QString::number(stamp.size)},
        {QStringLiteral("modified"), QString::number(stamp.modifiedNs)},
        {QStringLiteral("digest"), QString::fromLatin1(textDigest.toHex())},
        {QStringLiteral("line_endings"),
         lineEndings == PostFile::LineEndings::crlf ? crlf : QStringLiteral("lf")},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<OpenPost> OpenPost::fromSetting(const QString &setting)
{
    const QJsonDocument document = QJsonDocument::fromJson(setting.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    OpenPost post;
    post.folder = object.value(QStringLiteral("folder")).toString();
    post.fileName = object.value(QStringLiteral("name")).toString();
    bool sizeRead = false;
    bool modifiedRead = false;
    // The flag tells a stored size of 0 from an absent one, which reads as an empty string and
    // fails.
    post.stamp.size = object.value(QStringLiteral("size")).toString().toLongLong(&sizeRead);
    post.stamp.modifiedNs =
        object.value(QStringLiteral("modified")).toString().toLongLong(&modifiedRead);
    post.textDigest =
        QByteArray::fromHex(object.value(QStringLiteral("digest")).toString().toLatin1());
    if (object.value(QStringLiteral("line_endings")).toString() == crlf)
        post.lineEndings = PostFile::LineEndings::crlf;
    if (post.folder.isEmpty() || !isBareName(post.fileName) || !sizeRead || !modifiedRead ||
        post.textDigest.isEmpty())
        return std::nullopt;
    return post;
}

QByteArray OpenPost::digestOf(const QString &text)
{
    // Hashes the UTF-16 units where they lie, two bytes each: "ab" gives four bytes, without a
    // conversion.
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(text.utf16()),
                                                   text.size() * qsizetype(sizeof(char16_t))),
                                    QCryptographicHash::Sha256);
}
