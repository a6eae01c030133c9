#pragma once

#include <QString>

namespace ImageLinkRewriter {

// The text handed to the preview's renderer: web images wrapped in links, other Markdown images
// dropped, web img tags turned into linked Markdown images.
[[nodiscard]] QString rewrite(const QString &data);

} // namespace ImageLinkRewriter
