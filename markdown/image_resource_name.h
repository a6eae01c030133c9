#pragma once

#include <QString>

class QUrl;

// The resource name of an image format for the image at an address, and back: a reversible
// encoding, since Qt hands resource names around as URLs, which would normalise the address.
namespace ImageResourceName {

[[nodiscard]] QString forAddress(const QString &address);
// The address `resourceName` was made for; empty for a name made otherwise.
[[nodiscard]] QString addressOf(const QUrl &resourceName);

} // namespace ImageResourceName
