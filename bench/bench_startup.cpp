// From process start to the first painted frame of the main window, and the resident memory
// then. The parent starts the real app (its own main, below) as a child process several times.
#include "base/settings_store.h"
#include "bench_support.h"
#include "preview/markdown_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>

#define main tarnKestMain
#include "app/main.cpp"
#undef main

namespace {

bool isChild()
{
    return qEnvironmentVariableIsSet("KEST_BENCH_STARTUP_CHILD");
}

bool waitsForPreview()
{
    return qEnvironmentVariableIsSet("KEST_BENCH_WAIT_FOR_PREVIEW");
}

// Whether `widget` is the viewport of a preview that shows a restored draft.
bool isFilledPreview(const QWidget *widget)
{
    const auto *view = qobject_cast<const MarkdownView *>(widget->parentWidget());
    return view && view->viewport() == widget && view->document()->characterCount() > 1000;
}

// Watches for the first paint of the top-level window (or, when asked, of the preview showing the
// restored draft) and reports it to the parent.
class FirstFrameProbe : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        // The first paint of any widget of the window starts its first frame; the report runs
        // once the whole frame is painted and flushed.
        if (event->type() == QEvent::Paint && widget && !m_seen &&
            (!waitsForPreview() || isFilledPreview(widget))) {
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
    if (qEnvironmentVariableIsSet("KEST_BENCH_SETTINGS"))
        SettingsStore::useFile(QString::fromLocal8Bit(qgetenv("KEST_BENCH_SETTINGS")));
    qApp->installEventFilter(new FirstFrameProbe);
}
Q_COREAPP_STARTUP_FUNCTION(installProbe)

// Starts the app `runs` times with `extraEnvironment` and collects the time to its first frame
// and its resident memory then.
void startRepeatedly(const char *self, int runs, const QProcessEnvironment &extraEnvironment,
                     std::vector<double> &times, std::vector<double> &memory)
{
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(extraEnvironment);
        environment.insert(QStringLiteral("KEST_BENCH_STARTUP_CHILD"), QStringLiteral("1"));
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        child.start(QString::fromLocal8Bit(self), {});
        while (child.waitForReadyRead(60000)) {
            const QByteArray line = child.readLine();
            if (line.startsWith("FRAME ")) {
                times.push_back(timer.nsecsElapsed() / 1e6);
                memory.push_back(line.mid(6).trimmed().toDouble());
                break;
            }
        }
        child.waitForFinished();
    }
}

// A draft of about `characters` characters in sections, as a long post.
QString sectionedDraft(int characters)
{
    QString draft;
    for (int i = 0; draft.size() < characters; ++i) {
        draft += QStringLiteral("## Section %1\n\nA paragraph of the restored draft with *words* "
                                "and `code`, long enough to wrap once or twice in the preview "
                                "pane of the window.\n\n```\nint value%1 = %1;\n```\n\n")
                     .arg(i);
    }
    return draft;
}

// A draft of 3 MB in one paragraph, which the editor lays out as one block.
QString singleParagraphDraft()
{
    const QString words = QStringLiteral("lorem ipsum dolor sit amet *consectetur* elit ");
    return words.repeated(3 * 1024 * 1024 / words.size());
}

// A settings folder of the app's own layout holding `draft`.
void writeDraftSettings(const QString &configHome, const QString &draft)
{
    QDir(configHome).mkpath(QStringLiteral("tarn-kest"));
    QFile file(configHome + QStringLiteral("/tarn-kest/settings.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("kest_tmp"), draft}}).toJson());
}

// Starts the app `runs` times with `draft` restored and reports the time to the first frame (or
// to the first frame of the filled preview) under `name`, and the memory then under `memoryName`.
void reportStartWithDraft(const char *self, const QString &draft, int runs, bool waitForPreview,
                          const char *name, const char *memoryName)
{
    // The app finds its settings where it always looks: under XDG_CONFIG_HOME.
    QTemporaryDir configHome;
    writeDraftSettings(configHome.path(), draft);
    QProcessEnvironment withDraft;
    withDraft.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
    if (waitForPreview)
        withDraft.insert(QStringLiteral("KEST_BENCH_WAIT_FOR_PREVIEW"), QStringLiteral("1"));
    std::vector<double> times;
    std::vector<double> memory;
    startRepeatedly(self, runs, withDraft, times, memory);
    BenchSupport::report(name, BenchSupport::median(times), "ms");
    if (memoryName)
        BenchSupport::report(memoryName, BenchSupport::median(memory), "MB");
}

int runParent(const char *self)
{
    QTemporaryDir settingsDir;
    std::vector<double> times;
    std::vector<double> memory;
    QProcessEnvironment plain;
    plain.insert(QStringLiteral("KEST_BENCH_SETTINGS"),
                 settingsDir.filePath(QStringLiteral("settings.json")));
    startRepeatedly(self, 15, plain, times, memory);
    BenchSupport::report("startup_first_frame_ms", BenchSupport::median(times), "ms");
    BenchSupport::report("startup_rss_mb", BenchSupport::median(memory), "MB");

    reportStartWithDraft(self, sectionedDraft(1024 * 1024), 7, true,
                         "startup_first_frame_1MB_draft_ms", "startup_rss_1MB_draft_mb");
    reportStartWithDraft(self, sectionedDraft(10 * 1024 * 1024), 3, true,
                         "startup_first_frame_10MB_draft_ms", "startup_rss_10MB_draft_mb");
    reportStartWithDraft(self, singleParagraphDraft(), 7, false,
                         "startup_first_frame_3MB_paragraph_draft_ms", nullptr);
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
