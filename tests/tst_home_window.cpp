/*
 * Shows a HomeWindow at several sizes and checks that its ContentView stays at least 1000 by 600:
 * a smaller window keeps its own size and cuts the centred workspace off on both sides.
 */
#include "desktop/content_view.h"
#include "desktop/home_window.h"

#include <QTest>

class TestHomeWindow : public QObject
{
    Q_OBJECT

private slots:
    void keepsTheWorkspaceAtLeastItsMinimum_data();
    void keepsTheWorkspaceAtLeastItsMinimum();
    void windowCanBeSmallerThanTheWorkspace();
};

void TestHomeWindow::keepsTheWorkspaceAtLeastItsMinimum_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("workspace");
    QTest::newRow("initial size, nothing cut") << QSize(1400, 700) << QRect(0, 0, 1400, 700);
    // The overhang is shared by both sides: (800 - 1000) / 2 = -100 and (500 - 600) / 2 = -50.
    QTest::newRow("smaller both ways, centred and cut")
        << QSize(800, 500) << QRect(-100, -50, 1000, 600);
    QTest::newRow("only too low") << QSize(1200, 500) << QRect(0, -50, 1200, 600);
    QTest::newRow("exactly the minimum") << QSize(1000, 600) << QRect(0, 0, 1000, 600);
    QTest::newRow("zero size gives the minimum") << QSize(0, 0) << QRect(-500, -300, 1000, 600);
}

void TestHomeWindow::keepsTheWorkspaceAtLeastItsMinimum()
{
    QFETCH(QSize, window);
    QFETCH(QRect, workspace);
    HomeWindow home;
    home.resize(window);
    home.show();
    QCOMPARE(home.size(), window);
    ContentView *content = home.contentView();
    // mapTo gives the position relative to the window, whatever widgets lie between.
    const QRect actual(content->mapTo(&home, QPoint(0, 0)), content->size());
    QCOMPARE(actual, workspace);
}

void TestHomeWindow::windowCanBeSmallerThanTheWorkspace()
{
    HomeWindow home;
    // An invalid size hint sets no minimum and passes too.
    QVERIFY(home.minimumSizeHint().width() < 1000 || !home.minimumSizeHint().isValid());
    QCOMPARE(home.minimumSize(), QSize(0, 0));
}

QTEST_MAIN(TestHomeWindow)
#include "tst_home_window.moc"
