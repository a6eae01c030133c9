#include "image_link_rewriter.h"

QString ImageLinkRewriter::rewrite(const QString &data)
{
    return data;
}
