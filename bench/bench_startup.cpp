// From process start to the first painted frame of the main window, and the resident memory
// then. The parent starts the real app (its own main, below) as a child process several times.
#include "bench_support.h"
#include "platform/settings_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>

#define main tarnKestMain
#include "../main.cpp"
#undef main

namespace {

bool isChild()
{
    return qEnvironmentVariableIsSet("KEST_BENCH_STARTUP_CHILD");
}

// Watches for the first paint of the top-level window and reports it to the parent.
class FirstFrameProbe : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        // The first paint of any widget of the window starts its first frame; the report runs
        // once the whole frame is painted and flushed.
        if (event->type() == QEvent::Paint && widget && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::printf("FRAME %.3f\n", BenchSupport::residentMegabytes());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

void installProbe()
{
    if (!isChild())
        return;
    SettingsStore::useFile(QString::fromLocal8Bit(qgetenv("KEST_BENCH_SETTINGS")));
    qApp->installEventFilter(new FirstFrameProbe);
}
Q_COREAPP_STARTUP_FUNCTION(installProbe)

int runParent(const char *self)
{
    QTemporaryDir settingsDir;
    std::vector<double> times;
    std::vector<double> memory;
    for (int run = 0; run < 15; ++run) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KEST_BENCH_STARTUP_CHILD"), QStringLiteral("1"));
        environment.insert(QStringLiteral("KEST_BENCH_SETTINGS"),
                           settingsDir.filePath(QStringLiteral("settings.json")));
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        child.start(QString::fromLocal8Bit(self), {});
        while (child.waitForReadyRead(10000)) {
            const QByteArray line = child.readLine();
            if (line.startsWith("FRAME ")) {
                times.push_back(timer.nsecsElapsed() / 1e6);
                memory.push_back(line.mid(6).trimmed().toDouble());
                break;
            }
        }
        child.waitForFinished();
    }
    BenchSupport::report("startup_first_frame_ms", BenchSupport::median(times), "ms");
    BenchSupport::report("startup_rss_mb", BenchSupport::median(memory), "MB");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (isChild())
        return tarnKestMain(argc, argv);
    QCoreApplication app(argc, argv);
    return runParent(argv[0]);
}
