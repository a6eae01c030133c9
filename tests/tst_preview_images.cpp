#include "image_test_server.h"
#include "images/image_loader.h"
#include "markdown/renderer.h"
#include "preview/preview_images.h"

#include <QAbstractTextDocumentLayout>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int textWidth = 300;

// Lets the event loop run for `duration`, for checks that something does not happen.
void runEventLoopFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// A document rendered and laid out as a preview's, without a window.
class Preview
{
public:
    explicit Preview(ImageLoader &loader) : renderer(&document), images(&document, &loader)
    {
        document.setTextWidth(textWidth);
    }

    // Renders `markdown` as its owner does after a keystroke (`typed`) or any other change.
    void show(const QString &markdown, bool typed = false)
    {
        if (typed)
            images.noteTypedChange();
        renderer.render(markdown, MarkdownStyleSheet());
        images.documentRendered();
        layOut();
    }

    void layOut() { document.documentLayout()->blockBoundingRect(document.lastBlock()); }

    // The width the layout gives the first image; 0 when there is none.
    qreal firstImageWidth()
    {
        layOut();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (block.text() == QString(QChar::ObjectReplacementCharacter))
                return block.layout()->lineAt(0).naturalTextWidth();
        }
        return 0;
    }

    QTextDocument document;
    MarkdownRenderer renderer;
    PreviewImages images;
};

QString image(const QString &address)
{
    return QStringLiteral("![](%1)").arg(address);
}

} // namespace

class TestPreviewImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // The placeholder takes the room until the picture arrives; a picture wider than the text
    // is fitted to the text's width.
    void arrivedPictureIsLaidOutAtItsSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::newRow("narrower than the text") << QStringLiteral("/picture.png") << 40;
        QTest::newRow("wider than the text") << QStringLiteral("/wide.png") << textWidth;
    }

    void arrivedPictureIsLaidOutAtItsSize()
    {
        QFETCH(QString, path);
        QFETCH(int, width);
        ImageTestServer server;
        ImageLoader loader;
        Preview preview(loader);
        preview.show(image(server.address(path)));
        QCOMPARE(preview.firstImageWidth(), ImageLoader::placeholder().width());
        QTRY_COMPARE(preview.firstImageWidth(), width);
    }

    // Arrivals coming one after another are laid out together, not one by one: servers that
    // answer all their requests at once send the pictures in one burst.
    void arrivalsAreLaidOutInBatches()
    {
        constexpr int servers = 6;
        constexpr int imagesEach = 4;
        std::vector<std::unique_ptr<ImageTestServer>> listening;
        QString markdown;
        for (int s = 0; s < servers; ++s) {
            listening.push_back(std::make_unique<ImageTestServer>());
            listening.back()->holdAnswersUntil(imagesEach);
            for (int i = 0; i < imagesEach; ++i)
                markdown +=
                    image(listening.back()->address(QStringLiteral("/picture-%1.png").arg(i))) +
                    QStringLiteral("\n\nwords\n\n");
        }
        ImageLoader loader;
        loader.setRequestLimits(imagesEach, servers * imagesEach);
        Preview preview(loader);
        QSignalSpy arrivals(&loader, &ImageLoader::imageArrived);
        preview.show(markdown);
        QSignalSpy layouts(preview.document.documentLayout(), &QAbstractTextDocumentLayout::update);
        QTRY_COMPARE(arrivals.size(), servers * imagesEach);
        QTRY_COMPARE(preview.firstImageWidth(), 40);
        QVERIFY2(layouts.size() <= servers, qPrintable(QString::number(layouts.size())));
    }

    // Typing an address char by char fetches nothing while the typing goes on, and then only the
    // address that stayed, if it did.
    void typedAddressIsFetchedOnlyAfterThePause_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("address kept") << true;
        QTest::newRow("address deleted before the pause ended") << false;
    }

    void typedAddressIsFetchedOnlyAfterThePause()
    {
        QFETCH(bool, kept);
        ImageTestServer server;
        ImageLoader loader;
        Preview preview(loader);
        preview.images.setTypingPause(800ms);
        const QString start = server.address(QStringLiteral("/"));
        const QString path = QStringLiteral("picture-typed.png");
        for (int typed = 1; typed <= path.size(); ++typed)
            preview.show(image(start + path.left(typed)), true);
        if (!kept)
            preview.show(QStringLiteral("words"), true);
        runEventLoopFor(100ms);
        QCOMPARE(server.totalRequests(), 0);
        if (kept) {
            QTRY_COMPARE(preview.firstImageWidth(), 40);
            QCOMPARE(server.requests(QStringLiteral("/picture-typed.png")), 1);
        } else {
            runEventLoopFor(1000ms);
        }
        QCOMPARE(server.totalRequests(), kept ? 1 : 0);
    }

    // A text that is opened or restored, and a typed address already loaded, show at once.
    void addressNotTypedIsFetchedAtOnce()
    {
        ImageTestServer server;
        ImageLoader loader;
        Preview preview(loader);
        preview.images.setTypingPause(10s);
        const QString address = server.address(QStringLiteral("/picture-opened.png"));
        preview.show(image(address));
        QTRY_COMPARE_WITH_TIMEOUT(preview.firstImageWidth(), 40, 3000);

        Preview typing(loader);
        typing.images.setTypingPause(10s);
        typing.show(image(address), true);
        QCOMPARE(typing.firstImageWidth(), 40);
        QCOMPARE(server.requests(QStringLiteral("/picture-opened.png")), 1);
    }

    // A render soon after the failure tries nothing; one after the pause tries again.
    void failedImageIsTriedAgainOnALaterRender_data()
    {
        QTest::addColumn<bool>("web");
        QTest::newRow("server comes back") << true;
        QTest::newRow("file appears") << false;
    }

    void failedImageIsTriedAgainOnALaterRender()
    {
        QFETCH(bool, web);
        ImageTestServer server;
        server.setDown(true);
        QTemporaryDir folder;
        const QString address = web ? server.address(QStringLiteral("/picture-later.png"))
                                    : folder.filePath(QStringLiteral("later.png"));
        ImageLoader loader;
        loader.setRetryDelays({400ms});
        Preview preview(loader);
        const QString markdown = image(address);
        preview.show(markdown);
        QTRY_VERIFY(loader.hasFailed(address));
        server.setDown(false);
        QVERIFY(
            ImageTestServer::servedPicture().save(folder.filePath(QStringLiteral("later.png"))));
        preview.show(markdown);
        QVERIFY(!loader.isPending(address));
        const auto renderedAndShown = [&] {
            preview.show(markdown);
            return preview.firstImageWidth() == 40;
        };
        QTRY_VERIFY(renderedAndShown());
        if (web)
            QCOMPARE(server.requests(QStringLiteral("/picture-later.png")), 2);
    }

    // Rendering without end tries a failing image once plus once per pause, and an image taken
    // out of the text not at all.
    void failingImageIsTriedOnlyAFewTimes_data()
    {
        QTest::addColumn<bool>("inText");
        QTest::addColumn<int>("tries");
        QTest::newRow("image stays in the text") << true << 4;
        QTest::newRow("image taken out of the text") << false << 1;
    }

    void failingImageIsTriedOnlyAFewTimes()
    {
        QFETCH(bool, inText);
        QFETCH(int, tries);
        ImageTestServer server;
        ImageLoader loader;
        loader.setRetryDelays({50ms, 100ms, 150ms});
        const QString address = server.address(QStringLiteral("/missing-always.png"));
        Preview preview(loader);
        preview.show(image(address));
        QTRY_VERIFY(loader.hasFailed(address));
        const QString markdown = inText ? image(address) : QStringLiteral("words");
        QTimer rendering;
        connect(&rendering, &QTimer::timeout, this, [&] { preview.show(markdown); });
        rendering.start(2ms);
        if (inText)
            QTRY_VERIFY(loader.hasFailed(address) && !loader.nextTry(address));
        runEventLoopFor(500ms);
        QCOMPARE(server.requests(QStringLiteral("/missing-always.png")), tries);
    }
};

QTEST_MAIN(TestPreviewImages)
#include "tst_preview_images.moc"
