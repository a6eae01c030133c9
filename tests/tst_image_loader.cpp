/*
 * Drives an ImageLoader against a local ImageTestServer, data addresses, application resources and
 * files on disk. The usual path is to ask with image(), which answers at once with the
 * placeholder, to let the event loop run until imageArrived, and then to ask again for the result.
 * The server's count of requests per path tells a kept picture from one that was fetched again.
 * The later tests put a MarkdownView in front of the loader and check the layout of the image's
 * block instead. Nothing arrives unless the event loop runs, so a test either waits or checks on
 * purpose what holds before it does.
 */
#include "image_test_server.h"
#include "images/image_decoding.h"
#include "images/image_loader.h"
#include "preview/markdown_view.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

QImage picture(int width, int height, QColor color)
{
    return ImageTestServer::picture(width, height, color);
}

QByteArray png(const QImage &image)
{
    return ImageTestServer::png(image);
}

// QImage's == treats two images of different formats as unequal, so both sides are brought to one
// format before their pixels are compared. Without that, a decoded PNG could differ from a painted
// picture that looks just the same.
bool samePicture(const QImage &a, const QImage &b)
{
    return a.size() == b.size() && a.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                                       b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Waits for the end of the load of `address`; true when it ended.
bool waitForArrival(ImageLoader &loader, const QString &address)
{
    // The spy is connected before the pending check, so a signal sent after the check is not
    // missed. The wait ends at the first imageArrived, whichever address it is for, so callers
    // have one load under way at a time.
    QSignalSpy arrived(&loader, &ImageLoader::imageArrived);
    return !loader.isPending(address) || arrived.wait(5000);
}

// The picture of `address` once its load has ended.
QImage loaded(ImageLoader &loader, const QString &address, int maxWidth = 0)
{
    (void)loader.image(address, maxWidth);
    // A load that has not ended after five seconds gives a null image of size 0x0, which no
    // expected picture with real dimensions equals, so the calling test fails.
    if (!waitForArrival(loader, address))
        return {};
    // The first call only started the load, so the picture has to be asked for again, with the
    // same width limit.
    return loader.image(address, maxWidth);
}

// Lets the event loop run for `duration`, for checks that something does not happen.
void runEventLoopFor(std::chrono::milliseconds duration)
{
    // The timer can fire only while exec() runs, so quit() cannot come before the loop has
    // started.
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table, and the slot of
// the same name runs once per row and reads its columns with QFETCH. Every test makes its own
// loader, and its own server where it needs one, so kept pictures and request counts do not carry
// over from one to the next.
class TestImageLoader : public QObject
{
    Q_OBJECT

private slots:
    // A proxy configured on the machine could otherwise be given the requests meant for the local
    // test server. This runs once, before the first test.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void webImageIsFetchedOnceAndKept()
    {
        ImageTestServer server;
        ImageLoader loader;
        const QString address = server.address(QStringLiteral("/picture-once.png"));
        // No event loop has run since the loader was made, so the placeholder is the only possible
        // answer here and the load must still count as pending.
        QVERIFY(samePicture(loader.image(address), ImageLoader::placeholder()));
        QVERIFY(loader.isPending(address));
        QVERIFY(waitForArrival(loader, address));
        QVERIFY(samePicture(loader.image(address), ImageTestServer::servedPicture()));
        // The part after # does not make a different image. The event loop does not run before
        // this answer, so the picture must come from what the loader already holds, and the count
        // below stays at 1.
        QVERIFY(samePicture(loader.image(address + QStringLiteral("#100x100")),
                            ImageTestServer::servedPicture()));
        QCOMPARE(server.requests(QStringLiteral("/picture-once.png")), 1);
    }

    void requestsInFlightAreNotRepeated()
    {
        ImageTestServer server;
        ImageLoader loader;
        const QString address = server.address(QStringLiteral("/slow-repeat.png"));
        // All five calls come before the event loop runs again, so the last four find the first
        // one's load still under way and have to join it.
        for (int i = 0; i < 5; ++i)
            (void)loader.image(address);
        QVERIFY(waitForArrival(loader, address));
        QCOMPARE(server.requests(QStringLiteral("/slow-repeat.png")), 1);
    }

    void failedImageShowsThePlaceholder_data()
    {
        QTest::addColumn<QString>("path");
        // The three rows fail at different stages: no answer until the transfer times out, an
        // answer that cannot be decoded, and an answer that reports an error.
        QTest::newRow("server never answers") << QStringLiteral("/silent.png");
        QTest::newRow("answer is no image") << QStringLiteral("/garbage.png");
        QTest::newRow("not found") << QStringLiteral("/missing.png");
    }

    void failedImageShowsThePlaceholder()
    {
        QFETCH(QString, path);
        ImageTestServer server;
        ImageLoader loader;
        // Far below the five seconds waitForArrival() allows, so the silent server's row ends by
        // the loader's own timeout. It is set before the first request so that it applies to it.
        loader.setTransferTimeout(300ms);
        const QString address = server.address(path);
        QVERIFY(samePicture(loaded(loader, address), ImageLoader::placeholder()));
        QVERIFY(!loader.isPending(address));
        // The placeholder alone does not tell a failed load from one still under way; this does.
        QVERIFY(loader.hasFailed(address));
        // A request given up early may reach the server after the failure.
        QTRY_COMPARE(server.requests(path), 1);
    }

    // While a slow answer is on its way, the event loop keeps running.
    void slowServerLeavesTheLoopResponsive()
    {
        ImageTestServer server;
        ImageLoader loader;
        const QString address = server.address(QStringLiteral("/slow-responsive.png"));
        (void)loader.image(address);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(10ms);
        // Five ticks take at least 50 ms. If asking or waiting for the answer blocked the thread,
        // the ticker could not fire, and if the answer had already come, the pending check below
        // would fail.
        QTRY_VERIFY(ticks >= 5);
        QVERIFY(loader.isPending(address));
        QVERIFY(waitForArrival(loader, address));
        QVERIFY(samePicture(loader.image(address), ImageTestServer::servedPicture()));
    }

    // Decoding happens away from the UI thread too: the first answer is the placeholder.
    void dataAddressIsDecoded_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QImage>("expected");
        // Small and not square, so an exchange of width and height would show up in the
        // comparison. PNG is lossless, so the decoded pixels must equal these exactly.
        const QImage dot = picture(3, 2, Qt::green);
        QTest::newRow("base64 image")
            << QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png(dot).toBase64())
            << dot;
        QTest::newRow("percent-encoded image")
            << QStringLiteral("data:image/png,") + QString::fromLatin1(png(dot).toPercentEncoding())
            << dot;
        // A data address of a type that is no image is expected to succeed with one transparent
        // pixel, which is a different outcome from the placeholder of a failure.
        QImage nothing(1, 1, QImage::Format_ARGB32_Premultiplied);
        nothing.fill(Qt::transparent);
        QTest::newRow("text type shows nothing")
            << QStringLiteral("data:text/plain,hello") << nothing;
        // The base64 itself is well formed, but four characters give only three bytes, fewer than
        // the eight of a PNG signature.
        QTest::newRow("broken image data")
            << QStringLiteral("data:image/png;base64,AAAA") << ImageLoader::placeholder();
        // The comma separates the type from the data, so without it there is nothing to decode.
        QTest::newRow("no comma") << QStringLiteral("data:image/png") << ImageLoader::placeholder();
    }

    void dataAddressIsDecoded()
    {
        QFETCH(QString, address);
        QFETCH(QImage, expected);
        ImageLoader loader;
        QVERIFY(samePicture(loader.image(address), ImageLoader::placeholder()));
        QVERIFY(samePicture(loaded(loader, address), expected));
        QVERIFY(!loader.isPending(address));
    }

    void resourceAddressReadsTheApplicationsResources()
    {
        ImageLoader loader;
        // This picture is built into Qt's own resources, so the test needs no resource file. The
        // loader's "resource:" address names the same path that Qt writes after ":/".
        const QImage fromQt(
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        // Checked first, so that the comparison below has a real picture to compare with.
        QVERIFY(!fromQt.isNull());
        QVERIFY(samePicture(loaded(loader, QStringLiteral("resource:qt-project.org/styles/"
                                                          "commonstyle/images/file-16.png")),
                            fromQt));
        QVERIFY(samePicture(loaded(loader, QStringLiteral("resource:no/such.png")),
                            ImageLoader::placeholder()));
    }

    // A relative path is taken relative to the working directory at the time of asking.
    void otherAddressIsALocalFile()
    {
        QTemporaryDir folder;
        const QImage stored = picture(5, 4, Qt::yellow);
        QVERIFY(stored.save(folder.filePath(QStringLiteral("pic.png"))));
        ImageLoader loader;
        QVERIFY(samePicture(loaded(loader, folder.filePath(QStringLiteral("pic.png"))), stored));
        // The same file as a file: URL must give the same picture as its plain path.
        QVERIFY(samePicture(
            loaded(loader,
                   QUrl::fromLocalFile(folder.filePath(QStringLiteral("pic.png"))).toString()),
            stored));
        QVERIFY(samePicture(loaded(loader, QStringLiteral("/no/such/picture.png")),
                            ImageLoader::placeholder()));

        // The folder is current only during the call to image(), and the old one is back before
        // the event loop runs. The load can find the file only if the path was made absolute when
        // it was asked for.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(folder.path());
        (void)loader.image(QStringLiteral("pic.png#frag"));
        QDir::setCurrent(previous);
        // This ask comes from the old directory, where the relative path leads elsewhere, and
        // still expects the picture of the first ask. The fragment must not be taken as part of
        // the file name.
        QVERIFY(samePicture(loaded(loader, QStringLiteral("pic.png#frag")), stored));
    }

    // Opening a pipe waits for a writer and reading a device may never end: only regular files
    // are read, and asking never waits for the disk.
    void pathThatIsNoRegularFileShowsThePlaceholder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << QStringLiteral("pipe");
        QTest::newRow("socket") << QStringLiteral("socket");
        QTest::newRow("device") << QStringLiteral("device");
        QTest::newRow("folder") << QStringLiteral("folder");
    }

    void pathThatIsNoRegularFileShowsThePlaceholder()
    {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        // Declared after the folder and so destroyed before it: the socket is closed before its
        // directory is deleted.
        QLocalServer socketServer;
        QString path;
        if (kind == QStringLiteral("pipe")) {
            path = folder.filePath(QStringLiteral("pipe.png"));
            // Nothing ever opens the pipe for writing, so an ordinary blocking open for reading
            // would never return.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QStringLiteral("socket")) {
            path = folder.filePath(QStringLiteral("socket.png"));
            socketServer.setSocketOptions(QLocalServer::UserAccessOption);
            QVERIFY(socketServer.listen(path));
        } else if (kind == QStringLiteral("device")) {
            // Reading this device yields bytes without end, so a loader that read it to the end
            // would never finish.
            path = QStringLiteral("/dev/zero");
        } else {
            path = folder.path();
        }
        ImageLoader loader;
        // Only the call to image() is timed. The limit of one second is generous; it tells an
        // immediate answer from one that waits for the file.
        QElapsedTimer asking;
        asking.start();
        QVERIFY(samePicture(loader.image(path), ImageLoader::placeholder()));
        QVERIFY(asking.elapsed() < 1000);
        // The refusal has to be announced like any other end of a load, or whoever waits for the
        // image would wait on.
        QVERIFY(waitForArrival(loader, path));
        QVERIFY(samePicture(loader.image(path), ImageLoader::placeholder()));
        QVERIFY(loader.hasFailed(path));
    }

    // As the image of a draft: the window comes up and its event loop keeps running.
    void viewWithAPipeImageComesUp()
    {
        QTemporaryDir folder;
        const QString pipe = folder.filePath(QStringLiteral("pipe.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        ImageLoader loader;
        MarkdownView view(nullptr, &loader);
        view.resize(400, 300);
        // The image names its address through the reference z, whose definition in the last line
        // holds the path of the pipe.
        view.showMarkdown(QStringLiteral("before\n\n![a][z]\n\nafter\n\n[z]: %1").arg(pipe),
                          MarkdownStyleSheet());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The failure can be noted only if the event loop goes on running behind the open window.
        QTRY_VERIFY(loader.hasFailed(pipe));
        QCOMPARE(view.document()->toPlainText().trimmed().left(6), QStringLiteral("before"));
    }

    void fileLargerThanTheLimitIsRefused_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("shown");
        // The limit is inclusive: a file of exactly maxSourceBytes is decoded, and one more byte
        // makes it refused.
        QTest::newRow("at the limit") << ImageDecoding::maxSourceBytes << true;
        QTest::newRow("one byte over") << ImageDecoding::maxSourceBytes + 1 << false;
    }

    // A picture followed by padding: the padding is ignored by the decoder, so only the size
    // decides.
    void fileLargerThanTheLimitIsRefused()
    {
        QFETCH(qint64, size);
        QFETCH(bool, shown);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("padded.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(ImageTestServer::servedPicture()));
        // Resizing makes the file longer behind the PNG data already written, so no padding of
        // that size has to be built in memory.
        QVERIFY(file.resize(size));
        file.close();
        ImageLoader loader;
        // One comparison serves both rows: the picture must match at the limit and must not match
        // one byte above it.
        QCOMPARE(samePicture(loaded(loader, path), ImageTestServer::servedPicture()), shown);
    }

    // Requests wait for a place: a few per server, a small number in all. Answers take a while,
    // so that the requests under way overlap, and servers keep connections open after answering.
    void concurrentRequestsAreLimited_data()
    {
        QTest::addColumn<int>("servers");
        QTest::addColumn<int>("imagesEach");
        QTest::addColumn<int>("allowedOpen");
        // The first row tests the total, 40 servers with one image each against 16 connections;
        // the second tests a single server, 30 images against 4.
        QTest::newRow("many servers, at most 16 connections in all") << 40 << 1 << 16;
        QTest::newRow("one server, at most 4 connections to it") << 1 << 30 << 4;
    }

    void concurrentRequestsAreLimited()
    {
        QFETCH(int, servers);
        QFETCH(int, imagesEach);
        QFETCH(int, allowedOpen);
        // Held by pointer so that the servers stay where they are while the vector grows. The
        // loader is declared later and therefore goes first, while its servers still exist.
        std::vector<std::unique_ptr<ImageTestServer>> listening;
        ImageLoader loader;
        QStringList addresses;
        for (int s = 0; s < servers; ++s) {
            listening.push_back(std::make_unique<ImageTestServer>());
            listening.back()->setAnswerDelay(100ms);
            for (int i = 0; i < imagesEach; ++i)
                addresses << listening.back()->address(QStringLiteral("/picture-%1.png").arg(i));
        }
        // The tally is shared by all servers, those of earlier tests included, so it has to be
        // reset before the first request, or an old peak would count here.
        ImageTestServer::resetConnectionTally();
        for (const QString &address : std::as_const(addresses))
            loader.request(address);
        // With 30 images, four at a time and 100 ms each, one server needs at least eight rounds,
        // or 0.8 seconds, so 20 seconds leave ample room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::none_of(addresses.cbegin(), addresses.cend(),
                         [&loader](const QString &address) { return loader.isPending(address); }),
            20000);
        // A load that failed is no longer pending either, so each image is checked to be ready.
        for (const QString &address : std::as_const(addresses))
            QVERIFY(loader.isReady(address));
        int mostPerServer = 0;
        for (const auto &server : listening)
            mostPerServer = std::max(mostPerServer, server->mostOpenConnections());
        const int mostOpenAtOnce = ImageTestServer::mostOpenConnectionsOfAll();
        // Both the peak over all servers and the highest peak of a single one must stay within the
        // row's limit.
        QVERIFY2(std::max(mostOpenAtOnce, mostPerServer) <= allowedOpen,
                 qPrintable(QStringLiteral("%1 open at once").arg(mostOpenAtOnce)));
    }

    // Pictures beyond the memory limit are dropped, the least recently used first, and loaded
    // again when asked for.
    void memoryLimitDropsPicturesAndLoadsThemAgain()
    {
        ImageTestServer server;
        ImageLoader loader;
        const qint64 onePicture = ImageTestServer::widePicture().sizeInBytes();
        // Room for two and a half pictures: two fit, and the third would bring the total to three,
        // so the first has to go.
        loader.setMemoryLimit(onePicture * 5 / 2);
        QStringList addresses;
        for (int i = 0; i < 3; ++i) {
            addresses << server.address(QStringLiteral("/wide-%1.png").arg(i));
            // Loading one after another fixes the order of use as 0, 1, 2. The paths differ so
            // that the loader keeps three entries for the same picture.
            QVERIFY(samePicture(loaded(loader, addresses.last()), ImageTestServer::widePicture()));
        }
        QVERIFY(loader.memoryUsed() <= onePicture * 5 / 2);
        QVERIFY(!loader.isReady(addresses[0]));
        QVERIFY(loader.isReady(addresses[1]));
        QVERIFY(loader.isReady(addresses[2]));
        // The size stays known after the pixels are dropped.
        QCOMPARE(loader.naturalSize(addresses[0]), QSize(2000, 100));

        // Loading picture 0 again exceeds the limit once more, and now picture 1 is the least
        // recently used. Picture 0 is therefore requested twice, picture 2 once, and picture 1 is
        // no longer ready.
        QVERIFY(samePicture(loaded(loader, addresses[0]), ImageTestServer::widePicture()));
        QCOMPARE(server.requests(QStringLiteral("/wide-0.png")), 2);
        QCOMPARE(server.requests(QStringLiteral("/wide-2.png")), 1);
        QVERIFY(!loader.isReady(addresses[1]));
    }

    // A picture is decoded at the width it is shown at; one that is narrower stays as it is.
    void pictureIsDecodedAtTheWidthAskedFor_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<QSize>("decoded");
        // The wide picture is 2000 x 100, so a width of 100 divides both sides by 20 and gives a
        // height of 5. The 40 x 30 picture is below the limit and is not enlarged, and a width of
        // 0 sets no limit.
        QTest::newRow("wider than asked") << QStringLiteral("/wide.png") << 100 << QSize(100, 5);
        QTest::newRow("narrower than asked")
            << QStringLiteral("/picture.png") << 100 << QSize(40, 30);
        QTest::newRow("at full scale") << QStringLiteral("/wide.png") << 0 << QSize(2000, 100);
    }

    void pictureIsDecodedAtTheWidthAskedFor()
    {
        QFETCH(QString, path);
        QFETCH(int, maxWidth);
        QFETCH(QSize, decoded);
        ImageTestServer server;
        ImageLoader loader;
        const QString address = server.address(path);
        const QImage shown = loaded(loader, address, maxWidth);
        QCOMPARE(shown.size(), decoded);
        // At four bytes a pixel the 100 x 5 picture takes 2,000 bytes and the full 2000 x 100 one
        // takes 800,000, so a full-scale copy kept beside the small one would exceed the
        // allowance.
        QVERIFY(loader.memoryUsed() < shown.sizeInBytes() + 20000);
        // Another width decodes the kept answer again instead of fetching it again.
        QCOMPARE(loaded(loader, address, 7).width(), 7);
        QCOMPARE(server.requests(path), 1);
    }

    // However often it is asked for, a failing image is tried once plus once per pause.
    void failingImageIsTriedOnlyAFewTimes()
    {
        ImageTestServer server;
        ImageLoader loader;
        // Three pauses allow three further tries after the first, hence the four requests expected
        // at the end.
        loader.setRetryDelays({50ms, 100ms, 150ms});
        const QString address = server.address(QStringLiteral("/missing-always.png"));
        QTimer asking;
        connect(&asking, &QTimer::timeout, this, [&] { (void)loader.image(address); });
        // The pauses add up to 300 ms, so an ask every 2 ms comes many times within each of them
        // and must not start a request of its own.
        asking.start(2ms);
        // An image counts as failed between two tries as well; only when no next try is planned
        // are the tries used up.
        QTRY_VERIFY(loader.hasFailed(address) && !loader.nextTry(address));
        // The asking timer goes on during this time, which is longer than the longest pause of 150
        // ms, so a fifth try would show in the count.
        runEventLoopFor(500ms);
        QCOMPARE(server.requests(QStringLiteral("/missing-always.png")), 4);
    }

    // A view shows the placeholder first and the picture when it arrives; a second view and a
    // rewrite of the text fetch nothing again.
    void viewShowsTheImageWhenItArrives()
    {
        ImageTestServer server;
        ImageLoader loader;
        const QString address = server.address(QStringLiteral("/picture-view.png"));
        const QString markdown = QStringLiteral("![alt](%1)").arg(address);
        MarkdownView view(nullptr, &loader);
        view.resize(400, 300);
        view.showMarkdown(markdown, MarkdownStyleSheet());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QTextBlock block = view.document()->findBlockByNumber(1);
        QVERIFY(waitForArrival(loader, address));
        // The block must grow to the height of the 40 x 30 picture. This is polled because the
        // view may lay the text out again some time after the signal.
        QTRY_VERIFY(view.document()->documentLayout()->blockBoundingRect(block).height() >= 30);

        // The second view shares the loader, so it must find the picture there without a request.
        MarkdownView second(nullptr, &loader);
        second.showMarkdown(markdown, MarkdownStyleSheet());
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        view.showMarkdown(QStringLiteral("new words\n\n") + markdown, MarkdownStyleSheet());
        // repaint() paints at once, so whatever painting the rewritten text asks for has been
        // asked before the checks below.
        view.repaint();
        QCOMPARE(server.requests(QStringLiteral("/picture-view.png")), 1);
        // Catches a request that has been started but has not reached the server's count yet.
        QVERIFY(!loader.isPending(address));
    }

    // The picture is decoded at the text's width, not at full scale. A wider view lays it out
    // wider at once, and decodes it at the new width once the resizing has stopped.
    void wideImageIsShownAtTheTextsWidth()
    {
        ImageTestServer server;
        ImageLoader loader;
        const QString address = server.address(QStringLiteral("/wide.png"));
        MarkdownView view(nullptr, &loader);
        view.resize(300, 200);
        view.showMarkdown(QStringLiteral("![](%1)").arg(address), MarkdownStyleSheet());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(waitForArrival(loader, address));
        const QTextBlock block = view.document()->findBlockByNumber(1);
        QTRY_VERIFY(view.document()->documentLayout()->blockBoundingRect(block).height() > 5);
        // At full scale the picture would be 100 high. Scaled to a width of about 300 it is about
        // 15 high, which lies between the two bounds.
        QVERIFY(view.document()->documentLayout()->blockBoundingRect(block).height() < 100);
        QVERIFY(view.document()->size().width() <= view.viewport()->width());
        const int before = int(view.document()->textWidth());
        // Readiness is asked for one width, here the text's width in whole pixels, so a picture
        // decoded at another width does not count.
        QTRY_VERIFY(loader.isReady(address, before));
        QCOMPARE(loader.imageAtHand(address, before).width(), before);
        // A full-scale decode kept in memory would by itself exceed half the size of the wide
        // picture.
        QVERIFY(loader.memoryUsed() < ImageTestServer::widePicture().sizeInBytes() / 2);

        view.resize(500, 200);
        // Read straight after the resize, before any wait: the text width must already have
        // followed the view.
        const int after = int(view.document()->textWidth());
        QVERIFY(after > before);
        // The line already spans the new width here. The test waits for a picture decoded at that
        // width only afterwards.
        QCOMPARE(block.layout()->lineAt(0).naturalTextWidth(), after);
        QTRY_VERIFY(loader.isReady(address, after));
        QCOMPARE(loader.imageAtHand(address, after).width(), after);
    }
};

QTEST_MAIN(TestImageLoader)
#include "tst_image_loader.moc"
