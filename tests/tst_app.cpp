/*
 * Drives the whole application window in one process: each test that needs a window builds an App,
 * sends it simulated clicks and keys, and reads back the text, the toast, the page stack or the
 * files on disk. The App objects share one SettingsStore, pointed at a temporary folder before the
 * first of them exists, so a draft, blog path or look stored by one test is there for the next.
 * Results due on a later turn of the event loop are awaited with the QTRY macros, while a plain
 * QCOMPARE or QVERIFY demands that something holds at once.
 */
#include "app/app.h"
#include "app/app_window.h"
#include "app/settings_page.h"
#include "app/workspace.h"
#include "editor/editor_pane.h"
#include "editor/outline_popup.h"
#include "editor/status_line.h"
#include "posts/post_browser.h"
#include "preview/preview_pane.h"
#include "test_fixtures.h"
#include "ui/alert_dialog.h"
#include "ui/app_bar.h"
#include "ui/line_field.h"
#include "ui/page_stack.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/translations.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// The order of the slots is the order of the run, and it matters. editingThroughTheWholeWindow
// leaves the path /tmp/blog and a draft in the shared store, which is why
// writeSaveBrowseAndSaveAgain empties both fields before it types. The last test sets the look
// back to light by storing that value, not by removing the key.
class TestApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // First to turn the event loop with a frame: the process's store is loaded from the
    // unreadable file initTestCase leaves.
    void unreadableSettingsAreToldOnce();
    void resolvesLocalesByLanguage_data();
    void resolvesLocalesByLanguage();
    void frameHasTitleThemeAndOverlay();
    void editingThroughTheWholeWindow();
    void toastShowsAboveEveryPage();
    void writeSaveBrowseAndSaveAgain();
    void refusedDraftIsToldAsAToast();
    void outlineOpensByKeyAndByTheStatusLine();
    void darkLookAppliesAtOnceAndStaysAfterARestart();
};

namespace {

void tapEntry(QWidget *window, const QString &key)
{
    QTest::mouseClick(window->findChild<QToolButton *>(key), Qt::LeftButton);
}

// Null means that no dialog of this name exists or that the one found is hidden; a closed dialog
// may live on as a child of the window.
AlertDialog *shownDialog(QWidget *window, const QString &name)
{
    AlertDialog *dialog = window->findChild<AlertDialog *>(name);
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

void pressAction(AlertDialog *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == text)
            QTest::mouseClick(button, Qt::LeftButton);
    }
}

// Returns once 确定 is clicked, before the outcome is known, so callers wait for the toast or for
// the overwrite question. A check that fails in here is recorded but returns from this helper
// alone, and the calling test runs on.
void saveAs(App &app, const QString &name)
{
    tapEntry(&app, QStringLiteral("save_button"));
    AlertDialog *dialog = shownDialog(&app, QStringLiteral("save_dialog"));
    QVERIFY(dialog);
    QTest::keyClicks(dialog->findChild<LineField *>()->lineEdit(), name);
    pressAction(dialog, QStringLiteral("确定"));
}

} // namespace

void TestApp::initTestCase()
{
    useTemporarySettings();
    QFile settings(SettingsStore::filePath());
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // The JSON ends inside a string, so it cannot be parsed. The bytes are on disk once "settings"
    // is destroyed at the end of this function, before a test builds an App.
    settings.write("{\"kest_tmp\": \"cut off");
}

void TestApp::unreadableSettingsAreToldOnce()
{
    App app;
    // Told before the window shows, and held until it does.
    QTRY_VERIFY(!app.toast()->isHidden());
    // The broken file must be kept beside the settings file under a new name. A second match would
    // mean that it was set aside twice.
    const QDir folder = QFileInfo(SettingsStore::filePath()).dir();
    const QStringList kept = folder.entryList({QStringLiteral("settings.json.unreadable-*")});
    QCOMPARE(kept.size(), 1);
    QCOMPARE(app.toast()->text(), QStringLiteral("设置文件无法读取，已另存为：") +
                                      QDir::toNativeSeparators(folder.filePath(kept.first())));
    app.resize(1000, 600);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QVERIFY(app.toast()->isVisible());
    // The window is 1000 wide, so its middle is at 500; the one pixel allows for rounding.
    QVERIFY(qAbs(app.toast()->geometry().center().x() - 500) <= 1);
    QTRY_VERIFY_WITH_TIMEOUT(!app.toast()->isVisible(), 5000);

    // A second App shares the store that is already loaded, so it has nothing to tell. Its toast
    // is checked after obtain() has called back, because an earlier check would pass before the
    // App had had the chance to show one.
    App again;
    bool storeReached = false;
    SettingsStore::obtain(&again, [&](SettingsStore &) { storeReached = true; });
    QTRY_VERIFY(storeReached);
    QVERIFY(again.toast()->isHidden());
}

void TestApp::resolvesLocalesByLanguage_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QString>("country");
    QTest::newRow("any Chinese is the Chinese entry") << int(QLocale::Chinese) << "CH";
    QTest::newRow("English") << int(QLocale::English) << "US";
    QTest::newRow("anything else falls back to Chinese") << int(QLocale::German) << "CH";
}

void TestApp::resolvesLocalesByLanguage()
{
    QFETCH(int, system);
    QFETCH(QString, country);
    const auto resolved = Translations::resolve(QLocale::Language(system), App::supportedLocales());
    QCOMPARE(resolved.countryCode, country);
}

void TestApp::frameHasTitleThemeAndOverlay()
{
    App app;
    QCOMPARE(app.windowTitle(), QStringLiteral("Tarn Kest"));
    QCOMPARE(app.pageStack()->depth(), 1);
    QCOMPARE(app.pageStack()->currentWidget(), app.home());
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor::fromRgba(0xFF673AB7));
    QVERIFY(app.toast());
}

void TestApp::editingThroughTheWholeWindow()
{
    App app;
    app.resize(1400, 700);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    Workspace *content = app.home()->workspace();
    TextField *field = content->editor()->textField();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("Hello world"));
    // Shift+Left selects the last letter, so bold wraps the "d" alone and leaves "Hello worl" as
    // it was.
    QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
    QTest::mouseClick(app.findChild<QToolButton *>(QStringLiteral("bold_button")), Qt::LeftButton);
    QCOMPARE(content->markdownText(), QStringLiteral("Hello worl**d**"));

    QTest::mouseClick(app.findChild<QToolButton *>(QStringLiteral("config_button")),
                      Qt::LeftButton);
    QCOMPARE(app.pageStack()->depth(), 2);
    auto *config = qobject_cast<SettingsPage *>(app.pageStack()->currentWidget());
    QVERIFY(config);
    QTest::keyClicks(config->pathField()->lineEdit(), QStringLiteral("/tmp/blog"));
    QTest::mouseClick(config->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(app.pageStack()->depth(), 1);
    // The path must be in the store by the time the page has closed. The draft is awaited further
    // down because it may be stored some time after the keystroke.
    QCOMPARE(SettingsStore::instance().value(QStringLiteral("kest_path")),
             QStringLiteral("/tmp/blog"));
    QCOMPARE(field->toPlainText(), QStringLiteral("Hello worl**d**"));
    QTRY_COMPARE(SettingsStore::instance().value(QStringLiteral("kest_tmp")),
                 QStringLiteral("Hello worl**d**"));
}

void TestApp::toastShowsAboveEveryPage()
{
    App app;
    app.resize(1000, 600);
    app.show();
    app.pageStack()->push(new SettingsPage);
    Toast::show(app.pageStack()->currentWidget(), QStringLiteral("保存成功！"));
    QVERIFY(app.toast()->isVisible());
    QCOMPARE(app.toast()->text(), QStringLiteral("保存成功！"));
    // It floats above the page yet lets clicks through to it.
    QCOMPARE(app.children().last(), app.toast());
    // childAt passes over widgets that are transparent to the mouse, so getting something other
    // than the toast shows that a click there goes to the page.
    QVERIFY(app.childAt(app.toast()->geometry().center()) != app.toast());
    QTRY_VERIFY_WITH_TIMEOUT(!app.toast()->isVisible(), 5000);
}

void TestApp::writeSaveBrowseAndSaveAgain()
{
    QTemporaryDir blog;
    App app;
    app.resize(1400, 700);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));

    tapEntry(&app, QStringLiteral("config_button"));
    auto *config = qobject_cast<SettingsPage *>(app.pageStack()->currentWidget());
    QVERIFY(config);
    // Lets the page fill in the stored path first, /tmp/blog from an earlier test. If it arrived
    // after clear(), it would disturb the path typed here.
    QTest::qWait(0);
    config->pathField()->lineEdit()->clear();
    QTest::keyClicks(config->pathField()->lineEdit(), blog.path());
    QTest::mouseClick(config->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(app.pageStack()->depth(), 1);

    TextField *field = app.home()->workspace()->editor()->textField();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, QStringLiteral("# Title"));
    saveAs(app, QStringLiteral("hello"));
    QTRY_COMPARE(app.toast()->text(), QStringLiteral("保存成功！"));

    tapEntry(&app, QStringLiteral("files_button"));
    auto *browser = qobject_cast<PostBrowser *>(app.pageStack()->currentWidget());
    QVERIFY(browser);
    QTRY_COMPARE(browser->list()->count(), 1);
    QCOMPARE(browser->list()->item(0)->text(), QStringLiteral("hello.md"));
    QSignalSpy shown(browser, &PostBrowser::postShown);
    QTest::mouseClick(browser->list()->viewport(), Qt::LeftButton, {},
                      browser->list()->visualItemRect(browser->list()->item(0)).center());
    // wait() counts signals that arrive after it starts, so this relies on the post being shown on
    // a later turn than the click.
    QVERIFY(shown.wait(5000));
    QCOMPARE(browser->preview()->data(), QStringLiteral("# Title"));
    QTest::mouseClick(browser->findChild<AppBar *>()->backButton(), Qt::LeftButton);
    QCOMPARE(app.pageStack()->depth(), 1);

    // The post the text came from is saved back without a question.
    app.toast()->hide();
    QTest::keyClicks(field, QStringLiteral(" again"));
    saveAs(app, QStringLiteral("hello"));
    QVERIFY(!shownDialog(&app, QStringLiteral("overwrite_dialog")));
    QTRY_VERIFY(app.toast()->isVisible());
    QCOMPARE(app.toast()->text(), QStringLiteral("保存成功！"));
    QFile post(blog.filePath(QStringLiteral("hello.md")));
    QVERIFY(post.open(QIODevice::ReadOnly));
    QCOMPARE(post.readAll(), QByteArray("# Title again"));

    // Another post of that name is replaced only when confirmed.
    QFile other(blog.filePath(QStringLiteral("other.md")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    // The toast of the save before may still be up with the same words, and the checks below could
    // not tell it from a new one.
    app.toast()->hide();
    saveAs(app, QStringLiteral("other"));
    AlertDialog *ask = nullptr;
    QTRY_VERIFY((ask = shownDialog(&app, QStringLiteral("overwrite_dialog"))));
    pressAction(ask, QStringLiteral("覆盖"));
    QTRY_VERIFY(app.toast()->isVisible());
    QCOMPARE(app.toast()->text(), QStringLiteral("保存成功！"));
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("# Title again"));
}

void TestApp::refusedDraftIsToldAsAToast()
{
    App app;
    app.resize(1000, 600);
    app.show();
    // Gives the App a turn of the event loop to finish what it sets up late. The signal emitted
    // next takes the place of a disk that is really full.
    QCoreApplication::processEvents();
    emit SettingsStore::instance().saveFailed(QStringLiteral("磁盘空间不足"));
    QVERIFY(app.toast()->isVisible());
    QCOMPARE(app.toast()->text(), QStringLiteral("草稿无法保存：磁盘空间不足"));
}

// The toolbar keeps its entries; the outline opens by its key and from the status line's left end.
void TestApp::outlineOpensByKeyAndByTheStatusLine()
{
    App app;
    app.resize(1400, 700);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    auto *editor = app.findChild<EditorPane *>();
    OutlinePopup *outline = editor->outline();
    editor->textField()->setFocus();
    QTest::keyClick(editor->textField(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(outline->isVisible());
    QTest::keyClick(outline->filterField(), Qt::Key_Escape);
    QVERIFY(!outline->isVisible());

    QToolButton *entry = app.findChild<StatusLine *>()->findChild<QToolButton *>("outline_button");
    QCOMPARE(entry->text(), QStringLiteral("大纲"));
    QVERIFY(entry->toolTip().startsWith(QStringLiteral("大纲 (")));
    QVERIFY(entry->geometry().left() < 10);
    QTest::mouseClick(entry, Qt::LeftButton);
    QVERIFY(outline->isVisible());
    QVERIFY(!editor->findChild<QWidget *>("toolbar")->findChild<QToolButton *>("outline_button"));
}

void TestApp::darkLookAppliesAtOnceAndStaysAfterARestart()
{
    const QColor darkCanvas = QColor::fromRgba(Theme::colours(Theme::Look::dark).canvas);
    {
        // The inner scope destroys the first App before the second is built, which makes the pair
        // a restart within one process.
        App app;
        app.resize(1400, 700);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        tapEntry(&app, QStringLiteral("config_button"));
        auto *config = qobject_cast<SettingsPage *>(app.pageStack()->currentWidget());
        QVERIFY(config);
        auto *dark = config->findChild<QRadioButton *>(QStringLiteral("look_dark"));
        bool loaded = false;
        SettingsStore::obtain(config, [&loaded](SettingsStore &) { loaded = true; });
        QTRY_VERIFY(loaded);
        QVERIFY(!dark->isChecked());
        QTest::mouseClick(dark, Qt::LeftButton);
        // At once: what the app colours itself changes with the click, what the palette colours
        // with the next frame, on the page that is open and under it.
        Workspace *workspace = app.home()->workspace();
        QCOMPARE(workspace->preview()->look(), PreviewLook::dark);
        QCOMPARE(workspace->editor()->textField()->palette().color(QPalette::Base), darkCanvas);
        QCOMPARE(workspace->statusLine()->palette().color(QPalette::WindowText),
                 QColor::fromRgba(Theme::colours(Theme::Look::dark).secondaryText));
        QTRY_COMPARE(config->palette().color(QPalette::Window), darkCanvas);
        QTRY_COMPARE(workspace->editor()->textField()->palette().color(QPalette::Text),
                     QColor::fromRgba(Theme::colours(Theme::Look::dark).bodyText));
    }
    // The palette belongs to the QApplication and outlives the first App, so a dark one left over
    // could pass for a look that was restored. The theme is applied again here, with no look
    // named, before the second App starts.
    Theme::apply(*qApp);
    App restarted;
    QTRY_COMPARE(QApplication::palette().color(QPalette::Window), darkCanvas);
    QCOMPARE(restarted.home()->workspace()->preview()->look(), PreviewLook::dark);
    // Storing the key is enough to switch the look, with no settings page open. The two plain
    // comparisons below need the palette and the preview to have changed by the time setValue
    // returns.
    SettingsStore::instance().setValue(QStringLiteral("kest_theme"), QStringLiteral("light"));
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor::fromRgba(Theme::canvasRgb));
    QCOMPARE(restarted.home()->workspace()->preview()->look(), PreviewLook::light);
}

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included
// below, after the class.
QTEST_MAIN(TestApp)
#include "tst_app.moc"
