/*
 * Puts the percent-encoded address behind a fixed scheme and undoes this from the fully encoded
 * URL, so that an escape typed in the address survives: "%20" travels as "%2520".
 */
#include "markdown/image_resource_name.h"

#include <QByteArray>
#include <QUrl>

namespace {

const QString imageScheme = QStringLiteral("markdown-image:");

} // namespace

QString ImageResourceName::forAddress(const QString &address)
{
    return imageScheme + QString::fromLatin1(QUrl::toPercentEncoding(address));
}

QString ImageResourceName::addressOf(const QUrl &resourceName)
{
    const QString name = resourceName.toString(QUrl::FullyEncoded);
    if (!name.startsWith(imageScheme))
        return {};
    return QString::fromUtf8(
        QByteArray::fromPercentEncoding(name.mid(imageScheme.size()).toLatin1()));
}
