/*
 * Checks which addresses reach LinkOpener and which mouse gestures send them there, from the
 * editor and from the preview. OpenedLinks swaps the opener for a recorder while a test runs, so a
 * click ends in a list that can be compared with the row. The two Ctrl+click tests share one
 * Markdown line and one table, which makes both panes agree on what opens. Clicks are aimed by
 * turning a text position into a cursor rectangle, so a pane has to be sized, shown and filled
 * before the point is computed.
 */
#include "editor/editor_pane.h"
#include "preview/markdown_view.h"
#include "preview/preview_pane.h"
#include "ui/link_opener.h"
#include "ui/text_field.h"

#include <QTest>
#include <QTextBlock>
#include <QToolTip>

namespace {

QList<EditorAction> everyAction()
{
    return QList<EditorAction>(std::begin(allEditorActions), std::end(allEditorActions));
}

// Tests find a link by its text, so the texts must stay distinct and match the rows of
// addLinkRows.
const QString links = QStringLiteral("[web](https://example.org/a) [plain](http://example.org) "
                                     "[mail](mailto:a@example.org) [script](javascript:alert(1)) "
                                     "[file](file:///etc/passwd) [data](data:text/html,hi) "
                                     "[ftp](ftp://example.org/x)\n");

// Records what would have gone to the browser.
struct OpenedLinks {
    QList<QUrl> urls;
    OpenedLinks()
    {
        // The lambda holds this object's address, so the object must stay where it is until the
        // destructor replaces the opener.
        LinkOpener::setOpener([this](const QUrl &url) { urls << url; });
    }
    ~OpenedLinks() { LinkOpener::setOpener({}); }
};

} // namespace

class TestLinkClicks : public QObject
{
    Q_OBJECT

private slots:
    void opensOnlyWebAddresses_data();
    void opensOnlyWebAddresses();
    void ctrlClickInTheEditorOpensTheLink_data();
    void ctrlClickInTheEditorOpensTheLink();
    void aPlainClickInTheEditorPlacesTheCaret();
    void ctrlClickInThePreviewOpensTheLink_data();
    void ctrlClickInThePreviewOpensTheLink();
    void aPlainClickInThePreviewOpensNothing();
    void hoveringAPreviewLinkShowsItsAddress();

private:
    static void addLinkRows();
};

void TestLinkClicks::opensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://example.org/a?b=1" << true;
    QTest::newRow("http") << "http://example.org" << true;
    QTest::newRow("mailto") << "mailto:a@example.org" << true;
    QTest::newRow("upper case scheme") << "HTTPS://example.org" << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("javascript with spaces") << "  javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("data") << "data:text/html,<script>1</script>" << false;
    // With no scheme there is nothing to mark the address as one for the web.
    QTest::newRow("relative") << "posts/a.md" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLinkClicks::opensOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    OpenedLinks opened;
    QCOMPARE(LinkOpener::open(address), opens);
    // Checked apart from the return value, so that open() can neither report success without
    // calling the opener nor call it and report failure.
    QCOMPARE(opened.urls.size(), opens ? 1 : 0);
}

void TestLinkClicks::addLinkRows()
{
    // "text" names a link in the shared line; an empty "opened" means that nothing may be recorded
    // for it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened");
    QTest::newRow("https") << "web"
                           << "https://example.org/a";
    QTest::newRow("http") << "plain"
                          << "http://example.org";
    QTest::newRow("mailto") << "mail"
                            << "mailto:a@example.org";
    QTest::newRow("javascript") << "script"
                                << "";
    QTest::newRow("file") << "file"
                          << "";
    QTest::newRow("data") << "data"
                          << "";
    QTest::newRow("ftp") << "ftp"
                         << "";
}

void TestLinkClicks::ctrlClickInTheEditorOpensTheLink_data()
{
    addLinkRows();
}

void TestLinkClicks::ctrlClickInTheEditorOpensTheLink()
{
    QFETCH(QString, text);
    QFETCH(QString, opened);
    OpenedLinks browser;
    TextHolder holder;
    EditorPane pane(QString(), Qt::LeftToRight, everyAction(), &holder);
    pane.resize(1200, 400);
    pane.show();
    holder.setText(links, TextSelection::collapsed(0));
    TextField *field = pane.textField();
    QTextCursor at(field->document());
    // The bracket keeps "script" from matching inside "javascript" and "data" from matching inside
    // an address. Adding 2 steps over the bracket and the first letter: "[plain" starts at 29, so
    // the position is 31, between p and l. That is an offset in the source text, which
    // documentPosition turns into one in the field's document.
    at.setPosition(field->documentPosition(links.indexOf(QLatin1Char('[') + text) + 2));
    QTest::mouseClick(field->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      field->cursorRect(at).center());
    QCOMPARE(browser.urls, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    // Following a link must leave the Markdown as it was.
    QCOMPARE(holder.text(), links);
}

void TestLinkClicks::aPlainClickInTheEditorPlacesTheCaret()
{
    OpenedLinks browser;
    TextHolder holder;
    EditorPane pane(QString(), Qt::LeftToRight, everyAction(), &holder);
    pane.resize(1200, 400);
    pane.show();
    holder.setText(links, TextSelection::collapsed(0));
    TextField *field = pane.textField();
    QTextCursor at(field->document());
    at.setPosition(2);
    QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->cursorRect(at).center());
    QVERIFY(browser.urls.isEmpty());
    // The caret was set to 0 along with the text, so a position above 0 can only come from the
    // click.
    QVERIFY(field->textCursor().position() > 0);
}

void TestLinkClicks::ctrlClickInThePreviewOpensTheLink_data()
{
    addLinkRows();
}

namespace {

// Where the preview shows the first character of `text`.
QPoint previewPoint(MarkdownView *view, const QString &text)
{
    const QTextCursor found = view->document()->find(text);
    QTextCursor at(view->document());
    // One character in, the rectangle lies between the first two letters and not on the edge of
    // the link.
    at.setPosition(found.selectionStart() + 1);
    return view->cursorRect(at).center();
}

} // namespace

void TestLinkClicks::ctrlClickInThePreviewOpensTheLink()
{
    QFETCH(QString, text);
    QFETCH(QString, opened);
    OpenedLinks browser;
    PreviewPane preview;
    preview.resize(1200, 400);
    preview.show();
    preview.setData(links);
    auto *view = preview.findChild<MarkdownView *>();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      previewPoint(view, text));
    QCOMPARE(browser.urls, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
}

void TestLinkClicks::aPlainClickInThePreviewOpensNothing()
{
    OpenedLinks browser;
    PreviewPane preview;
    preview.resize(1200, 400);
    preview.show();
    preview.setData(links);
    auto *view = preview.findChild<MarkdownView *>();
    // The same spot opens the address in the "https" row with Ctrl held, so the missing modifier
    // is the only difference.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      previewPoint(view, QStringLiteral("web")));
    QVERIFY(browser.urls.isEmpty());
}

void TestLinkClicks::hoveringAPreviewLinkShowsItsAddress()
{
    PreviewPane preview;
    preview.resize(1200, 400);
    preview.show();
    preview.setData(links);
    auto *view = preview.findChild<MarkdownView *>();
    const QPoint point = previewPoint(view, QStringLiteral("web"));
    // Sent directly, the event spares the test the hover delay. It needs the point twice: in
    // viewport coordinates to find the link and in screen coordinates to place the tip.
    QHelpEvent help(QEvent::ToolTip, point, view->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(view->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("https://example.org/a"));
}

QTEST_MAIN(TestLinkClicks)
#include "tst_link_clicks.moc"
