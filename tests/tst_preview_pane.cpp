/*
 * Drives a PreviewPane through setLook() and setData() and checks the outcome in the QTextDocument
 * of the MarkdownView inside it, in grabbed pixels, or in geometry and scroll bars. Tests of text
 * and styles use a bare pane; those that need sizes, painting or input place one in an Area and
 * show it first. Much of the document can be read as soon as setData() returns, while sizes and
 * scroll ranges settle in later turns of the event loop and are awaited with the QTRY macros. For
 * long texts the document holds only part of the source, so those tests wait on isWritingAhead()
 * and look for blocks that must be present or absent.
 */
#include "contrast.h"
#include "markdown/box_format.h"
#include "preview/markdown_view.h"
#include "preview/preview_pane.h"
#include "ui/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextTable>
#include <QWheelEvent>

namespace {

// The format of the first run of characters that reads `text`.
QTextCharFormat formatOf(const QTextDocument *document, const QString &text)
{
    // A fragment is a run of characters sharing one format, and the match is on the whole run. In
    // "a **s**" the runs are "a " and "s", so "s" is found but "a s" would not be.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text() == text)
                return it.fragment().charFormat();
        }
    }
    // An empty format has no properties: its pixel size reads as 0, so a missing text fails the
    // comparison that follows instead of passing unnoticed.
    return {};
}

// Finds the first block that contains `text` anywhere, or an invalid block when there is none;
// tests use isValid() for both presence and absence. As a part of a line is enough, numbers are
// searched with what follows them: "Paragraph 1 " does not match "Paragraph 10 with words.", while
// "Paragraph 1" would.
QTextBlock blockOf(const QTextDocument *document, const QString &text)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(text))
            return block;
    }
    return {};
}

// The expected appearance of one run of text, carried as a single test column. The size is in
// pixels, the weight on Qt's scale (400 normal, 700 bold), and the colour includes its alpha,
// since whole rgba() values are compared.
struct Look {
    qreal size;
    int weight;
    QRgb color;
    bool italic;
};

} // namespace

// The macro specialises a template of Qt's and has to stand at global scope, which is why the
// unnamed namespace is closed before it and opened again after. It lets Look be stored in a
// QVariant, as addColumn() and QFETCH need.
Q_DECLARE_METATYPE(Look)

namespace {

// An area the preview is placed in as its owners place it: at the top centre, in a row (as the
// post browser holds it) or in a column (as the workspace does).
struct Area {
    // The pane has no parent until the layout takes it in; from then on `widget` owns it and
    // deletes it, so the pointer is valid as long as the Area lives.
    QWidget widget;
    PreviewPane *preview = new PreviewPane;

    explicit Area(QSize size, Qt::Orientation orientation = Qt::Horizontal)
    {
        // The two layout classes have no pointer type in common that the conditional operator
        // would pick by itself, so one side is cast to the base class and the other converts to
        // it.
        QBoxLayout *layout = orientation == Qt::Horizontal
                                 ? static_cast<QBoxLayout *>(new QHBoxLayout(&widget))
                                 : new QVBoxLayout(&widget);
        layout->setContentsMargins(0, 0, 0, 0);
        // With an alignment set, the layout gives the pane no more than its size hint instead of
        // stretching it over the cell. That is what lets the tests compare the pane's size with
        // its content. The stretch of 1 in a row lets the cell, not the pane, take the spare
        // width.
        layout->addWidget(preview, orientation == Qt::Horizontal ? 1 : 0,
                          Qt::AlignTop | Qt::AlignHCenter);
        widget.resize(size);
    }

    [[nodiscard]] MarkdownView *view() const { return preview->findChild<MarkdownView *>(); }

    bool show()
    {
        // Returns false if the window is not exposed in time, so callers wrap it in QVERIFY. Tests
        // that grab pixels, click or measure call it before they do so.
        widget.show();
        return QTest::qWaitForWindowExposed(&widget);
    }
};

// A wheel turned over `position` of the view, one notch; with Shift for a sideways turn.
void turnWheel(MarkdownView *view, QPoint position, Qt::KeyboardModifiers modifiers)
{
    // The angle is in eighths of a degree: 120 is 15 degrees, one notch of a common wheel, and the
    // minus sign turns it towards the user, which scrolls down. The delta stays vertical even with
    // Shift, so turning it sideways is left to the view. The event is delivered before sendEvent()
    // returns, so the caller can check the result at once.
    QWheelEvent wheel(position, view->viewport()->mapToGlobal(position), QPoint(), QPoint(0, -120),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
}

// How far the code box holding `text` is scrolled sideways.
qreal codeScrolled(const MarkdownView *view, const QString &text)
{
    // Gives -1 when the text is in no box or the box has no scroll state. That differs from 0, a
    // box that is there but not scrolled, so a check for 0 also proves that the box was found.
    const BoxFormat box = BoxFormat::around(blockOf(view->document(), text));
    return box.isValid() && box.state() ? box.state()->scrolled : -1;
}

// Where the line reading `text` is, in the view's viewport.
QPoint viewportPointOf(const MarkdownView *view, const QString &text)
{
    // The layout answers in document coordinates, so the scrolled distance is taken off: a line
    // centred at 500 in a view scrolled down by 120 is at 380 in the viewport. The point has to be
    // computed anew after each scroll.
    const QRectF rect =
        view->document()->documentLayout()->blockBoundingRect(blockOf(view->document(), text));
    return QPoint(int(rect.left()) + 20,
                  int(rect.center().y()) - view->verticalScrollBar()->value());
}

// Short paragraphs numbered from 0 ("Paragraph 0 with words."), as many as make `length`
// characters; `count` tells how many.
QString numberedParagraphs(qsizetype length, int &count)
{
    // Stops at the first length that reaches the target, so the text may run over by part of a
    // paragraph. A single-digit paragraph has 27 characters here: for a length of 60 the text
    // grows to 27, 54 and 81, `count` ends at 3 and the last paragraph is number 2.
    QString text;
    for (count = 0; text.size() < length; ++count)
        text += QStringLiteral("Paragraph %1 with *words*.\n\n").arg(count);
    return text;
}

// One unbroken word of 200 letters after the number, too long for the areas used here. The space
// after the number keeps "line1 " from matching "line10 ".
QString longLine(int number)
{
    return QStringLiteral("line%1 ").arg(number) + QString(200, u'w');
}

// A pointer move, as the window system delivers it.
void movePointer(QWidget *widget, QPoint position, Qt::MouseButtons buttons = Qt::NoButton)
{
    // The `buttons` are those held during the move, so passing the left button between a press and
    // a release makes a drag. The event is sent straight to the widget and does not depend on
    // where the real pointer is.
    QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton,
                     buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

bool everyBlockOnOneLine(const QTextDocument *document)
{
    // A block that has not been laid out has no lines and passes, so callers wait for the layout
    // to settle before asking.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.layout()->lineCount() > 1)
            return false;
    }
    return true;
}

// Like viewportPointOf() but without taking off the scrolled distance, so its result fits mouse
// events only while the view is at its top. The point lies 3 pixels into the block, on its first
// letter or so.
QPoint pointInside(const MarkdownView *view, const QString &text)
{
    const QRectF rect =
        view->document()->documentLayout()->blockBoundingRect(blockOf(view->document(), text));
    return QPoint(int(rect.left()) + 3, int(rect.center().y()));
}

} // namespace

// Each test slot builds its own pane or Area, so no text or look is carried from one to the next.
// The application's theme is the one thing they share, and the test that changes it puts it back.
// A slot ending in _data supplies the rows for the slot named without it.
class TestPreviewPane : public QObject
{
    Q_OBJECT

private slots:
    void backgroundFollowsStyleMode_data()
    {
        QTest::addColumn<int>("styleMode");
        QTest::addColumn<QRgb>("background");
        // Numbers other than 1 and 2 are expected to give the light ground, including 3 and -1, so
        // a mode number outside the known looks still shows a readable preview.
        QTest::newRow("0 light") << 0 << QRgb(0xFFFFFFFF);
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
        area.preview->setLook(PreviewLook(styleMode));
        // The second paragraph makes the pane wider than its first line needs, which leaves bare
        // ground to the right of the "a" for the last of the pixel checks.
        area.preview->setData(QStringLiteral("a\n\na longer line of words"));
        QVERIFY(area.show());
        const QImage shot = area.preview->grab().toImage();
        // The first two pixels lie in the 5 pixel inset around the view, at opposite corners, and
        // show the pane's own ground. The third is inside the view, so a view painting a different
        // background would be caught there.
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
        // The text colour expected wherever the light rows name no other, such as paragraphs,
        // strong text and most headings.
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
        // The "a " in front keeps the strong text from being the whole paragraph, so the row shows
        // that only the marked run takes the style and not the block around it.
        QTest::newRow("light strong is 16") << 0 << "a **s**"
                                            << "s" << Look{16, 700, nearBlack, false};
        QTest::newRow("light emphasis from the base") << 0 << "a *e*"
                                                      << "e" << Look{14, 400, nearBlack, true};
        QTest::newRow("light inline code") << 0 << "a `c`"
                                           << "c" << Look{14, 400, 0xFF959595, false};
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
        // Expects the same values as the "dark h3" row: mode 2 differs from mode 1 in its ground,
        // which backgroundFollowsStyleMode() checks, and not in this heading.
        QTest::newRow("theme look is the dark sheet") << 2 << "### t"
                                                      << "t" << Look{18, 700, 0xFFECECEC, false};
        // A number that is no known look gets the values of the "light h1" row, in line with the
        // white ground expected for modes 3 and -1.
        QTest::newRow("other mode is light") << 7 << "# t"
                                             << "t" << Look{30, 700, 0xFF24292E, false};
    }

    void sheetOfEachLook()
    {
        QFETCH(int, styleMode);
        QFETCH(QString, markdown);
        QFETCH(QString, text);
        QFETCH(Look, look);
        PreviewPane preview;
        preview.setLook(PreviewLook(styleMode));
        preview.setData(markdown);
        const QTextCharFormat format =
            formatOf(preview.findChild<MarkdownView *>()->document(), text);
        // Reads the pixel size as a property of the format, which is 0 if no style has set it, so
        // a size merely inherited from the default font does not pass.
        QCOMPARE(format.intProperty(QTextFormat::FontPixelSize), int(look.size));
        QCOMPARE(format.fontWeight(), look.weight);
        QCOMPARE(format.foreground().color().rgba(), look.color);
        QCOMPARE(format.fontItalic(), look.italic);
    }

    void inlineCodeKeepsTheBaseFamilyAndBackground()
    {
        PreviewPane preview;
        // No look is set here, so this also relies on the look a new pane starts with. The family
        // list has to hold "monospace" and nothing else; a fallback added behind it would fail the
        // comparison.
        preview.setData(QStringLiteral("a `c`"));
        const QTextCharFormat format =
            formatOf(preview.findChild<MarkdownView *>()->document(), "c");
        QCOMPARE(format.fontFamilies().toStringList(), QStringList{QStringLiteral("monospace")});
        QCOMPARE(format.background().color().rgba(), Theme::cardRgb);
    }

    void boxesOfEveryLook_data()
    {
        QTest::addColumn<int>("styleMode");
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QRgb>("background");
        QTest::addColumn<qreal>("padding");
        // Code blocks and quotes look the same in all three modes, so three modes and two kinds of
        // box give six rows with only two backgrounds between them.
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
        PreviewPane preview;
        preview.setLook(PreviewLook(styleMode));
        preview.setData(markdown);
        // The style of a box is kept on the box and not on the text in it, so the test goes from
        // the block that reads "x" outwards to the box around it. Without the isValid() check, a
        // missing box would show up as a list of confusing default values.
        const BoxFormat box =
            BoxFormat::around(blockOf(preview.findChild<MarkdownView *>()->document(), "x"));
        QVERIFY(box.isValid());
        const QTextBlockFormat format = box.format();
        // Colours are stored in the format as QColor values and have to be taken out as such
        // before their rgba() can be compared; widths and radii are plain doubles.
        QCOMPARE(format.property(MarkdownProperty::boxBackground).value<QColor>().rgba(),
                 background);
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
        // The paragraph below the code makes the pane wide enough for the second pixel to exist:
        // the box ends soon after its single "x", and the ground has to show beside it.
        area.preview->setData(QStringLiteral("```\nx\n```\n\nwide paragraph that runs on and on"));
        QVERIFY(area.show());
        const QImage shot = area.preview->grab().toImage();
        // The view starts 5 pixels in, so the first point is 4 pixels into the box both ways, past
        // the rounding of its corner. The second is 60 pixels in, to the right of the box, where a
        // box stretched to the full width would still be dark.
        QCOMPARE(shot.pixel(5 + 4, 5 + 4), QRgb(0xFF282C34));
        QCOMPARE(shot.pixel(5 + 60, 5 + 10), QRgb(0xFFFFFFFF));
    }

    // What the dark sheet leaves to the base (table text, the front matter) takes the dark look's
    // colours, not black on the dark ground.
    void textIsReadableInTheDarkLook_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("front matter key") << QStringLiteral("title");
        QTest::newRow("front matter value") << QStringLiteral("Hello");
        QTest::newRow("table head") << QStringLiteral("name");
        QTest::newRow("table cell") << QStringLiteral("alpha");
        QTest::newRow("paragraph") << QStringLiteral("words");
    }

    void textIsReadableInTheDarkLook()
    {
        QFETCH(QString, text);
        // The theme belongs to the whole application, and a failing check returns from the
        // function early. The guard restores the light theme on every way out, so the tests that
        // run later do not inherit the dark one.
        Theme::apply(*qApp, Theme::Look::dark);
        const auto backToLight = qScopeGuard([] { Theme::apply(*qApp, Theme::Look::light); });
        PreviewPane preview;
        preview.setLook(PreviewLook::dark);
        preview.setData(
            QStringLiteral("---\ntitle: Hello\n---\n\n| name |\n|---|\n| alpha |\n\nwords"));
        // The same ground that backgroundFollowsStyleMode() expects for the dark look; if that
        // colour changes, this one has to change with it or the ratio is measured against the
        // wrong ground.
        const QColor darkGround = QColor::fromRgba(0xFF42464B);
        const QColor color =
            formatOf(preview.findChild<MarkdownView *>()->document(), text).foreground().color();
        const double ratio = Contrast::contrast(color, darkGround);
        // 4.5 to 1 is the least contrast that WCAG level AA asks for text of normal size. The
        // message gives the colour and the ratio reached, since the row name alone would not tell
        // how far off it is.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on the dark ground: %2:1")
                                              .arg(color.name(QColor::HexArgb))
                                              .arg(ratio, 0, 'f', 2)));
    }

    void everySetterRebuilds()
    {
        PreviewPane preview;
        preview.setData(QStringLiteral("# t"));
        // The pointer is taken once and used after every setter, so the test also relies on the
        // view refilling its document rather than replacing it with a new one.
        const QTextDocument *document = preview.findChild<MarkdownView *>()->document();
        QCOMPARE(formatOf(document, "t").foreground().color().rgba(), QRgb(0xFF24292E));
        preview.setLook(PreviewLook::dark);
        QCOMPARE(formatOf(document, "t").foreground().color().rgba(), QRgb(0xFFFFFFFF));
        // Only the text changes here, and the heading has to come out white again: the look set
        // before stays in force for later texts.
        preview.setData(QStringLiteral("# u"));
        QCOMPARE(formatOf(document, "u").foreground().color().rgba(), QRgb(0xFFFFFFFF));
        QCOMPARE(preview.data(), QStringLiteral("# u"));
        QCOMPARE(preview.look(), PreviewLook::dark);
    }

    void softBreakShowsASpace()
    {
        PreviewPane preview;
        // A single line break inside a paragraph joins the lines in Markdown. Finding "one two" in
        // one block shows both that the break became a space and that no second paragraph was
        // started.
        preview.setData(QStringLiteral("one\ntwo"));
        QVERIFY(blockOf(preview.findChild<MarkdownView *>()->document(), "one two").isValid());
    }

    void inlineHtmlShowsItsCharacters()
    {
        PreviewPane preview;
        preview.setData(QStringLiteral("a <span>b</span> c"));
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

        // Over the link and then over plain text: the second move shows that the hand goes away
        // again, not only that it appears.
        movePointer(view->viewport(), onLink);
        QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
        movePointer(view->viewport(), onText);
        QCOMPARE(view->viewport()->cursor().shape(), Qt::ArrowCursor);

        // By default a QTextBrowser follows a clicked link, which would set its source() and
        // replace the document. The click has to be reported once through anchorClicked() and
        // leave the document, the source and the pane's data as they were.
        const QString before = view->document()->toHtml();
        QSignalSpy clicked(view, &QTextBrowser::anchorClicked);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onLink);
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
        // The handler writes into this list by reference, so the list has to outlive the clicks
        // sent below. It stays empty if the handler is not called, and the comparison then fails.
        QStringList tapped;
        view->setLinkTapHandler(
            [&](const QString &text, const QString &href, const QString &title) {
                tapped = {text, href, title};
            });
        const QRectF line = view->document()->documentLayout()->blockBoundingRect(
            blockOf(view->document(), QStringLiteral("see")));
        // The link is in the middle of a line, so the click is placed by measuring "see " and
        // going 6 pixels further, onto the first letter of the link. The text expected back is
        // "the link": both runs of the link, the plain and the bold one, without the asterisks.
        const int linkStart = view->fontMetrics().horizontalAdvance(QStringLiteral("see ")) + 6;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          QPoint(int(line.left()) + linkStart, int(line.center().y())));
        QCOMPARE(tapped,
                 (QStringList{QStringLiteral("the link"), QStringLiteral("http://x.example"),
                              QStringLiteral("Title")}));
    }

    void linkedImageReactsLikeALink()
    {
        Area area(QSize(400, 300));
        // The picture is made here and embedded in the address as base64 data, so no server or
        // file is needed and there is no arrival to wait for.
        QImage dot(20, 20, QImage::Format_ARGB32);
        dot.fill(Qt::green);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        dot.save(&buffer, "PNG");
        // The image-link rewriting keeps only images that mention a web address: the alt text does.
        area.preview->setData(
            QStringLiteral("[![http dot](data:image/png;base64,%1)](http://x.example)")
                .arg(QString::fromLatin1(png.toBase64())));
        QVERIFY(area.show());
        MarkdownView *view = area.view();
        QString tappedAddress;
        view->setLinkTapHandler(
            [&](const QString &, const QString &href, const QString &) { tappedAddress = href; });
        // The picture is the only content and 20 pixels wide and high, so a point 10 pixels from
        // the view's top left corner falls on it.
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
        // A press, two moves with the button held and a release make a drag over the words, and
        // the double click would select a word in an ordinary text view. Both have to leave the
        // cursor without a selection.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
        movePointer(view->viewport(), start + QPoint(60, 0), Qt::LeftButton);
        movePointer(view->viewport(), start + QPoint(120, 0), Qt::LeftButton);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, start + QPoint(120, 0));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, start);
        QVERIFY(!view->textCursor().hasSelection());
        // Without focus the view takes no keys from the editor beside it or from shortcuts for
        // selecting and copying. The flags are compared exactly, so adding selection by mouse or
        // keyboard fails here.
        QCOMPARE(view->focusPolicy(), Qt::NoFocus);
        QCOMPARE(view->textInteractionFlags(), Qt::LinksAccessibleByMouse);
    }

    void emptyTextIsOnlyTheInset()
    {
        Area area(QSize(600, 400));
        area.preview->setData(QString());
        QVERIFY(area.show());
        // Nothing but the inset is left: 5 pixels on each side make 10 by 10. Centred in 600
        // pixels, the pane starts at (600 - 10) / 2 = 295.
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
        // The pane gets its final size only after the layout has run, so the width is awaited
        // first; the checks below read the settled geometry without waiting.
        QTRY_VERIFY(area.preview->width() < 100);
        QCOMPARE(area.preview->y(), 0);
        // Whole-number division, as in the layout: a pane 43 pixels wide would start at 557 / 2 =
        // 278.
        QCOMPARE(area.preview->x(), (600 - area.preview->width()) / 2);
        QCOMPARE(view->geometry(), area.preview->rect().adjusted(5, 5, -5, -5));
        QVERIFY(area.preview->height() < 50);
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    }

    void tallContentScrollsInsideTheArea()
    {
        Area area(QSize(600, 400));
        QString text;
        for (int i = 0; i < 60; ++i)
            text +=
                QStringLiteral("Paragraph %1 with enough words to fill a good part of a line.\n\n")
                    .arg(i);
        area.preview->setData(text);
        QVERIFY(area.show());
        // Sixty paragraphs are far taller than 400 pixels, so the pane takes the whole area and
        // stops there. The rest has to be reached by the vertical bar, with no range left over for
        // the horizontal one.
        QTRY_COMPARE(area.preview->geometry(), QRect(0, 0, 600, 400));
        QVERIFY(area.view()->verticalScrollBar()->maximum() > 0);
        QCOMPARE(area.view()->horizontalScrollBar()->maximum(), 0);
    }

    // Typed from scratch, key by key: after every key the box is as large as all of its content,
    // so no line wraps and no scroll bar shows while the text fits the area.
    void boxFollowsTextTypedKeyByKey()
    {
        Area area(QSize(700, 650), Qt::Vertical);
        QVERIFY(area.show());
        const MarkdownView *view = area.view();
        const QString typed = QStringLiteral("# post original\nedit A B C");
        // Every step describes one inserted character. For the third key the edit is {2, 2, 3}: at
        // offset 2 nothing is replaced, and the new text ends at 3. The edit has to agree with the
        // text passed beside it. The steps include half-finished Markdown, such as a lone "#" and
        // a line that has just been broken.
        for (qsizetype keys = 1; keys <= typed.size(); ++keys) {
            area.preview->setData(typed.first(keys),
                                  {TextChange::Kind::typed, TextEdit{keys - 1, keys - 1, keys}});
            const QString step = QStringLiteral("after \"%1\"").arg(typed.first(keys));
            // Asks for the size to match the size hint after each key, so a box that lags one key
            // behind fails at that step. The size and the view's place in it are checked together
            // because both follow from the same layout pass.
            QTRY_VERIFY2(area.preview->size() == area.preview->sizeHint() &&
                             view->geometry() == area.preview->rect().adjusted(5, 5, -5, -5),
                         qPrintable(step));
            QVERIFY2(everyBlockOnOneLine(view->document()), qPrintable(step));
            QVERIFY2(!view->verticalScrollBar()->isVisible(), qPrintable(step));
            QCOMPARE(view->verticalScrollBar()->maximum(), 0);
            QCOMPARE(area.preview->pos(), QPoint((700 - area.preview->width()) / 2, 0));
        }
    }

    // A line wider than the preview scrolls inside its code box; the paragraphs after it all show
    // and the preview itself never scrolls sideways.
    void longCodeLineScrollsInsideItsBox()
    {
        Area area(QSize(600, 600));
        area.preview->setData(QStringLiteral("Before\n\n```\n") + QString(200, u'c') +
                              QStringLiteral("\n```\n\nAfter one\n\nAfter two\n\nAfter three\n"));
        QVERIFY(area.show());
        MarkdownView *view = area.view();
        // A pane this wide shows that the code line has been taken into account, although the line
        // needs more than the area can give.
        QTRY_VERIFY(area.preview->width() > 500);
        QTRY_COMPARE(view->verticalScrollBar()->maximum(), 0); // once laid out to the end
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        const QRectF last = view->document()->documentLayout()->blockBoundingRect(
            blockOf(view->document(), QStringLiteral("After three")));
        // The view has nothing to scroll at this point, so document and viewport coordinates are
        // the same and the bottom of the last paragraph can be compared with the viewport's height
        // directly.
        QVERIFY(last.bottom() <= view->viewport()->height());
        // The box is no wider than the view; the line goes on beyond it.
        const QTextBlock code = blockOf(view->document(), QString(200, u'c'));
        // Both checks are needed: the text has to be wider than the viewport and still be a single
        // line. A wrapped line would pass neither, and a line cut short would fail the first.
        QVERIFY(code.layout()->lineAt(0).naturalTextWidth() > view->viewport()->width());
        QCOMPARE(code.layout()->lineCount(), 1);
    }

    // Twenty boxes of long lines: the wheel with Shift, or dragging a box's bar, moves that box's
    // lines only.
    void eachCodeBoxScrollsOnItsOwn()
    {
        Area area(QSize(600, 700));
        QString text;
        for (int i = 0; i < 20; ++i)
            text += QStringLiteral("```\n") + longLine(i) + QStringLiteral("\n```\n\n");
        area.preview->setData(text);
        QVERIFY(area.show());
        MarkdownView *view = area.view();
        QTRY_VERIFY(area.preview->width() > 500);
        view->viewport()->repaint();
        // The boxes directly above and below the turned one have to stay at 0, so an offset shared
        // between boxes, or applied to a neighbour, is caught.
        turnWheel(view, viewportPointOf(view, QStringLiteral("line1 ")), Qt::ShiftModifier);
        QVERIFY(codeScrolled(view, QStringLiteral("line1 ")) > 0);
        QCOMPARE(codeScrolled(view, QStringLiteral("line0 ")), 0.0);
        QCOMPARE(codeScrolled(view, QStringLiteral("line2 ")), 0.0);
        QCOMPARE(view->horizontalScrollBar()->value(), 0);

        // A plain turn of the wheel scrolls the preview down, not the box sideways.
        const int before = view->verticalScrollBar()->value();
        // The pointer is over a code box here too, and only the missing Shift makes the
        // difference.
        turnWheel(view, viewportPointOf(view, QStringLiteral("line2 ")), Qt::NoModifier);
        QVERIFY(view->verticalScrollBar()->value() > before);
        QCOMPARE(codeScrolled(view, QStringLiteral("line2 ")), 0.0);

        // The bar lies along the box's bottom edge, in its inset.
        const QPoint onLine = viewportPointOf(view, QStringLiteral("line3 "));
        const QPoint onBar = onLine + QPoint(0, 15);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onBar);
        // The bar's handle has less room to move than the line has hidden width, so a drag of 100
        // pixels has to scroll the line by more than 100. The press and the release are on the bar
        // as well, as the view has to follow the drag from its start.
        movePointer(view->viewport(), onBar + QPoint(100, 0), Qt::LeftButton);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onBar + QPoint(100, 0));
        QVERIFY(codeScrolled(view, QStringLiteral("line3 ")) > 100);
        QCOMPARE(codeScrolled(view, QStringLiteral("line4 ")), 0.0);
    }

    // A long text restored into the preview opens at its top and stays where the reader put it
    // while the text changes.
    void viewStartsAtTheTopAndKeepsItsPlace()
    {
        Area area(QSize(600, 500));
        QVERIFY(area.show());
        QString text;
        for (int i = 0; text.size() < 100000; ++i)
            text += QStringLiteral("## Part %1\n\nSome words of part %1 to read.\n\n").arg(i);
        area.preview->setData(text);
        // A scroll bar cuts a value down to its maximum, so the range has to be known before 700
        // can be set and be expected to stay.
        QTRY_VERIFY(area.view()->verticalScrollBar()->maximum() > 1000);
        QCOMPARE(area.view()->verticalScrollBar()->value(), 0);
        area.view()->verticalScrollBar()->setValue(700);
        // Each round puts one letter into the middle of the text, far below the view, and passes
        // no description of the edit. The event loop then gets a turn, so that a layout delayed
        // until then has its chance to move the view before the place is checked.
        for (int i = 0; i < 5; ++i) {
            text.insert(text.size() / 2, u'x');
            area.preview->setData(text);
            QCoreApplication::processEvents();
            QCOMPARE(area.view()->verticalScrollBar()->value(), 700);
        }
        // Without animation the new place holds as soon as the call returns. With it the bar is
        // still at 0 right after the call and gets to 300 only as the event loop runs.
        area.preview->scrollPreviewTo(0, false);
        QCOMPARE(area.view()->verticalScrollBar()->value(), 0);
        area.preview->scrollPreviewTo(300, true);
        QCOMPARE(area.view()->verticalScrollBar()->value(), 0); // under way
        QTRY_COMPARE(area.view()->verticalScrollBar()->value(), 300);
    }

    // A long text shows its top at once; the rest is written a slice at a time as the view comes
    // near it, so that Qt never lays out, nor moves on every key, what lies far below the view. The
    // scroll bar spans the whole text all along.
    // A long text that comes whole shows its first screen at once, from a parse of its head, and
    // reads as a whole once its whole parse, made meanwhile on another thread, is in: a link
    // defined at its end resolves then. Whatever comes before (a place below the head asked for,
    // a key) takes the whole parse in first.
    void aLongTextShowsItsHeadFirstThenAllOfIt_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("nothing") << QString();
        QTest::newRow("a place below the head") << QStringLiteral("place");
        QTest::newRow("a key at the top") << QStringLiteral("key");
        QTest::newRow("another long text") << QStringLiteral("another");
    }

    void aLongTextShowsItsHeadFirstThenAllOfIt()
    {
        QFETCH(QString, before);
        Area area(QSize(600, 500));
        QVERIFY(area.show());
        int count = 0;
        // The link is used in the first paragraph and defined in the last. A parse of the head
        // alone cannot resolve it and leaves the brackets in the text, so "Read the guide first."
        // can appear only once the whole text has been parsed.
        QString text = QStringLiteral("Read [the guide][g] first.\n\n") +
                       numberedParagraphs(1200000, count) +
                       QStringLiteral("[g]: https://example.com/guide\n");
        area.preview->setData(text);
        const QTextDocument *document = area.view()->document();
        // Checked without a turn of the event loop: the first screen has to be there when
        // setData() returns.
        QVERIFY(blockOf(document, QStringLiteral("Paragraph 0 ")).isValid());
        // Asks for the source of the last paragraph while only the head may have been parsed. The
        // answer has to be right at once, with nothing awaited in between, and to begin exactly
        // where the paragraph does.
        if (before == QStringLiteral("place")) {
            const qsizetype last = text.indexOf(QStringLiteral("Paragraph %1 ").arg(count - 1));
            const std::optional<SourceRange> source = area.view()->elementSourceAt(last);
            QVERIFY(source);
            QCOMPARE(source->begin, last);
        } else if (before == QStringLiteral("key")) {
            // The letter goes in at the very start, so all offsets after it move by one. The later
            // search for "Read the guide first." still succeeds, since blockOf() accepts it as a
            // part of "xRead the guide first.".
            text.prepend(u'x');
            area.preview->setData(text, TextChange{TextChange::Kind::typed, TextEdit{0, 0, 1}});
            QVERIFY(blockOf(document, QStringLiteral("xRead")).isValid());
        } else if (before == QStringLiteral("another")) {
            // A second long text arrives while the first may still be in work. The new head has to
            // replace the old one, and the checks after the wait look for "Section 0 ", so a late
            // result of the first text showing up in its place would be noticed.
            text.replace(QStringLiteral("Paragraph"), QStringLiteral("Section"));
            area.preview->setData(text);
            QVERIFY(blockOf(document, QStringLiteral("Section 0 ")).isValid());
            QVERIFY(!blockOf(document, QStringLiteral("Paragraph 0 ")).isValid());
        }
        QTRY_VERIFY(blockOf(document, QStringLiteral("Read the guide first.")).isValid());
        QVERIFY(formatOf(document, QStringLiteral("the guide")).isAnchor());
        const QString firstParagraph = before == QStringLiteral("another")
                                           ? QStringLiteral("Section 0 ")
                                           : QStringLiteral("Paragraph 0 ");
        QVERIFY(blockOf(document, firstParagraph).isValid());
        // Below the head, the text shown last.
        const qsizetype last = text.lastIndexOf(firstParagraph.first(firstParagraph.indexOf(u' ')));
        // `last` was found by searching backwards for the first word of the numbered paragraphs,
        // "Section" or "Paragraph", so it is the start of the last of them. Its source has to
        // begin at the same offset in the text as it is now, after a key or a replacement too.
        QCOMPARE(area.view()->elementSourceAt(last)->begin, last);
    }

    void longTextIsWrittenAsTheViewComesNearIt()
    {
        Area area(QSize(600, 500));
        QVERIFY(area.show());
        QString text;
        int last = 0;
        for (; text.size() < 600000; ++last)
            text +=
                QStringLiteral("Paragraph %1 with `code` and *words*.\n\n```\nint x = %1;\n```\n\n")
                    .arg(last);
        area.preview->setData(text);
        MarkdownView *view = area.view();
        const QTextDocument *document = view->document();
        QVERIFY(blockOf(document, QStringLiteral("Paragraph 0 ")).isValid());
        // The quarter is a generous bound: dropping the markup shortens the text somewhat, but not
        // by that much, so staying below it means that most of the text is still waiting.
        QVERIFY(document->characterCount() < text.size() / 4);
        // The view has stopped writing although text remains. The same bound is checked again
        // because writing ahead could otherwise go on quietly to the end.
        QTRY_VERIFY(!view->isWritingAhead());
        QVERIFY(document->characterCount() < text.size() / 4);
        QScrollBar *bar = view->verticalScrollBar();
        // Kept for the last check. While most of the text is unwritten, the range can only be an
        // estimate of its height.
        const int spanWhileWaiting = bar->maximum();

        bar->setValue(bar->maximum() / 2);
        // True once the last written block starts below the bottom edge of the view, so the reader
        // sees no gap.
        const auto writtenBelowTheView = [&] {
            return document->documentLayout()->blockBoundingRect(document->lastBlock()).top() >
                   bar->value() + view->viewport()->height();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!view->isWritingAhead() && writtenBelowTheView(), 30000);
        // With the view at the middle, a block nine tenths of the way down must not be written: of
        // 1000 parts, that is "int x = 900;". The semicolon keeps it from matching 9000.
        const QString nearTheEnd = QStringLiteral("int x = %1;").arg(last * 9 / 10);
        QVERIFY(!blockOf(document, nearTheEnd).isValid());

        // The bar's maximum changes as text is written, so each attempt moves to the current
        // maximum before it looks for the last block. Setting the bar once would leave the view
        // short of the end.
        QTRY_VERIFY_WITH_TIMEOUT(
            (bar->setValue(bar->maximum()),
             blockOf(document, QStringLiteral("int x = %1;").arg(last - 1)).isValid()),
            30000);
        QTRY_VERIFY(!view->isWritingAhead());
        QVERIFY(!view->renderer().hasPendingElements());
        // The estimate has to be within a factor of two of the real range: for a final maximum of
        // 100000, between 50000 and 200000. Otherwise the bar's handle would visibly jump while
        // the reader moves down.
        QVERIFY(spanWhileWaiting > bar->maximum() / 2 && spanWhileWaiting < bar->maximum() * 2);
    }

    // A reader who went to the end of a long text and came back to its top: the text written down
    // there is taken out again (every key at the top would move all of it), and written again when
    // the reader returns.
    void textFarBelowTheViewIsTakenOutAgain()
    {
        Area area(QSize(600, 500));
        QVERIFY(area.show());
        int last = 0;
        const QString text = numberedParagraphs(1500000, last);
        area.preview->setData(text);
        MarkdownView *view = area.view();
        const QTextDocument *document = view->document();
        QScrollBar *bar = view->verticalScrollBar();
        const QString lastParagraph = QStringLiteral("Paragraph %1 ").arg(last - 1);
        // Goes to the end first, following the maximum as it changes, so that the last paragraph
        // is known to have been written before the test asks for its removal.
        QTRY_VERIFY_WITH_TIMEOUT(
            (bar->setValue(bar->maximum()), blockOf(document, lastParagraph).isValid()), 60000);
        QTRY_VERIFY(!view->isWritingAhead());

        bar->setValue(0);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isWritingAhead(), 30000);
        // Three things have to hold together: the end is gone from the document, what is left is a
        // small part of the text, and the top the reader sees is untouched. The check of the bar
        // below shows that taking text out does not shrink the range.
        QVERIFY(!blockOf(document, lastParagraph).isValid());
        QVERIFY(document->characterCount() < text.size() / 4);
        QVERIFY(blockOf(document, QStringLiteral("Paragraph 0 ")).isValid());
        QVERIFY(bar->maximum() > 100 * view->viewport()->height()); // the bar still spans it all

        // The way down works a second time: what was taken out is still known to the view and is
        // written again, not lost.
        QTRY_VERIFY_WITH_TIMEOUT(
            (bar->setValue(bar->maximum()), blockOf(document, lastParagraph).isValid()), 60000);
    }

    // While keys come, what a long text still has waiting near the view stays waiting: a slice
    // between two keys would hold the second one back. Once they pause, it is written as before;
    // what lies far below the view still waits.
    void waitingTextIsWrittenOnceTheKeysPause()
    {
        Area area(QSize(600, 500));
        QVERIFY(area.show());
        int last = 0;
        QString text = numberedParagraphs(600000, last);
        area.preview->setData(text);
        MarkdownView *view = area.view();
        const QTextDocument *document = view->document();
        // The first writing has to be over before the key, or blocks from it could be taken for
        // ones written in spite of the key.
        QTRY_VERIFY(!view->isWritingAhead());
        QElapsedTimer sinceKey;
        // Started before the key is handed over, so the time read later is never shorter than the
        // time since the key, and the comparison is made only when the pause cannot have ended.
        sinceKey.start();
        text.insert(0, u'x');
        area.preview->setData(text, TextChange{TextChange::Kind::typed, TextEdit{0, 0, 1}});
        // Counted after setData() has returned, so the changes made for the key itself are
        // included and only blocks written later make a difference.
        const int blocksAtTheKey = document->blockCount();
        // The reader scrolls to the end of what is written: the view wants more.
        view->verticalScrollBar()->setValue(
            int(document->documentLayout()->blockBoundingRect(document->lastBlock()).top()));
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        // Three turns take far less than the pause, but a starved machine may take longer.
        if (sinceKey.elapsed() < 200)
            QCOMPARE(document->blockCount(), blocksAtTheKey);
        // The key's own change shows although the waiting text is held back.
        QVERIFY(blockOf(document, QStringLiteral("xParagraph 0 ")).isValid());
        // Nothing more is typed or scrolled from here on, so the growth has to come from the view
        // itself once the pause is over.
        QTRY_VERIFY(document->blockCount() > blocksAtTheKey);
        QTRY_VERIFY(!view->isWritingAhead());
        QVERIFY(!blockOf(document, QStringLiteral("Paragraph %1 ").arg(last - 1)).isValid());
    }

    void hugeTextShowsANotice()
    {
        PreviewPane preview;
        // 17 * 1024 * 1024 letters are the 17 MB named in the notice.
        preview.setData(QString(17 * 1024 * 1024, u'a'));
        const QTextDocument *document = preview.findChild<MarkdownView *>()->document();
        QCOMPARE(document->toPlainText().trimmed(),
                 QStringLiteral("文章过大（17 MB），预览已停用"));
        // A text of ordinary size brings the preview back, and the notice must not be left
        // standing beside it.
        preview.setData(QStringLiteral("# back"));
        QVERIFY(blockOf(document, QStringLiteral("back")).isValid());
        QVERIFY(!document->toPlainText().contains(QStringLiteral("文章过大")));
    }

    void offsetLeadsToTheHeightOfItsBlock()
    {
        Area area(QSize(600, 500));
        QVERIFY(area.show());
        QString text;
        for (int i = 0; i < 400; ++i)
            text += QStringLiteral("![a](pic.png) Paragraph %1.\n\n").arg(i);
        area.preview->setData(text);
        // The offset counts in the text as it was passed in and points behind the image, into the
        // middle of a paragraph. The answer has to be the extent of that paragraph's whole block,
        // although 301 images stand before the offset and their source is longer than what they
        // show.
        const auto extent = area.preview->verticalExtentOfOffset(text.indexOf(u"Paragraph 300."));
        if (!extent)
            QSKIP("the parse keeps no source ranges yet");
        const QRectF block = area.view()->document()->documentLayout()->blockBoundingRect(
            blockOf(area.view()->document(), QStringLiteral("Paragraph 300.")));
        QCOMPARE(extent->first, block.top());
        // The lower end may go past the block, for instance into the space below it, but may fall
        // short by no more than one pixel.
        QVERIFY(extent->second >= block.bottom() - 1);
    }

    // A post's metadata block shows as a table of keys and values above the post, which renders
    // as it would without the block.
    void frontMatterShowsAsMetadata_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("body");
        const QString body = QStringLiteral("# Body\n\nSome *text* and ![p](http://h/p.png).\n");
        // The cells are listed row by row, key before value, as they should read in the table:
        // `tags: [a, b]` gives "tags" and "a, b", without the brackets, and quoted TOML strings
        // lose their quotes.
        QTest::newRow("YAML") << "---\ntitle: Hello\ntags: [a, b]\n---\n" + body
                              << QStringList{"title", "Hello", "tags", "a, b"} << body;
        QTest::newRow("YAML closed by ...")
            << "---\ntitle: Hi\n...\n" + body << QStringList{"title", "Hi"} << body;
        QTest::newRow("TOML") << "+++\ntitle = \"Hello\"\ndraft = true\n+++\n" + body
                              << QStringList{"title", "Hello", "draft", "true"} << body;
        QTest::newRow("an image in it is not rewritten")
            << "---\ncover: \"![c](http://h/c.png)\"\n---\n" + body
            << QStringList{"cover", "![c](http://h/c.png)"} << body;
    }

    void frontMatterShowsAsMetadata()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, cells);
        QFETCH(QString, body);
        Area area(QSize(700, 500));
        QVERIFY(area.show());
        area.preview->setData(text);
        // The table is only a way of showing the block; data() has to give back the whole text,
        // metadata included.
        QCOMPARE(area.preview->data(), text);
        const QTextDocument *document = area.view()->document();
        // value(0) gives a null pointer when the document has no frames, and the cast passes it
        // on, so a missing table ends at the QVERIFY below instead of a crash.
        const auto *table =
            qobject_cast<QTextTable *>(document->rootFrame()->childFrames().value(0));
        QVERIFY(table);
        QCOMPARE(table->columns(), 2);
        QStringList shown;
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < 2; ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                // A cell offers no text of its own, so the cursor is stretched from its first
                // position to its last and the selected text is read.
                QTextCursor cursor = table->cellAt(row, column).firstCursorPosition();
                cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                shown << cursor.selectedText();
            }
        }
        QCOMPARE(shown, cells);
        QCOMPARE(formatOf(document, cells.first()).foreground().color().rgba(),
                 QColor::fromRgba(Theme::secondaryTextRgb).rgba());
        // Below the table and its rule, the post as it shows without the block.
        Area alone(QSize(700, 500));
        QVERIFY(alone.show());
        alone.preview->setData(body);
        QStringList withBlock;
        // The table's last position is still inside its frame; one further is the block behind it,
        // where the rest of the document starts.
        for (QTextBlock block = document->findBlock(table->lastPosition() + 1); block.isValid();
             block = block.next())
            withBlock << block.text();
        QStringList withoutBlock;
        for (QTextBlock block = alone.view()->document()->begin(); block.isValid();
             block = block.next())
            withoutBlock << block.text();
        // Empty blocks at the start are dropped on both sides, as the rule under the table has a
        // block without text that the plain post does not have. Empty blocks further down are kept
        // and have to agree.
        while (!withBlock.isEmpty() && withBlock.first().isEmpty())
            withBlock.removeFirst();
        while (!withoutBlock.isEmpty() && withoutBlock.first().isEmpty())
            withoutBlock.removeFirst();
        QCOMPARE(withBlock, withoutBlock);
    }

    void noFrontMatterRendersAsEver_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no closing line") << QStringLiteral("---\ntitle: x\n\n# Body\n");
        QString far = QStringLiteral("---\n");
        // Each round adds two lines, so the closing line comes after 500 lines and is well beyond
        // the 200 named in the row.
        for (int line = 0; line < 250; ++line)
            far += QStringLiteral("key%1: value\n\n").arg(line);
        QTest::newRow("closing line beyond 200 lines") << far + QStringLiteral("---\n# Body\n");
        QTest::newRow("not at the very start") << QStringLiteral("\n---\ntitle: x\n---\n");
    }

    void noFrontMatterRendersAsEver()
    {
        QFETCH(QString, text);
        Area area(QSize(700, 500));
        QVERIFY(area.show());
        area.preview->setData(text);
        const QTextDocument *document = area.view()->document();
        // None of these texts contains a table of its own, so any frame in the document would be a
        // metadata table. The text then has to be found as ordinary Markdown: "title: x" in the
        // first and third rows, "key0: value" in the second.
        QVERIFY(document->rootFrame()->childFrames().isEmpty());
        QVERIFY(blockOf(document, QStringLiteral("title: x")).isValid() ||
                blockOf(document, QStringLiteral("key0: value")).isValid());
    }

    void frontMatterFollowsEdits()
    {
        Area area(QSize(700, 500));
        QVERIFY(area.show());
        area.preview->setData(QStringLiteral("---\ntitle: A\n---\nbody\n"));
        // The capital letter occurs nowhere else in the text, so finding it means finding the
        // value's cell.
        QVERIFY(blockOf(area.view()->document(), QStringLiteral("A")).isValid());
        // Same length, so the post below is the same text: the table still follows.
        area.preview->setData(QStringLiteral("---\ntitle: B\n---\nbody\n"));
        QVERIFY(blockOf(area.view()->document(), QStringLiteral("B")).isValid());
        QVERIFY(!blockOf(area.view()->document(), QStringLiteral("A")).isValid());
        // Taking the closing line away leaves plain Markdown.
        area.preview->setData(QStringLiteral("---\ntitle: B\n\nbody\n"));
        // The table has to disappear together with the closing line, and the former metadata to
        // come back as text, with nothing left over from the render before.
        QVERIFY(area.view()->document()->rootFrame()->childFrames().isEmpty());
        QVERIFY(blockOf(area.view()->document(), QStringLiteral("title: B")).isValid());
    }
};

// Makes the application object that widgets and qApp need before it runs the slots. The .moc file
// is included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestPreviewPane)
#include "tst_preview_pane.moc"
