#include "platform/image_loader.h"
#include "platform/markdown_view.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

QImage picture(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray okResponse(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// An HTTP server on 127.0.0.1 that answers by path: "/picture*" with a 40x30 PNG, "/wide*" with a
// 2000x100 one, "/slow*" with the picture after a while, "/garbage*" with bytes that are no image,
// "/missing*" with 404, and "/silent*" never. It counts the requests for each path.
class ImageServer : public QObject
{
public:
    ImageServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
    }

    [[nodiscard]] QString address(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    [[nodiscard]] int requests(const QString &path) const { return m_requests.value(path); }

    static QImage servedPicture() { return picture(40, 30, Qt::red); }

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray request = socket->readAll();
        if (!request.startsWith("GET "))
            return;
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        ++m_requests[path];
        if (path.startsWith(QStringLiteral("/silent")))
            return;
        if (path.startsWith(QStringLiteral("/slow"))) {
            QTimer::singleShot(800ms, socket,
                               [socket] { send(socket, okResponse(png(servedPicture()))); });
            return;
        }
        if (path.startsWith(QStringLiteral("/picture")))
            send(socket, okResponse(png(servedPicture())));
        else if (path.startsWith(QStringLiteral("/wide")))
            send(socket, okResponse(png(picture(2000, 100, Qt::blue))));
        else if (path.startsWith(QStringLiteral("/garbage")))
            send(socket, okResponse(QByteArray(5000, '\x5a')));
        else
            send(socket,
                 "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }

    static void send(QTcpSocket *socket, const QByteArray &response)
    {
        socket->write(response);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, int> m_requests;
};

bool samePicture(const QImage &a, const QImage &b)
{
    return a.size() == b.size() &&
           a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// Waits for the end of the fetch of `address`; true when it ended.
bool waitForArrival(ImageLoader &loader, const QString &address)
{
    QSignalSpy arrived(&loader, &ImageLoader::imageArrived);
    return !loader.isPending(address) || arrived.wait(5000);
}

} // namespace

class TestImageLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void webImageIsFetchedOnceAndKept()
    {
        ImageServer server;
        ImageLoader loader;
        const QString address = server.address(QStringLiteral("/picture-once.png"));
        QVERIFY(samePicture(loader.image(address), ImageLoader::placeholder()));
        QVERIFY(loader.isPending(address));
        QVERIFY(waitForArrival(loader, address));
        QVERIFY(samePicture(loader.image(address), ImageServer::servedPicture()));
        QVERIFY(samePicture(loader.image(address + QStringLiteral("#100x100")),
                            ImageServer::servedPicture()));
        QCOMPARE(server.requests(QStringLiteral("/picture-once.png")), 1);
    }

    void requestsInFlightAreNotRepeated()
    {
        ImageServer server;
        ImageLoader loader;
        const QString address = server.address(QStringLiteral("/slow-repeat.png"));
        for (int i = 0; i < 5; ++i)
            (void)loader.image(address);
        QVERIFY(waitForArrival(loader, address));
        QCOMPARE(server.requests(QStringLiteral("/slow-repeat.png")), 1);
    }

    void failedImageShowsThePlaceholder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("server never answers") << QStringLiteral("/silent.png");
        QTest::newRow("answer is no image") << QStringLiteral("/garbage.png");
        QTest::newRow("not found") << QStringLiteral("/missing.png");
    }

    void failedImageShowsThePlaceholder()
    {
        QFETCH(QString, path);
        ImageServer server;
        ImageLoader loader;
        loader.setTransferTimeout(300ms);
        const QString address = server.address(path);
        (void)loader.image(address);
        QVERIFY(waitForArrival(loader, address));
        QVERIFY(samePicture(loader.image(address), ImageLoader::placeholder()));
        QVERIFY(!loader.isPending(address));
        QCOMPARE(server.requests(path), 1);
    }

    // While a slow answer is on its way, the event loop keeps running.
    void slowServerLeavesTheLoopResponsive()
    {
        ImageServer server;
        ImageLoader loader;
        const QString address = server.address(QStringLiteral("/slow-responsive.png"));
        (void)loader.image(address);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(10ms);
        QTRY_VERIFY(ticks >= 5);
        QVERIFY(loader.isPending(address));
        QVERIFY(waitForArrival(loader, address));
        QVERIFY(samePicture(loader.image(address), ImageServer::servedPicture()));
    }

    void dataAddressIsDecodedInPlace_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QImage>("expected");
        const QImage dot = picture(3, 2, Qt::green);
        QTest::newRow("base64 image")
            << QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png(dot).toBase64())
            << dot;
        QTest::newRow("percent-encoded image")
            << QStringLiteral("data:image/png,") + QString::fromLatin1(png(dot).toPercentEncoding())
            << dot;
        QImage nothing(1, 1, QImage::Format_ARGB32_Premultiplied);
        nothing.fill(Qt::transparent);
        QTest::newRow("text type shows nothing")
            << QStringLiteral("data:text/plain,hello") << nothing;
        QTest::newRow("broken image data")
            << QStringLiteral("data:image/png;base64,AAAA") << ImageLoader::placeholder();
        QTest::newRow("no comma") << QStringLiteral("data:image/png") << ImageLoader::placeholder();
    }

    void dataAddressIsDecodedInPlace()
    {
        QFETCH(QString, address);
        QFETCH(QImage, expected);
        ImageLoader loader;
        QVERIFY(samePicture(loader.image(address), expected));
        QVERIFY(!loader.isPending(address));
    }

    void resourceAddressReadsTheApplicationsResources()
    {
        ImageLoader loader;
        const QImage fromQt(
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        QVERIFY(!fromQt.isNull());
        QVERIFY(samePicture(loader.image(QStringLiteral(
                                "resource:qt-project.org/styles/commonstyle/images/file-16.png")),
                            fromQt));
        QVERIFY(samePicture(loader.image(QStringLiteral("resource:no/such.png")),
                            ImageLoader::placeholder()));
    }

    void otherAddressIsALocalFile()
    {
        QTemporaryDir folder;
        const QImage stored = picture(5, 4, Qt::yellow);
        QVERIFY(stored.save(folder.filePath(QStringLiteral("pic.png"))));
        ImageLoader loader;
        QVERIFY(samePicture(loader.image(folder.filePath(QStringLiteral("pic.png"))), stored));
        QVERIFY(samePicture(
            loader.image(
                QUrl::fromLocalFile(folder.filePath(QStringLiteral("pic.png"))).toString()),
            stored));
        QVERIFY(samePicture(loader.image(QStringLiteral("/no/such/picture.png")),
                            ImageLoader::placeholder()));

        const QString previous = QDir::currentPath();
        QDir::setCurrent(folder.path());
        const QImage relative = loader.image(QStringLiteral("pic.png#frag"));
        QDir::setCurrent(previous);
        QVERIFY(samePicture(relative, stored));
    }

    // A view shows the placeholder first and the picture when it arrives; a second view and a
    // rewrite of the text fetch nothing again.
    void viewShowsTheImageWhenItArrives()
    {
        ImageServer server;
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
        QTRY_VERIFY(view.document()->documentLayout()->blockBoundingRect(block).height() >= 30);

        MarkdownView second(nullptr, &loader);
        second.showMarkdown(markdown, MarkdownStyleSheet());
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        view.showMarkdown(QStringLiteral("new words\n\n") + markdown, MarkdownStyleSheet());
        view.repaint();
        QCOMPARE(server.requests(QStringLiteral("/picture-view.png")), 1);
        QVERIFY(!loader.isPending(address));
    }

    void wideImageIsShownAtTheTextsWidth()
    {
        ImageServer server;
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
        QVERIFY(view.document()->documentLayout()->blockBoundingRect(block).height() < 100);
        QVERIFY(view.document()->size().width() <= view.viewport()->width());
    }
};

QTEST_MAIN(TestImageLoader)
#include "tst_image_loader.moc"
