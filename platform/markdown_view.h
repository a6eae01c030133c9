#pragma once

#include "markdown_renderer.h"

#include <QTextBrowser>

#include <functional>

class ImageLoader;
class PreviewImages;

// A read-only, non-selectable view of rendered Markdown. Links show a hand and report a click to
// the link-tap handler instead of opening anything; code blocks and block quotes sit on rounded
// boxes as wide as their content; images come from an image loader.
class MarkdownView : public QTextBrowser
{
    Q_OBJECT

public:
    using LinkTapHandler =
        std::function<void(const QString &text, const QString &href, const QString &title)>;

    // Images come from `imageLoader`, or from the process's shared loader when none is given.
    explicit MarkdownView(QWidget *parent = nullptr, ImageLoader *imageLoader = nullptr);

    void setHighlighter(MarkdownRenderer::Highlighter highlighter);
    void setLinkTapHandler(LinkTapHandler handler);

    // Shows `markdown` drawn with `sheet`; see MarkdownRenderer::render.
    void showMarkdown(const QString &markdown, const MarkdownStyleSheet &sheet);
    // The next text comes from typing: web addresses new in it are fetched only once they have
    // stood still for a moment, so a half-typed address is never asked for.
    void noteTypedChange();

    // How wide the content would be if no line had to wrap, as far as it is laid out; `limit`
    // when it would be at least that wide, or when it takes all the width it gets (tables,
    // rules).
    [[nodiscard]] qreal naturalWidth(qreal limit) const;

    QVariant loadResource(int type, const QUrl &name) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void tapLink();
    void paintBoxes(QPainter &painter, const QTextFrame *frame, const QRectF &visible) const;
    void paintRules(QPainter &painter, const QRectF &visible) const;
    [[nodiscard]] qreal contentRight(const QTextFrame *frame) const;

    MarkdownRenderer m_renderer;
    PreviewImages *m_images;
    LinkTapHandler m_linkTapHandler;
    QPoint m_pressPosition;
};
