/*
 * Exercises MarkdownWidget from three sides: the document it builds, the pixels it paints and its
 * response to mouse and layout. Tests set a style mode and Markdown, fetch the MarkdownView child,
 * then look up a run or block by its text and compare its format. Those format checks work on a
 * widget that was never shown. Tests of pixels, pointer or size place the widget in an Area and
 * call show() first, since they depend on real geometry.
 */
#include "desktop/markdown_widget.h"
#include "platform/markdown_view.h"
#include "platform/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

namespace {

// The format of the first run of characters that reads `text`.
QTextCharFormat formatOf(const QTextDocument *document, const QString &text)
{
    // A fragment is a run of characters with one format, and the whole run has to match. In "a
    // **s**" the bold "s" is a run of its own, while asking for "a" would find nothing, as that
    // run reads "a " with its space.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text() == text)
                return it.fragment().charFormat();
        }
    }
    // A text that is not found gives a default format with pixel size 0, so a comparison with a
    // real size fails.
    return {};
}

// Unlike formatOf, a part of the block's text is enough, and the first such block wins. When there
// is none the block is invalid, which some tests use as their check.
QTextBlock blockOf(const QTextDocument *document, const QString &text)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(text))
            return block;
    }
    return {};
}

struct Look {
    // In pixels; compared as a whole number.
    qreal size;
    int weight;
    // Alpha is the top byte and is compared too, so opaque colours begin with FF.
    QRgb color;
    bool italic;
};

} // namespace

// Lets QVariant carry a Look, which addColumn and QFETCH depend on. The macro has to stand at
// global scope, hence the break in the unnamed namespace.
Q_DECLARE_METATYPE(Look)

namespace {

// An area the preview is placed in as its owners place it: at the top centre.
struct Area {
    QWidget widget;
    // Created without a parent; adding it to the layout makes it a child of `widget`, which then
    // deletes it.
    MarkdownWidget *preview = new MarkdownWidget;

    explicit Area(QSize size)
    {
        auto *layout = new QHBoxLayout(&widget);
        // Without margins, positions in the area can be computed from its size alone.
        layout->setContentsMargins(0, 0, 0, 0);
        // An aligned widget is kept to its size hint instead of being stretched over the cell,
        // which lets the tests measure how large the preview wants to be.
        layout->addWidget(preview, 1, Qt::AlignTop | Qt::AlignHCenter);
        widget.resize(size);
    }

    [[nodiscard]] MarkdownView *view() const { return preview->findChild<MarkdownView *>(); }

    bool show()
    {
        widget.show();
        // False if the window is not exposed in time, so callers wrap show() in QVERIFY before
        // they grab pixels or send events.
        return QTest::qWaitForWindowExposed(&widget);
    }
};

// A pointer move, as the window system delivers it.
void movePointer(QWidget *widget, QPoint position, Qt::MouseButtons buttons = Qt::NoButton)
{
    // A move has no button of its own, so the first button argument is NoButton; buttons held down
    // during a drag go in `buttons`.
    QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton,
                     buttons, Qt::NoModifier);
    // Delivered before the call returns, so the cursor shape can be checked on the next line.
    QApplication::sendEvent(widget, &move);
}

QPoint pointInside(const MarkdownView *view, const QString &text)
{
    // The rectangle is in document coordinates and is used as a viewport position, which holds
    // only while the view is not scrolled. Three pixels from the left edge lands on the first
    // letter of a left-aligned block.
    const QRectF rect =
        view->document()->documentLayout()->blockBoundingRect(blockOf(view->document(), text));
    return QPoint(int(rect.left()) + 3, int(rect.center().y()));
}

} // namespace

class TestMarkdownWidget : public QObject
{
    Q_OBJECT

private slots:
    void backgroundFollowsStyleMode_data()
    {
        QTest::addColumn<int>("styleMode");
        QTest::addColumn<QRgb>("background");
        QTest::newRow("0 light") << 0 << QRgb(0xFFFFFFFF);
        // Modes other than 1 and 2 fall back to light, above the range as well as below it.
        QTest::newRow("3 light") << 3 << QRgb(0xFFFFFFFF);
        QTest::newRow("-1 light") << -1 << QRgb(0xFFFFFFFF);
        QTest::newRow("1 dark grey") << 1 << QRgb(0xFF42464B);
        QTest::newRow("2 theme colour") << 2 << Theme::primaryRgb;
    }

    void backgroundFollowsStyleMode()
    {
        QFETCH(int, styleMode);
        QFETCH(QRgb, background);
        Area area(QSize(300, 200));
        area.preview->setStyleMode(styleMode);
        // The short first paragraph leaves bare background to its right, while the longer one sets
        // the width of the widget.
        area.preview->setData(QStringLiteral("a\n\na longer line of words"));
        QVERIFY(area.show());
        const QImage shot = area.preview->grab().toImage();
        // This corner and the opposite one lie in the 5 pixel inset around the view, so they show
        // the widget's own background and not the view's.
        QCOMPARE(shot.pixel(1, 1), background);
        QCOMPARE(shot.pixel(shot.width() - 2, shot.height() - 2), background);
        QCOMPARE(shot.pixel(shot.width() - 10, 10), background); // inside the view, beside "a
    }

    // Every look's element styles, as laid over the theme-derived base.
    void sheetOfEachLook_data()
    {
        QTest::addColumn<int>("styleMode");
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Look>("look");
        const QRgb nearBlack = 0xFF121917;
        const QRgb white = 0xFFFFFFFF;
        QTest::newRow("light paragraph") << 0 << "p"
                                         << "p" << Look{14, 400, nearBlack, false};
        QTest::newRow("light h1") << 0 << "# t"
                                  << "t" << Look{30, 700, 0xFF24292E, false};
        QTest::newRow("light h2") << 0 << "## t"
                                  << "t" << Look{23, 700, nearBlack, false};
        QTest::newRow("light h3") << 0 << "### t"
                                  << "t" << Look{18, 700, nearBlack, false};
        QTest::newRow("light h4 keeps the base weight") << 0 << "#### t"
                                                        << "t" << Look{16, 500, nearBlack, false};
        QTest::newRow("light h5") << 0 << "##### t"
                                  << "t" << Look{14, 500, nearBlack, false};
        QTest::newRow("light h6") << 0 << "###### t"
                                  << "t" << Look{14, 500, nearBlack, false};
        // Bold text is larger than the 14 pixel paragraph around it, not just heavier.
        QTest::newRow("light strong is 16") << 0 << "a **s**"
                                            << "s" << Look{16, 700, nearBlack, false};
        QTest::newRow("light emphasis from the base") << 0 << "a *e*"
                                                      << "e" << Look{14, 400, nearBlack, true};
        QTest::newRow("light inline code") << 0 << "a `c`"
                                           << "c" << Look{14, 400, 0xFF959595, false};
        // White even in the light look, because the quote sits on a grey box of its own.
        QTest::newRow("light quote text") << 0 << "> q"
                                          << "q" << Look{14, 400, white, false};
        QTest::newRow("light link") << 0 << "[l](http://x)"
                                    << "l" << Look{14, 400, 0xFF2196F3, false};
        QTest::newRow("dark paragraph") << 1 << "p"
                                        << "p" << Look{14, 400, white, false};
        QTest::newRow("dark h1") << 1 << "# t"
                                 << "t" << Look{30, 700, white, false};
        QTest::newRow("dark h2") << 1 << "## t"
                                 << "t" << Look{23, 700, white, false};
        QTest::newRow("dark h3") << 1 << "### t"
                                 << "t" << Look{18, 700, 0xFFECECEC, false};
        QTest::newRow("dark h4") << 1 << "#### t"
                                 << "t" << Look{16, 500, white, false};
        QTest::newRow("dark h6") << 1 << "###### t"
                                 << "t" << Look{14, 500, white, false};
        QTest::newRow("dark strong") << 1 << "a **s**"
                                     << "s" << Look{16, 700, white, false};
        QTest::newRow("dark emphasis") << 1 << "a *e*"
                                       << "e" << Look{14, 400, white, true};
        QTest::newRow("dark inline code") << 1 << "a `c`"
                                          << "c" << Look{14, 400, 0xFF959595, false};
        // The level 3 heading is used because its ECECEC differs from the white of the other dark
        // headings, so a match shows that the dark sheet itself is in force.
        QTest::newRow("theme look is the dark sheet") << 2 << "### t"
                                                      << "t" << Look{18, 700, 0xFFECECEC, false};
        // Level 1 has its own 24292E in the light look, apart from the near-black of the other
        // headings, so it identifies the light sheet.
        QTest::newRow("other mode is light") << 7 << "# t"
                                             << "t" << Look{30, 700, 0xFF24292E, false};
    }

    void sheetOfEachLook()
    {
        QFETCH(int, styleMode);
        QFETCH(QString, markdown);
        QFETCH(QString, text);
        QFETCH(Look, look);
        MarkdownWidget preview;
        preview.setStyleMode(styleMode);
        preview.setData(markdown);
        const QTextCharFormat format =
            formatOf(preview.findChild<MarkdownView *>()->document(), text);
        // Read as a property because the size is set in pixels; a size in points would be stored
        // elsewhere and leave this at 0.
        QCOMPARE(format.intProperty(QTextFormat::FontPixelSize), int(look.size));
        QCOMPARE(format.fontWeight(), look.weight);
        QCOMPARE(format.foreground().color().rgba(), look.color);
        QCOMPARE(format.fontItalic(), look.italic);
    }

    void inlineCodeKeepsTheBaseFamilyAndBackground()
    {
        MarkdownWidget preview;
        preview.setData(QStringLiteral("a `c`"));
        const QTextCharFormat format =
            formatOf(preview.findChild<MarkdownView *>()->document(), "c");
        // The whole list is compared, so an added fallback family would fail as well.
        QCOMPARE(format.fontFamilies().toStringList(), QStringList{QStringLiteral("monospace")});
        QCOMPARE(format.background().color().rgba(), Theme::cardRgb);
    }

    void boxesOfEveryLook_data()
    {
        QTest::addColumn<int>("styleMode");
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QRgb>("background");
        QTest::addColumn<qreal>("padding");
        // The expected values do not depend on the mode: code and quote boxes look the same in all
        // three looks.
        for (int styleMode : {0, 1, 2}) {
            QTest::addRow("code block, mode %d", styleMode)
                << styleMode << QStringLiteral("```\nx\n```") << QRgb(0xFF282C34) << 8.3;
            QTest::addRow("block quote, mode %d", styleMode)
                << styleMode << QStringLiteral("> x") << QRgb(0xFF959595) << 8.3;
        }
    }

    void boxesOfEveryLook()
    {
        QFETCH(int, styleMode);
        QFETCH(QString, markdown);
        QFETCH(QRgb, background);
        QFETCH(qreal, padding);
        MarkdownWidget preview;
        preview.setStyleMode(styleMode);
        preview.setData(markdown);
        // Starts from the block that holds the text and finds the box enclosing it, so code and
        // quote go through the same lookup.
        const MarkdownBox box =
            MarkdownBox::around(blockOf(preview.findChild<MarkdownView *>()->document(), "x"));
        QVERIFY(box.isValid());
        const QTextBlockFormat format = box.format();
        // Colours are kept in the block format as QColor inside a QVariant and have to be unpacked
        // before they can be compared.
        QCOMPARE(format.property(MarkdownProperty::boxBackground).value<QColor>().rgba(),
                 background);
        // QCOMPARE allows for rounding between floating-point values, so fractions such as 0.3 and
        // 8.3 can be compared directly.
        QCOMPARE(format.doubleProperty(MarkdownProperty::boxBorderWidth), 0.3);
        QCOMPARE(format.property(MarkdownProperty::boxBorderColor).value<QColor>().rgba(),
                 QRgb(0xFF959595));
        QCOMPARE(format.doubleProperty(MarkdownProperty::boxCornerRadius), 4.0);
        QCOMPARE(box.inset(), padding);
    }

    // The rounded box is painted under the code, as wide as the code.
    void codeBoxIsPaintedAsWideAsItsContent()
    {
        Area area(QSize(500, 300));
        // The widget shrinks to its content, so the long paragraph is what leaves free space to
        // the right of the code.
        area.preview->setData(QStringLiteral("```\nx\n```\n\nwide paragraph that runs on and on"));
        QVERIFY(area.show());
        const QImage shot = area.preview->grab().toImage();
        // The first 5 is the inset, the 4 a step into the box. With a corner radius of 4, a point
        // 4 pixels in from both edges is past the curve and has the full fill colour.
        QCOMPARE(shot.pixel(5 + 4, 5 + 4), QRgb(0xFF282C34));
        // One letter with 8.3 pixels on either side ends well before 60, so a box stretched to the
        // view's width would colour this pixel.
        QCOMPARE(shot.pixel(5 + 60, 5 + 10), QRgb(0xFFFFFFFF));
    }

    void everySetterRebuilds()
    {
        MarkdownWidget preview;
        preview.setData(QStringLiteral("# t"));
        // Fetched once and used after both setters, so a rebuild has to refill this document;
        // putting a new one in its place would break the checks below.
        const QTextDocument *document = preview.findChild<MarkdownView *>()->document();
        QCOMPARE(formatOf(document, "t").foreground().color().rgba(), QRgb(0xFF24292E));
        preview.setStyleMode(1);
        QCOMPARE(formatOf(document, "t").foreground().color().rgba(), QRgb(0xFFFFFFFF));
        // A new text must keep the mode set before it: light would give 24292E here again.
        preview.setData(QStringLiteral("# u"));
        QCOMPARE(formatOf(document, "u").foreground().color().rgba(), QRgb(0xFFFFFFFF));
        QCOMPARE(preview.data(), QStringLiteral("# u"));
        QCOMPARE(preview.styleMode(), 1);
    }

    void softBreakShowsASpace()
    {
        MarkdownWidget preview;
        preview.setData(QStringLiteral("one\ntwo"));
        // The lookup works within one block, so it also fails if the two lines end up as separate
        // paragraphs.
        QVERIFY(blockOf(preview.findChild<MarkdownView *>()->document(), "one two").isValid());
    }

    void inlineHtmlShowsItsCharacters()
    {
        MarkdownWidget preview;
        preview.setData(QStringLiteral("a <span>b</span> c"));
        // Were the tags interpreted, the block would read "a b c" and the lookup would return an
        // invalid block.
        QVERIFY(blockOf(preview.findChild<MarkdownView *>()->document(), "a <span>b</span> c")
                    .isValid());
    }

    void linkShowsAHandAndAClickChangesNothing()
    {
        Area area(QSize(400, 300));
        area.preview->setData(QStringLiteral("[a link](http://127.0.0.1:9/page)\n\nplain text"));
        QVERIFY(area.show());
        MarkdownView *view = area.view();
        const QPoint onLink = pointInside(view, QStringLiteral("a link"));
        const QPoint onText = pointInside(view, QStringLiteral("plain text"));

        movePointer(view->viewport(), onLink);
        QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
        movePointer(view->viewport(), onText);
        // The arrow, not the text beam, since the text cannot be selected.
        QCOMPARE(view->viewport()->cursor().shape(), Qt::ArrowCursor);

        // A copy of the content to compare with after the click, as a QTextBrowser may otherwise
        // load the link's target in place of its document.
        const QString before = view->document()->toHtml();
        QSignalSpy clicked(view, &QTextBrowser::anchorClicked);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onLink);
        // The click is still announced; what must not happen is navigation, which would change the
        // document or set a source.
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(view->document()->toHtml(), before);
        QVERIFY(view->source().isEmpty());
        QCOMPARE(area.preview->data(),
                 QStringLiteral("[a link](http://127.0.0.1:9/page)\n\nplain text"));
    }

    void linkTapHandlerGetsTextAddressAndTitle()
    {
        Area area(QSize(400, 300));
        area.preview->setData(QStringLiteral("see [the **link**](http://x.example \"Title\") now"));
        QVERIFY(area.show());
        MarkdownView *view = area.view();
        QStringList tapped;
        view->setLinkTapHandler(
            [&](const QString &text, const QString &href, const QString &title) {
                tapped = {text, href, title};
            });
        const QRectF line = view->document()->documentLayout()->blockBoundingRect(
            blockOf(view->document(), QStringLiteral("see")));
        // Measures the words before the link in the view's font; 6 pixels more land inside "the"
        // and not on its edge.
        const int linkStart = view->fontMetrics().horizontalAdvance(QStringLiteral("see ")) + 6;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          QPoint(int(line.left()) + linkStart, int(line.center().y())));
        // The link consists of a plain and a bold run, and the click hits only the first. The
        // handler must still get the text of both, joined and without Markdown marks.
        QCOMPARE(tapped,
                 (QStringList{QStringLiteral("the link"), QStringLiteral("http://x.example"),
                              QStringLiteral("Title")}));
    }

    void linkedImageReactsLikeALink()
    {
        Area area(QSize(400, 300));
        QImage dot(20, 20, QImage::Format_ARGB32);
        // A new QImage has undefined pixels until it is filled.
        dot.fill(Qt::green);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A buffer has no file name to take the format from, so it is named here; the buffer must
        // already be open for writing.
        dot.save(&buffer, "PNG");
        area.preview->setData(QStringLiteral("[![](data:image/png;base64,%1)](http://x.example)")
                                  .arg(QString::fromLatin1(png.toBase64())));
        QVERIFY(area.show());
        MarkdownView *view = area.view();
        QString tappedAddress;
        view->setLinkTapHandler(
            [&](const QString &, const QString &href, const QString &) { tappedAddress = href; });
        // Inside the 20 by 20 image, which is the first thing in the document.
        const QPoint onImage(10, 10);
        movePointer(view->viewport(), onImage);
        QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onImage);
        // The image-link rewriting has had its say on the address; it is still the link's.
        QVERIFY(tappedAddress.startsWith(QStringLiteral("http://x.example")));
    }

    void textCannotBeSelected()
    {
        Area area(QSize(400, 300));
        area.preview->setData(QStringLiteral("some words to drag across"));
        QVERIFY(area.show());
        MarkdownView *view = area.view();
        const QPoint start = pointInside(view, QStringLiteral("some"));
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
        // The held button has to be passed along, or the moves would not count as a drag.
        movePointer(view->viewport(), start + QPoint(60, 0), Qt::LeftButton);
        movePointer(view->viewport(), start + QPoint(120, 0), Qt::LeftButton);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, start + QPoint(120, 0));
        // A double click normally selects a word, so it is tried besides the drag.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, start);
        QVERIFY(!view->textCursor().hasSelection());
        QCOMPARE(view->focusPolicy(), Qt::NoFocus);
        // An exact match: flags for selecting by mouse or keyboard, or for reaching links by
        // keyboard, would fail it.
        QCOMPARE(view->textInteractionFlags(), Qt::LinksAccessibleByMouse);
    }

    void emptyTextIsOnlyTheInset()
    {
        Area area(QSize(600, 400));
        area.preview->setData(QString());
        QVERIFY(area.show());
        // No content leaves 5 pixels of inset on each side, so 10 by 10. Centred in 600 that gives
        // x = (600 - 10) / 2 = 295. The size is polled because the layout may settle after the
        // window is exposed.
        QTRY_COMPARE(area.preview->size(), QSize(10, 10));
        QCOMPARE(area.preview->pos(), QPoint(295, 0));
    }

    // At the top centre, as large as its content plus the inset, never larger than the area.
    void boxFitsItsContent()
    {
        Area area(QSize(600, 400));
        area.preview->setData(QStringLiteral("short"));
        QVERIFY(area.show());
        const MarkdownView *view = area.view();
        // Waiting for the width first lets the checks below read geometry that has settled.
        QTRY_VERIFY(area.preview->width() < 100);
        QCOMPARE(area.preview->y(), 0);
        QCOMPARE(area.preview->x(), (600 - area.preview->width()) / 2);
        QCOMPARE(view->geometry(), area.preview->rect().adjusted(5, 5, -5, -5));
        QVERIFY(area.preview->height() < 50);
        // A maximum of 0 means there is nothing to scroll: the view is as tall as its document.
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    }

    void tallContentScrollsInsideTheArea()
    {
        Area area(QSize(600, 400));
        QString text;
        // In 400 pixels, 60 paragraphs would have less than 7 each, too little for 14 pixel text,
        // so the content must overflow.
        for (int i = 0; i < 60; ++i)
            text +=
                QStringLiteral("Paragraph %1 with enough words to fill a good part of a line.\n\n")
                    .arg(i);
        area.preview->setData(text);
        QVERIFY(area.show());
        // Growth stops at the area's size, and the rest is reached by scrolling inside the view.
        QTRY_COMPARE(area.preview->geometry(), QRect(0, 0, 600, 400));
        QVERIFY(area.view()->verticalScrollBar()->maximum() > 0);
        // Lines wrap at the view's width, so the overflow is vertical only.
        QCOMPARE(area.view()->horizontalScrollBar()->maximum(), 0);
    }
};

QTEST_MAIN(TestMarkdownWidget)
#include "tst_markdown_widget.moc"
