/*
 * Shows an AppWindow at several sizes and checks, in window coordinates, that its Workspace
 * follows the window but stays at least 1000 by 600, centred with the overflow cut evenly.
 */
#include "app/app_window.h"
#include "app/workspace.h"

#include <QTest>

class TestAppWindow : public QObject
{
    Q_OBJECT

private slots:
    void keepsTheWorkspaceAtLeastItsMinimum_data();
    void keepsTheWorkspaceAtLeastItsMinimum();
    void windowCanBeSmallerThanTheWorkspace();
};

void TestAppWindow::keepsTheWorkspaceAtLeastItsMinimum_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("workspace");
    QTest::newRow("initial size, nothing cut") << QSize(1400, 700) << QRect(0, 0, 1400, 700);
    // The origin is half of what is missing: (800 - 1000) / 2 = -100 and (500 - 600) / 2 = -50.
    QTest::newRow("smaller both ways, centred and cut")
        << QSize(800, 500) << QRect(-100, -50, 1000, 600);
    QTest::newRow("only too low") << QSize(1200, 500) << QRect(0, -50, 1200, 600);
    QTest::newRow("exactly the minimum") << QSize(1000, 600) << QRect(0, 0, 1000, 600);
    QTest::newRow("zero size gives the minimum") << QSize(0, 0) << QRect(-500, -300, 1000, 600);
}

void TestAppWindow::keepsTheWorkspaceAtLeastItsMinimum()
{
    QFETCH(QSize, window);
    QFETCH(QRect, workspace);
    AppWindow home;
    home.resize(window);
    home.show();
    // A window that did not get the requested size would make the workspace comparison below
    // meaningless.
    QCOMPARE(home.size(), window);
    Workspace *content = home.workspace();
    const QRect actual(content->mapTo(&home, QPoint(0, 0)), content->size());
    QCOMPARE(actual, workspace);
}

void TestAppWindow::windowCanBeSmallerThanTheWorkspace()
{
    AppWindow home;
    // An invalid hint sets no lower bound, so it passes as well.
    QVERIFY(home.minimumSizeHint().width() < 1000 || !home.minimumSizeHint().isValid());
    QCOMPARE(home.minimumSize(), QSize(0, 0));
}

QTEST_MAIN(TestAppWindow)
#include "tst_app_window.moc"
