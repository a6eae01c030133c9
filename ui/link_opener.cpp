/*
 * Parses a trimmed address, checks its scheme and hands it to the current opener. An empty opener,
 * the initial state, means the desktop's own handler is used.
 */
#include "ui/link_opener.h"

#include <QDesktopServices>

namespace {

LinkOpener::Opener &currentOpener()
{
    static LinkOpener::Opener opener;
    return opener;
}

} // namespace

bool LinkOpener::isOpenable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

bool LinkOpener::open(const QString &address)
{
    // Strict mode makes a malformed address invalid instead of repairing it.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!isOpenable(url))
        return false;
    if (currentOpener())
        currentOpener()(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

void LinkOpener::setOpener(Opener opener)
{
    currentOpener() = std::move(opener);
}
