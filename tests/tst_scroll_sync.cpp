#include "app/workspace.h"
#include "editor/editor_pane.h"
#include "preview/markdown_view.h"
#include "preview/preview_pane.h"
#include "test_fixtures.h"
#include "ui/text_field.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

namespace {

// A post of many sections, each a heading, a paragraph and now and then a code block.
QString longPost(int sections = 120)
{
    QString post;
    for (int section = 1; section <= sections; ++section) {
        post += QStringLiteral("## Section %1\n\nSome words for section %1, enough to fill a line "
                               "or two of the preview at its width.\n\n")
                    .arg(section);
        if (section % 10 == 0)
            post += QStringLiteral("```\nint code%1 = %1;\nreturn code%1;\n```\n\n").arg(section);
    }
    return post;
}

// The workspace with a long post, shown at the window's usual size.
struct ShownWorkspace {
    Workspace view;

    explicit ShownWorkspace(const QString &post = longPost())
    {
        SettingsStore::instance().setValue(QStringLiteral("kest_tmp"), post);
        view.resize(1400, 700);
        view.show();
        QTRY_COMPARE(view.holder().text(), post);
    }

    TextField *editor() { return view.editor()->textField(); }
    MarkdownView *preview() { return view.preview()->findChild<MarkdownView *>(); }
    // Where the block that holds exactly `text` shows in the preview's viewport.
    qreal previewTopOf(const QString &text)
    {
        QTextDocument *document = preview()->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            if (block.text() == text)
                return document->documentLayout()->blockBoundingRect(block).top() -
                       preview()->verticalScrollBar()->value();
        }
        return -1e9;
    }
    // Where the line holding `text` shows in the editor's viewport.
    qreal editorTopOf(const QString &text)
    {
        QTextCursor cursor(editor()->document());
        cursor.setPosition(int(view.holder().text().indexOf(text)));
        return editor()->cursorRect(cursor).top();
    }
    void scrollEditorTo(const QString &text)
    {
        QTextCursor cursor(editor()->document());
        cursor.setPosition(int(view.holder().text().indexOf(text)));
        const int line = editor()->document()->findBlock(cursor.position()).blockNumber();
        editor()->verticalScrollBar()->setValue(line);
    }
};

} // namespace

class TestScrollSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useTemporarySettings(); }
    void editorScrollBringsItsTopBlockToTheSameHeight_data();
    void editorScrollBringsItsTopBlockToTheSameHeight();
    void caretInAnotherBlockBringsThatBlock();
    void handScrollOfThePreviewIsLeftAlone();
    void restoredPostOpensAtItsTop();
    void keysFarDownDoNotHoldThePreviewBack();
};

void TestScrollSync::editorScrollBringsItsTopBlockToTheSameHeight_data()
{
    QTest::addColumn<QString>("heading");
    QTest::newRow("near the top") << QStringLiteral("Section 5");
    QTest::newRow("in the middle") << QStringLiteral("Section 60");
    QTest::newRow("far down") << QStringLiteral("Section 101");
}

void TestScrollSync::editorScrollBringsItsTopBlockToTheSameHeight()
{
    QFETCH(QString, heading);
    ShownWorkspace workspace;
    workspace.scrollEditorTo(QStringLiteral("## ") + heading + QLatin1Char('\n'));
    const qreal editorTop =
        workspace.editorTopOf(QStringLiteral("## ") + heading + QLatin1Char('\n'));
    QVERIFY(editorTop < 40);
    // The animation ends with the heading where the editor shows it, give or take a line.
    QTRY_VERIFY(std::abs(workspace.previewTopOf(heading) - editorTop) < 30);
}

void TestScrollSync::caretInAnotherBlockBringsThatBlock()
{
    ShownWorkspace workspace;
    const QString code = QStringLiteral("int code90 = 90;");
    QTextCursor cursor = workspace.editor()->textCursor();
    cursor.setPosition(int(workspace.view.holder().text().indexOf(code)) + 3);
    workspace.editor()->setTextCursor(cursor);
    const int previewHeight = workspace.preview()->viewport()->height();
    QTRY_VERIFY(workspace.previewTopOf(code) >= 0 && workspace.previewTopOf(code) < previewHeight);
}

void TestScrollSync::handScrollOfThePreviewIsLeftAlone()
{
    ShownWorkspace workspace;
    workspace.scrollEditorTo(QStringLiteral("## Section 30\n"));
    QTRY_VERIFY(workspace.preview()->verticalScrollBar()->value() > 0);
    const int editorScroll = workspace.editor()->verticalScrollBar()->value();
    QTRY_VERIFY(!workspace.preview()->isScrollAnimating());
    workspace.preview()->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    QCOMPARE(workspace.editor()->verticalScrollBar()->value(), editorScroll);
    QCOMPARE(workspace.preview()->verticalScrollBar()->value(), 0);
    // The next editor scroll brings it along again.
    workspace.scrollEditorTo(QStringLiteral("## Section 40\n"));
    QTRY_VERIFY(workspace.preview()->verticalScrollBar()->value() > 0);
}

// The restored text arrives after the sync is wired; its caret, not placed, must not drag the
// preview to the end of the post.
void TestScrollSync::restoredPostOpensAtItsTop()
{
    ShownWorkspace workspace;
    QCOMPARE(workspace.editor()->textCursor().position(), 0);
    QTRY_VERIFY(workspace.previewTopOf(QStringLiteral("Section 120")) > -1e9);
    QCoreApplication::processEvents();
    QVERIFY(!workspace.preview()->isScrollAnimating());
    QCOMPARE(workspace.preview()->verticalScrollBar()->value(), 0);
}

// Keys typed one right after the other (a turn of the event loop between them) far down a long
// post, before the preview has come to the caret: each changes the block the preview is on its way
// to, and must not send it back to the start of its way, or it never arrives while the user types.
void TestScrollSync::keysFarDownDoNotHoldThePreviewBack()
{
    ShownWorkspace workspace(longPost(6000));
    // The editor takes a long text in on idle turns; the preview writes it only as it comes near.
    QTRY_COMPARE(workspace.editor()->shownText(), workspace.view.holder().text());
    const QString words = QStringLiteral("Some words for section 5000,");
    QTextCursor cursor = workspace.editor()->textCursor();
    cursor.setPosition(int(workspace.view.holder().text().indexOf(words) + words.size()));
    workspace.editor()->setTextCursor(cursor);
    const int previewHeight = workspace.preview()->viewport()->height();
    // Only a look: asking where a block not laid out lies, or a cursor in the preview, would lay
    // the text out up to it. The block is not even written until the preview comes near it.
    const auto previewShowsCaretBlock = [&] {
        QTextBlock block = workspace.preview()->document()->begin();
        while (block.isValid() && !block.text().startsWith(words))
            block = block.next();
        if (!block.isValid() || block.layout()->lineCount() == 0)
            return false;
        const qreal top = workspace.previewTopOf(block.text());
        return top >= 0 && top < previewHeight;
    };
    for (int key = 0; key < 60 && !previewShowsCaretBlock(); ++key) {
        QTest::keyClick(workspace.editor(), Qt::Key_X);
        QCoreApplication::processEvents();
    }
    QVERIFY(previewShowsCaretBlock());
}

QTEST_MAIN(TestScrollSync)
#include "tst_scroll_sync.moc"
