#include "app/app.h"
#include "app/single_instance.h"
#include "base/report_unhandled.h"
#include "base/settings_store.h"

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

// Un-minimised, raised and given the keyboard, as far as the window system lets a running
// program take the front.
void bringToFront(QWidget &window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.raise();
    window.activateWindow();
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
    App::nameApplication();
    // A second start hands over to the one that runs on the same settings, so the two never
    // overwrite each other's draft.
    SingleInstance instance(SettingsStore::filePath());
    if (!instance.claim())
        return 0;
    App root;
    QObject::connect(&instance, &SingleInstance::activationRequested, &root,
                     [&root] { bringToFront(root); });
    prepareWindow(root);
    return app.exec();
}
