#include "desktop/app.h"
#include "desktop/config_view.h"
#include "desktop/content_view.h"
#include "desktop/home_window.h"
#include "desktop/markdown_text_input.h"
#include "platform/app_bar.h"
#include "platform/line_field.h"
#include "platform/page_stack.h"
#include "platform/text_field.h"
#include "platform/toast.h"
#include "platform/translations.h"
#include "test_fixtures.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

class TestApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useTemporarySettings(); }
    void resolvesLocalesByLanguage_data();
    void resolvesLocalesByLanguage();
    void frameHasTitleThemeAndOverlay();
    void editingThroughTheWholeWindow();
    void toastShowsAboveEveryPage();
};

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
    const auto resolved =
        Translations::resolve(QLocale::Language(system), MyApp::supportedLocales());
    QCOMPARE(resolved.countryCode, country);
}

void TestApp::frameHasTitleThemeAndOverlay()
{
    MyApp app;
    QCOMPARE(app.windowTitle(), QStringLiteral("Tarn Kest"));
    QCOMPARE(app.pageStack()->depth(), 1);
    QCOMPARE(app.pageStack()->currentWidget(), app.home());
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor::fromRgba(0xFF673AB7));
    QVERIFY(app.toast());
}

void TestApp::editingThroughTheWholeWindow()
{
    MyApp app;
    app.resize(1400, 700);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    ContentView *content = app.home()->contentView();
    TextField *field = content->editor()->textField();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("Hello world"));
    QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
    QTest::mouseClick(app.findChild<QToolButton *>(QStringLiteral("bold_button")), Qt::LeftButton);
    QCOMPARE(content->markdownText(), QStringLiteral("Hello worl**d**"));

    QTest::mouseClick(app.findChild<QToolButton *>(QStringLiteral("config_button")), Qt::LeftButton);
    QCOMPARE(app.pageStack()->depth(), 2);
    auto *config = qobject_cast<ConfigView *>(app.pageStack()->currentWidget());
    QVERIFY(config);
    QTest::keyClicks(config->pathField()->lineEdit(), QStringLiteral("/tmp/blog"));
    QTest::mouseClick(config->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(app.pageStack()->depth(), 1);
    QCOMPARE(SettingsStore::instance().value(QStringLiteral("kest_path")),
             QStringLiteral("/tmp/blog"));
    QCOMPARE(field->toPlainText(), QStringLiteral("Hello worl**d**"));
    QTRY_COMPARE(SettingsStore::instance().value(QStringLiteral("kest_tmp")),
                 QStringLiteral("Hello worl**d**"));
}

void TestApp::toastShowsAboveEveryPage()
{
    MyApp app;
    app.resize(1000, 600);
    app.show();
    app.pageStack()->push(new ConfigView);
    Toast::show(app.pageStack()->currentWidget(), QStringLiteral("保存成功！"));
    QVERIFY(app.toast()->isVisible());
    QCOMPARE(app.toast()->text(), QStringLiteral("保存成功！"));
    // It floats above the page yet lets clicks through to it.
    QCOMPARE(app.children().last(), app.toast());
    QVERIFY(app.childAt(app.toast()->geometry().center()) != app.toast());
    QTRY_VERIFY_WITH_TIMEOUT(!app.toast()->isVisible(), 5000);
}

QTEST_MAIN(TestApp)
#include "tst_app.moc"
