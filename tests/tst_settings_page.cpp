/*
 * Opens the settings page on a page stack and compares its widgets with the process-wide
 * SettingsStore. Stored values reach the page on a later turn of the event loop, so a test that
 * types first waits until they show. The path and the template are stored by 保存, which also closes
 * the page, while look, spelling and editor styling are stored as soon as they change. Entries
 * stay in the store from one test to the next, so a test either sets the keys it depends on or
 * relies on its place in the order.
 */
#include "app/settings_page.h"
#include "app/spell_settings_row.h"
#include "test_fixtures.h"
#include "ui/app_bar.h"
#include "ui/line_field.h"
#include "ui/page_stack.h"
#include "ui/text_field.h"
#include "ui/toast.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

const QString pathKey = QStringLiteral("kest_path");

// A config page opened over a home page, as the toolbar opens it, in a window with a toast overlay.
struct OpenedConfig {
    // The plain widget is the home page: depth() is 1 when the settings page is closed and 2 while
    // it is open, which is how the tests tell the two apart.
    PageStack stack{new QWidget};
    Toast *toast = new Toast(&stack);
    // Becomes null when the page is deleted, so a test can wait for that. From then on neither
    // view nor edit() may be used.
    QPointer<SettingsPage> view = new SettingsPage;

    OpenedConfig()
    {
        stack.resize(800, 500);
        stack.show();
        stack.push(view);
    }
    QLineEdit *edit() const { return view->pathField()->lineEdit(); }
};

} // namespace

// The slots run in the order declared. The first one expects an empty path field and so must come
// before those that leave a path stored.
class TestSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useTemporarySettings(); }
    void firstUseShowsLabelThenStoresAndCloses();
    void savesExactlyWhatWasTyped_data();
    void savesExactlyWhatWasTyped();
    void pathThatIsNotAbsoluteIsRefused_data();
    void pathThatIsNotAbsoluteIsRefused();
    void backArrowStoresNothing();
    void storedPathReplacesTextTypedBeforeLoading();
    void editorStylingIsOnUntilCleared();
    void lookAndSpellingShowWhatIsStored_data();
    void lookAndSpellingShowWhatIsStored();
    void lookAndSpellingAreStoredAtOnce();
    void withoutDictionariesTheRowSaysSo();
    void templateIsShownAndStoredWithThePath();
};

void TestSettingsPage::firstUseShowsLabelThenStoresAndCloses()
{
    OpenedConfig config;
    QCOMPARE(config.view->findChild<AppBar *>()->title(), QStringLiteral("应用设置"));
    // One turn for the page to load; with nothing stored the field has to stay empty.
    QTest::qWait(0);
    QCOMPARE(config.edit()->text(), QString());
    QCOMPARE(config.edit()->placeholderText(), QStringLiteral("博客文档地址"));
    // Focus moves the label from inside the field to above it, and the placeholder turns from the
    // label into a hint.
    config.edit()->setFocus();
    QCOMPARE(config.edit()->placeholderText(), QStringLiteral("请输入文档地址"));
    QVERIFY(config.view->pathField()->floatingLabel()->isVisible());
    QTest::keyClicks(config.edit(), QStringLiteral("/home/me/blog"));
    QCOMPARE(config.view->saveButton()->text(), QStringLiteral("保存"));
    QTest::mouseClick(config.view->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(config.stack.depth(), 1);
    QCOMPARE(SettingsStore::instance().value(pathKey), QStringLiteral("/home/me/blog"));

    // A second page, so the path it shows can only have come from the store and not from the field
    // typed into above.
    OpenedConfig reopened;
    QTRY_COMPARE(reopened.edit()->text(), QStringLiteral("/home/me/blog"));
}

void TestSettingsPage::savesExactlyWhatWasTyped_data()
{
    QTest::addColumn<QString>("typed");
    // An empty path is let through although it is not absolute; the user can clear the setting
    // this way.
    QTest::newRow("empty field stores an empty path") << QString();
    // Spaces at the end can belong to a folder's name, so they must not be trimmed.
    QTest::newRow("spaces kept") << QStringLiteral("/home/me/my blog  ");
}

void TestSettingsPage::savesExactlyWhatWasTyped()
{
    QFETCH(QString, typed);
    // Written straight to the store, past the page's check for a full path. It gives the test
    // something to wait for: once "before" shows, loading is over and can no longer replace the
    // typed text.
    SettingsStore::instance().setValue(pathKey, QStringLiteral("before"));
    OpenedConfig config;
    QTRY_COMPARE(config.edit()->text(), QStringLiteral("before"));
    // The field is cleared by hand because the row with empty text sends no keys and would
    // otherwise save "before" again.
    config.edit()->selectAll();
    QTest::keyClick(config.edit(), Qt::Key_Delete);
    QTest::keyClicks(config.edit(), typed);
    QTest::mouseClick(config.view->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(config.stack.depth(), 1);
    QCOMPARE(SettingsStore::instance().value(pathKey), typed);
}

void TestSettingsPage::pathThatIsNotAbsoluteIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("a bare name") << QStringLiteral("relblog");
    QTest::newRow("below the current folder") << QStringLiteral("./blog/posts");
    // The tilde is expanded by shells, not by file functions, so stored as typed it would name a
    // folder called "~".
    QTest::newRow("the home folder's shorthand") << QStringLiteral("~/blog");
    // The path is judged as typed, without trimming: it starts with a space and not with the root.
    QTest::newRow("spaces before the root") << QStringLiteral("  /home/me/blog");
}

// The user is told, the page stays open with what was typed, and the stored path is unchanged.
void TestSettingsPage::pathThatIsNotAbsoluteIsRefused()
{
    QFETCH(QString, typed);
    SettingsStore::instance().setValue(pathKey, QStringLiteral("/kept"));
    OpenedConfig config;
    QTRY_COMPARE(config.edit()->text(), QStringLiteral("/kept"));
    config.edit()->selectAll();
    QTest::keyClick(config.edit(), Qt::Key_Delete);
    QTest::keyClicks(config.edit(), typed);
    QTest::mouseClick(config.view->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(config.toast->isVisible());
    QCOMPARE(config.toast->text(), QStringLiteral("请填写完整路径"));
    // Still 2: a refused path must not close the page, or the typed text would be lost.
    QCOMPARE(config.stack.depth(), 2);
    QCOMPARE(config.edit()->text(), typed);
    QCOMPARE(SettingsStore::instance().value(pathKey), QStringLiteral("/kept"));
}

void TestSettingsPage::backArrowStoresNothing()
{
    SettingsStore::instance().setValue(pathKey, QStringLiteral("/kept"));
    OpenedConfig config;
    QTRY_COMPARE(config.edit()->text(), QStringLiteral("/kept"));
    // The field has to differ from the stored path, or the last comparison could not tell leaving
    // from saving.
    QTest::keyClicks(config.edit(), QStringLiteral("/changed"));
    QTest::mouseClick(config.view->findChild<AppBar *>()->backButton(), Qt::LeftButton);
    QCOMPARE(config.stack.depth(), 1);
    // The stack shrinks at once, but the page is deleted on a later turn, hence the polling.
    QTRY_VERIFY(config.view.isNull());
    QCOMPARE(SettingsStore::instance().value(pathKey), QStringLiteral("/kept"));
}

void TestSettingsPage::storedPathReplacesTextTypedBeforeLoading()
{
    SettingsStore::instance().setValue(pathKey, QStringLiteral("/stored"));
    OpenedConfig config;
    // Typed before the event loop had a turn to load the page. The stored path then replaces the
    // text altogether and is not joined with it.
    QTest::keyClicks(config.edit(), QStringLiteral("typed first"));
    QTRY_COMPARE(config.edit()->text(), QStringLiteral("/stored"));
}

// The row keeps its state as soon as it changes, without "保存", and shows what is stored.
void TestSettingsPage::editorStylingIsOnUntilCleared()
{
    const QString stylingKey = QStringLiteral("kest_editor_styling");
    {
        // The block ends the first page before the second opens, so the second has only the store
        // to learn the state from.
        OpenedConfig config;
        auto *row = config.view->findChild<QCheckBox *>(QStringLiteral("editor_styling_check"));
        QCOMPARE(row->text(), QStringLiteral("编辑器样式"));
        QTest::qWait(0);
        // Checked with nothing stored, so a missing entry means on; the next check makes sure that
        // merely opening the page does not write that default.
        QVERIFY(row->isChecked());
        QVERIFY(!SettingsStore::instance().value(stylingKey));
        row->click();
        QTRY_COMPARE(SettingsStore::instance().value(stylingKey), QStringLiteral("false"));
    }
    OpenedConfig again;
    auto *row = again.view->findChild<QCheckBox *>(QStringLiteral("editor_styling_check"));
    QTRY_VERIFY(!row->isChecked());
    row->click();
    QTRY_COMPARE(SettingsStore::instance().value(stylingKey), QStringLiteral("true"));
}

void TestSettingsPage::lookAndSpellingShowWhatIsStored_data()
{
    // The first three columns are what is stored, the last two what the page must then show.
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("spell");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("checking");
    QTest::newRow("stored choices") << "dark"
                                    << "false"
                                    << "en_US" << true << false;
    QTest::newRow("corrupt values read as the defaults") << "purple"
                                                         << "perhaps"
                                                         << "<none>" << false << true;
    QTest::newRow("defaults") << "light"
                              << "true"
                              << "en_US" << false << true;
}

void TestSettingsPage::lookAndSpellingShowWhatIsStored()
{
    QFETCH(QString, theme);
    QFETCH(QString, spell);
    QFETCH(QString, language);
    QFETCH(bool, dark);
    QFETCH(bool, checking);
    SettingsStore &store = SettingsStore::instance();
    store.setValue(QStringLiteral("kest_theme"), theme);
    store.setValue(QStringLiteral("kest_spell"), spell);
    store.setValue(QStringLiteral("kest_spell_lang"), language);
    OpenedConfig config;
    auto *darkButton = config.view->findChild<QRadioButton *>(QStringLiteral("look_dark"));
    auto *lightButton = config.view->findChild<QRadioButton *>(QStringLiteral("look_light"));
    auto *spellBox = config.view->findChild<QCheckBox *>(QStringLiteral("spell_check_box"));
    auto *languages = config.view->findChild<QComboBox *>(QStringLiteral("spell_language"));
    QVERIFY(darkButton && lightButton && spellBox && languages);
    QCOMPARE(lightButton->text(), QStringLiteral("浅色"));
    QCOMPARE(darkButton->text(), QStringLiteral("深色"));
    QCOMPARE(spellBox->text(), QStringLiteral("拼写检查"));
    bool loaded = false;
    // Asked for after the page was opened, so this counts on the page being served first. Polling
    // the widgets would not do: in the row of defaults they can look the same before and after
    // loading.
    SettingsStore::obtain(config.view, [&loaded](SettingsStore &) { loaded = true; });
    QTRY_VERIFY(loaded);
    QCOMPARE(darkButton->isChecked(), dark);
    QCOMPARE(lightButton->isChecked(), !dark);
    QCOMPARE(spellBox->isChecked(), checking);
    // Every row ends at en_US, so the box must offer that language where the test runs.
    QCOMPARE(languages->currentText(), QStringLiteral("en_US"));
}

void TestSettingsPage::lookAndSpellingAreStoredAtOnce()
{
    SettingsStore &store = SettingsStore::instance();
    // Known starting values make both clicks below real changes; a click on a radio button already
    // chosen would change nothing.
    store.setValue(QStringLiteral("kest_theme"), QStringLiteral("light"));
    store.setValue(QStringLiteral("kest_spell"), QStringLiteral("true"));
    OpenedConfig config;
    bool loaded = false;
    SettingsStore::obtain(config.view, [&loaded](SettingsStore &) { loaded = true; });
    QTRY_VERIFY(loaded);
    QTest::mouseClick(config.view->findChild<QRadioButton *>(QStringLiteral("look_dark")),
                      Qt::LeftButton);
    // Read without polling: the value must be in the store when the click returns.
    QCOMPARE(store.value(QStringLiteral("kest_theme")), QStringLiteral("dark"));
    config.view->findChild<QCheckBox *>(QStringLiteral("spell_check_box"))->click();
    QCOMPARE(store.value(QStringLiteral("kest_spell")), QStringLiteral("false"));
    QTest::mouseClick(config.view->findChild<QRadioButton *>(QStringLiteral("look_light")),
                      Qt::LeftButton);
    QCOMPARE(store.value(QStringLiteral("kest_theme")), QStringLiteral("light"));
    // Nothing waits for "保存": the page is still open.
    QCOMPARE(config.stack.depth(), 2);
}

void TestSettingsPage::withoutDictionariesTheRowSaysSo()
{
    // The row is built by itself with an empty argument, so the result does not depend on the
    // dictionaries installed on the machine.
    SpellSettingsRow row({});
    row.show();
    auto *missing = row.findChild<QLabel *>(QStringLiteral("spell_missing"));
    QVERIFY(missing);
    QVERIFY(missing->isVisible());
    QCOMPARE(missing->text(), QStringLiteral("未找到拼写词典"));
    // The check box is only disabled, while the choice of language, which would have nothing to
    // offer, is hidden.
    QVERIFY(!row.enabledBox()->isEnabled());
    QVERIFY(!row.languageBox()->isVisible());
}

// Runs after the others: none of them stores a template.
void TestSettingsPage::templateIsShownAndStoredWithThePath()
{
    OpenedConfig config;
    TextField *field = config.view->templateField();
    // With nothing stored the page offers this default. The {{date}} mark has to appear as it is,
    // since it is part of the template and not yet a date.
    QTRY_COMPARE(field->toPlainText(),
                 QStringLiteral("---\ntitle: \ndate: {{date}}\ntags: []\n---\n\n"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("# {{date}}"));
    QTest::keyClicks(config.edit(), QStringLiteral("/blog"));
    QTest::mouseClick(config.view->saveButton(), Qt::LeftButton);
    // Null means that the page was closed and deleted; field and config.edit() point into it and
    // must not be used below.
    QTRY_VERIFY(config.view.isNull());
    QCOMPARE(SettingsStore::instance().value(QStringLiteral("kest_template")),
             QStringLiteral("# {{date}}"));

    OpenedConfig again;
    QTRY_COMPARE(again.view->templateField()->toPlainText(), QStringLiteral("# {{date}}"));
}

QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
