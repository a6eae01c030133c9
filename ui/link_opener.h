#pragma once

#include <QUrl>

#include <functional>

// Opens the web address of a link the user Ctrl+clicked, in the system's browser: only http,
// https and mailto, so that a post can never run a script or open a local file that way.
namespace LinkOpener {

using Opener = std::function<void(const QUrl &url)>;

[[nodiscard]] bool isOpenable(const QUrl &url);

// Opens `address` when it is openable; returns whether it did.
bool open(const QString &address);

// Replaces the system's browser, for tests; an empty opener brings it back.
void setOpener(Opener opener);

} // namespace LinkOpener
