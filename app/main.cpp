#include "app/app.h"
#include "base/report_unhandled.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <stdexcept>

namespace {

constexpr QSize initialWindowSize{1400, 700};

void sizeCentreAndShow(QWidget &window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw std::runtime_error("no screen to show the window on");
    window.resize(initialWindowSize);
    // The native window knows its frame once it exists; the frame is what gets centred.
    window.winId();
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
}

} // namespace

// Prepares the one window: size, centre, show. It runs on a later turn of the event loop, so the
// frame can already be built and laid out before the window has its final place.
void prepareWindow(QWidget &window)
{
#if !(defined(Q_OS_MACOS) || defined(Q_OS_LINUX) || defined(Q_OS_WIN))
    return;
#endif
    QTimer::singleShot(0, &window, [&window] {
        try {
            sizeCentreAndShow(window);
        } catch (const std::exception &failure) {
            reportUnhandled(failure);
        }
    });
}

int main(int argc, char *argv[])
{
    // The app takes no command-line options; only the program name goes to Qt.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    App root;
    prepareWindow(root);
    return app.exec();
}
