// The window preparation of the app's own entry point, run on a stand-in window.
#define main tarnKestMain
#include "app/main.cpp"
#undef main

#include <QScreen>
#include <QTest>

class TestInitDesktop : public QObject
{
    Q_OBJECT

private slots:
    void sizesCentresAndShowsOnALaterTurn();
    void restoresAMinimisedWindow();
};

void TestInitDesktop::sizesCentresAndShowsOnALaterTurn()
{
    QWidget window;
    prepareWindow(window);
    // Nothing happens before the event loop turns: the frame is built first.
    QVERIFY(!window.isVisible());
    QTRY_VERIFY(window.isVisible());
    QCOMPARE(window.size(), QSize(1400, 700));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The platform may still nudge the frame by its border width.
    const QPoint offset = window.frameGeometry().center() - available.center();
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
}

void TestInitDesktop::restoresAMinimisedWindow()
{
    QWidget window;
    window.setWindowState(Qt::WindowMinimized);
    prepareWindow(window);
    QTRY_VERIFY(window.isVisible());
    QVERIFY(!(window.windowState() & Qt::WindowMinimized));
}

QTEST_MAIN(TestInitDesktop)
#include "tst_prepare_window.moc"
