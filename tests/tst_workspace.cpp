#include "app/workspace.h"
#include "editor/editor_pane.h"
#include "test_fixtures.h"
#include "ui/text_field.h"

#include <QTest>

namespace {

const QString draftKey = QStringLiteral("kest_tmp");

SettingsStore &store()
{
    return SettingsStore::instance();
}

std::unique_ptr<Workspace> shownView()
{
    auto view = std::make_unique<Workspace>();
    view->resize(1001, 600);
    view->show();
    return view;
}

} // namespace

class TestWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useTemporarySettings(); }
    void typingReachesPreviewAndDraft();
    void storedDraftIsRestoredWithoutCursor();
    void draftWithOtherBreaksIsTakenInLineFeeds();
    void emptyDraftWritesNothingBack();
    void draftRestoredAfterTypingReplacesIt();
    void cleanEmptiesDraftAndPreview();
    void restartShowsTheLastText();
    void halvesAreEqualWithAHairlineBetween();
};

void TestWorkspace::typingReachesPreviewAndDraft()
{
    store().setValue(draftKey, QString());
    auto view = shownView();
    QTest::qWait(0);
    QTest::keyClicks(view->editor()->textField(), QStringLiteral("x"));
    QCOMPARE(view->markdownText(), QStringLiteral("x"));
    QTRY_COMPARE(store().value(draftKey), QStringLiteral("x"));
}

void TestWorkspace::storedDraftIsRestoredWithoutCursor()
{
    store().setValue(draftKey, QStringLiteral("# restored\n\ntext"));
    auto view = shownView();
    QTRY_COMPARE(view->holder().text(), QStringLiteral("# restored\n\ntext"));
    QCOMPARE(view->markdownText(), QStringLiteral("# restored\n\ntext"));
    QCOMPARE(view->editor()->textField()->toPlainText(), QStringLiteral("# restored\n\ntext"));
    QVERIFY(!view->holder().selection().isValid());
}

// A draft written on Windows: the editor works in line feeds and shows no line more or less.
void TestWorkspace::draftWithOtherBreaksIsTakenInLineFeeds()
{
    store().setValue(draftKey, QStringLiteral("# title\r\n\r\ntext\rmore"));
    auto view = shownView();
    const QString lineFeeds = QStringLiteral("# title\n\ntext\nmore");
    QTRY_COMPARE(view->holder().text(), lineFeeds);
    QCOMPARE(view->editor()->textField()->toPlainText(), lineFeeds);
    QCOMPARE(view->markdownText(), lineFeeds);
    QTRY_COMPARE(store().value(draftKey), lineFeeds);
}

void TestWorkspace::emptyDraftWritesNothingBack()
{
    store().setValue(draftKey, QString());
    auto view = shownView();
    int notifications = 0;
    QObject::connect(&view->holder(), &TextHolder::changed, [&] { ++notifications; });
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(notifications, 0);
    QCOMPARE(view->holder().text(), QString());
}

void TestWorkspace::draftRestoredAfterTypingReplacesIt()
{
    store().setValue(draftKey, QStringLiteral("the draft"));
    auto view = std::make_unique<Workspace>();
    view->show();
    // Typed before the store was obtained: the draft arrives afterwards and wins.
    view->holder().setValue({QStringLiteral("typed early"), TextSelection::collapsed(11), {}});
    QTRY_COMPARE(view->holder().text(), QStringLiteral("the draft"));
    QTRY_COMPARE(store().value(draftKey), QStringLiteral("the draft"));
}

void TestWorkspace::cleanEmptiesDraftAndPreview()
{
    store().setValue(draftKey, QStringLiteral("to be cleaned"));
    auto view = shownView();
    QTRY_COMPARE(view->holder().text(), QStringLiteral("to be cleaned"));
    view->editor()->onTap(EditorAction::clean);
    QCOMPARE(view->markdownText(), QString());
    QTRY_COMPARE(store().value(draftKey), QString());
}

void TestWorkspace::restartShowsTheLastText()
{
    store().setValue(draftKey, QString());
    {
        auto first = shownView();
        QTest::qWait(0);
        first->editor()->textField()->setFocus();
        QTest::keyClicks(first->editor()->textField(), QStringLiteral("written before closing"));
        QTRY_COMPARE(store().value(draftKey), QStringLiteral("written before closing"));
    }
    store().flush();
    // What the next run reads is what reached the disk.
    QCOMPARE(SettingsStore(SettingsStore::filePath()).value(draftKey),
             QStringLiteral("written before closing"));
    auto second = shownView();
    QTRY_COMPARE(second->editor()->textField()->toPlainText(),
                 QStringLiteral("written before closing"));
    // The cursor stays unplaced, though typing would go into the field.
    QVERIFY(!second->holder().selection().isValid());
}

void TestWorkspace::halvesAreEqualWithAHairlineBetween()
{
    auto view = shownView();
    const QRect editor = view->editor()->geometry();
    const QRect preview = view->previewArea()->geometry();
    QCOMPARE(editor.width(), 500);
    QCOMPARE(preview.width(), 500);
    QCOMPARE(preview.left() - editor.right() - 1, 1);
    const QImage image = view->grab().toImage();
    QCOMPARE(image.pixelColor(500, 300), QColor::fromRgba(0xFF7D7B7A));
}

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
