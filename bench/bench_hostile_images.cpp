// Measures the preview on posts built to exhaust its image loading: thousands of image servers,
// pictures just under the decoder's size limit, and ten thousand images from one server while the
// user types. Every server is a listener on a loopback address; nothing leaves the machine.

#include "bench_support.h"
#include "images/image_loader.h"
#include "preview/markdown_view.h"
#include "tests/image_test_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

using namespace std::chrono_literals;

constexpr int hostCount = 2000;
constexpr int largeImageCount = 10;
constexpr int largeImageSide = 5500;
constexpr int manyImageCount = 10000;
constexpr int keystrokeCount = 20;

// Two thousand listeners and their connections need more than the usual 1,024 descriptors; the
// preview's own connections are what is measured, not this process's listeners.
void allowManyOpenFiles()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Runs the event loop until `done` holds or `limit` has passed; false on the latter.
bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

bool allLoaded(ImageLoader &loader, const QStringList &addresses)
{
    return std::none_of(addresses.cbegin(), addresses.cend(),
                        [&loader](const QString &address) { return loader.isPending(address); });
}

QString imagePost(const QStringList &addresses)
{
    QString post;
    int number = 0;
    for (const QString &address : addresses)
        post += QStringLiteral("Paragraph %1 with a few words before its picture.\n\n![](%2)\n\n")
                    .arg(++number)
                    .arg(address);
    return post;
}

// Time this thread has run, in ms: unlike the time on the clock, it does not grow while other
// processes have the processor.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest the UI thread worked without turning its event loop, while it lives: its own
// processor time between two turns, so that a busy machine does not count.
class StallWatch
{
public:
    StallWatch() : m_lastTurn(threadCpuMs())
    {
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const double now = threadCpuMs();
            m_longest = std::max(m_longest, now - m_lastTurn);
            m_lastTurn = now;
        });
        m_ticker.start(5ms);
    }
    [[nodiscard]] double longestMs() const { return m_longest; }

private:
    QTimer m_ticker;
    double m_lastTurn;
    double m_longest = 0;
};

// A picture of the given side that compresses well, so that serving it is cheap and decoding it
// is not.
QByteArray largePng(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int band = 0; band < side; band += 250)
        painter.fillRect(band, 0, 125, side, QColor::fromHsv(band * 360 / side, 160, 220));
    painter.end();
    return ImageTestServer::png(image);
}

void measureLargeImages()
{
    const QByteArray bytes = largePng(largeImageSide);
    ImageTestServer server;
    QStringList addresses;
    for (int i = 0; i < largeImageCount; ++i) {
        const QString path = QStringLiteral("/large-%1.png").arg(i);
        server.serve(path, bytes);
        addresses << server.address(path);
    }
    const double before = BenchSupport::residentMegabytes();
    ImageLoader loader;
    MarkdownView view(nullptr, &loader);
    view.resize(800, 600);
    view.showMarkdown(imagePost(addresses), MarkdownStyleSheet());
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    // Watched once the window is up: the first window of a process takes its time, pictures or not.
    StallWatch stalls;
    runUntil([&] { return allLoaded(loader, addresses); }, 300s);
    view.grab();
    runUntil([] { return false; }, 500ms);
    int widest = 0;
    for (const QString &address : std::as_const(addresses))
        widest = std::max(widest, loader.imageAtHand(address, view.width()).width());
    BenchSupport::report("hostile_images_rss_mb", BenchSupport::residentMegabytes(), "MB");
    BenchSupport::report("hostile_images_large_widest_decoded", widest, "px");
    BenchSupport::report("hostile_images_rss_before_mb", before, "MB");
    BenchSupport::report("hostile_images_large_longest_ui_turn_ms", stalls.longestMs(), "ms");
}

void measureManyHosts()
{
    std::vector<std::unique_ptr<ImageTestServer>> servers;
    QStringList addresses;
    for (int i = 0; i < hostCount; ++i) {
        // 127.0.0.2, 127.0.0.3, ...: every loopback address is a host of its own.
        auto server = std::make_unique<ImageTestServer>(QHostAddress(quint32(0x7F000002 + i)));
        if (!server->isListening())
            server = std::make_unique<ImageTestServer>();
        server->setAnswerDelay(20ms);
        addresses << server->address(QStringLiteral("/picture.png"));
        servers.push_back(std::move(server));
    }
    ImageTestServer::resetConnectionTally();
    ImageLoader loader;
    MarkdownView view(nullptr, &loader);
    view.resize(800, 600);
    QElapsedTimer timer;
    timer.start();
    view.showMarkdown(imagePost(addresses), MarkdownStyleSheet());
    view.show();
    const bool finished = runUntil([&] { return allLoaded(loader, addresses); }, 300s);
    BenchSupport::report("hostile_images_2000_hosts_max_connections",
                         ImageTestServer::mostOpenConnectionsOfAll(), "connections");
    BenchSupport::report("hostile_images_2000_hosts_load_s",
                         finished ? double(timer.elapsed()) / 1000 : -1, "s");
}

// Keystrokes at the end of the post while its pictures stream in: how long each render takes, and
// how long a keystroke waits before it reaches the preview at all.
void measureKeystrokesAmongManyImages()
{
    ImageTestServer server;
    QStringList addresses;
    for (int i = 0; i < manyImageCount; ++i)
        addresses << server.address(QStringLiteral("/picture-%1.png").arg(i));
    QString post = imagePost(addresses) + QStringLiteral("Typing here: ");
    ImageLoader loader;
    int arrived = 0;
    QObject::connect(&loader, &ImageLoader::imageArrived, [&arrived] { ++arrived; });
    MarkdownView view(nullptr, &loader);
    view.resize(800, 600);
    view.showMarkdown(post, MarkdownStyleSheet());
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    StallWatch stalls;
    std::vector<double> renders;
    std::vector<double> renderCpu;
    std::vector<double> waits;
    QTimer typist;
    QElapsedTimer sinceKey;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        sinceKey.start();
        // Posted, so that it waits its turn behind whatever the loading put in the queue, as a key
        // press does.
        QMetaObject::invokeMethod(
            &view,
            [&] {
                waits.push_back(double(sinceKey.nsecsElapsed()) / 1e6);
                post += u'x';
                QElapsedTimer render;
                render.start();
                const double cpuBefore = threadCpuMs();
                view.showMarkdown(post, MarkdownStyleSheet());
                renderCpu.push_back(threadCpuMs() - cpuBefore);
                renders.push_back(double(render.nsecsElapsed()) / 1e6);
            },
            Qt::QueuedConnection);
    });
    typist.start(150ms);
    runUntil([&] { return int(renders.size()) >= keystrokeCount; }, 300s);
    typist.stop();
    BenchSupport::report("hostile_images_10000_keystroke_ms", BenchSupport::median(renders), "ms");
    BenchSupport::report("hostile_images_10000_keystroke_cpu_ms", BenchSupport::median(renderCpu),
                         "ms");
    BenchSupport::report("hostile_images_10000_keystroke_wait_max_ms",
                         waits.empty() ? -1 : *std::max_element(waits.begin(), waits.end()), "ms");
    BenchSupport::report("hostile_images_10000_longest_ui_turn_ms", stalls.longestMs(), "ms");
    BenchSupport::report("hostile_images_10000_loaded_while_typing", arrived, "images");
}

} // namespace

int main(int argc, char **argv)
{
    BenchSupport::useOffscreenPlatformUnlessSet();
    allowManyOpenFiles();
    QApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // Memory first, while nothing else has grown the heap.
    measureLargeImages();
    measureManyHosts();
    measureKeystrokesAmongManyImages();
    return 0;
}
