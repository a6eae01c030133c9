/*
 * Turns the address or raw bytes of a picture into an image ready to draw, paired with its
 * full-scale size. `load` chooses a reader by scheme; the reader returns the whole source as
 * bytes, which `decode` turns into pixels. Only a data address whose type is not an image skips
 * that step. No state is kept between calls, and a source that is refused or cannot be read leaves
 * through `fail` as an exception, not as a null image.
 */
#include "images/image_decoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// `readBounded` checks its limits after each chunk, so what it holds passes the size limit by at
// most 1 MiB before it gives up.
constexpr qint64 readChunkBytes = 1024 * 1024;

[[noreturn]] void fail(const char *why)
{
    throw std::runtime_error(why);
}

// `scheme` is passed with its colon, so a relative file named "data.png" is not taken for a
// "data:" address.
bool hasScheme(const QString &address, QLatin1StringView scheme)
{
    return address.startsWith(scheme, Qt::CaseInsensitive);
}

// The picture of a data address whose type is not an image: nothing at all.
ImageDecoding::Decoded nothing()
{
    // A valid transparent pixel and not a null image, so the caller sees a load that succeeded
    // with nothing to show.
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return {image, image.size()};
}

// The formats the raster paint engine draws without converting.
QImage readyToPaint(const QImage &image)
{
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// Reads what is left of `file`, within the size and time limits.
QByteArray readBounded(QFile &file)
{
    const QDeadlineTimer deadline(ImageDecoding::readTimeLimit);
    QByteArray bytes;
    while (true) {
        const QByteArray chunk = file.read(readChunkBytes);
        // An empty chunk comes at the end of the file and also on a read error; the error check
        // after the loop tells the two apart.
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        // Counted while reading, because a file can grow after its size was checked, or report
        // size 0 and still have content.
        if (bytes.size() > ImageDecoding::maxSourceBytes)
            fail("file too large");
        if (deadline.hasExpired())
            fail("file too slow to read");
    }
    if (file.error() != QFileDevice::NoError)
        fail("file not readable");
    return bytes;
}

// Opens `path` only if it is a regular file. The path is looked at before opening, so that a
// device is never opened, and the opened file again, in case the path changed in between; the
// open does not wait for a writer should a pipe have taken the file's place.
void openRegularFile(QFile &file, const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat status = {};
    if (::stat(native.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        fail("not a regular file");
    const int descriptor = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        fail("file not readable");
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        fail("not a regular file");
    }
    // Once this succeeds `file` owns the descriptor and closes it; until then each failing path
    // has to close it by hand.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        fail("file not readable");
    }
#else
    if (!QFileInfo(path).isFile())
        fail("not a regular file");
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("file not readable");
#endif
    if (file.size() > ImageDecoding::maxSourceBytes)
        fail("file too large");
}

QByteArray readLocalFile(const QString &key, const QString &baseDirectory)
{
    // Outside a "file:" address the key is a plain path with percent escapes, so "my%20cat.png"
    // opens "my cat.png".
    const QString path = hasScheme(key, QLatin1StringView("file:"))
                             ? QUrl(key).toLocalFile()
                             : QUrl::fromPercentEncoding(key.toUtf8());
    QFile file;
    openRegularFile(file, QDir(baseDirectory).absoluteFilePath(path));
    return readBounded(file);
}

QByteArray readResource(const QString &key)
{
    QString path = QUrl(key).path();
    // "resource:/icons/a.png" and "resource:icons/a.png" both end up as ":/icons/a.png".
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    QFile file(QStringLiteral(":/") + path);
    if (!file.open(QIODevice::ReadOnly))
        fail("no such resource");
    return readBounded(file);
}

// "data:[<type>][;base64],<payload>": an image type gives its picture, any other type nothing.
ImageDecoding::Decoded dataPicture(const QString &key, int maxWidth)
{
    const qsizetype comma = key.indexOf(u',');
    if (comma < 0)
        fail("data address without a comma");
    // The 5 skips "data:". In "data:image/png;base64,AAAA" the comma is at 21, so `meta` is the 16
    // characters "image/png;base64" and `type` becomes "image/png". With no type given, `type` is
    // empty and the result is `nothing()`.
    const QString meta = key.mid(5, comma - 5);
    const QString type = meta.section(u';', 0, 0).trimmed();
    if (!type.startsWith(QLatin1StringView("image/"), Qt::CaseInsensitive))
        return nothing();
    const QString payload = key.mid(comma + 1);
    const QByteArray bytes = meta.endsWith(QLatin1StringView(";base64"), Qt::CaseInsensitive)
                                 ? QByteArray::fromBase64(payload.toLatin1())
                                 : QByteArray::fromPercentEncoding(payload.toUtf8());
    if (bytes.size() > ImageDecoding::maxSourceBytes)
        fail("data address too large");
    return ImageDecoding::decode(bytes, maxWidth);
}

} // namespace

namespace ImageDecoding {

QSize fittedSize(QSize natural, int maxWidth)
{
    if (maxWidth <= 0 || natural.width() <= maxWidth || natural.isEmpty())
        return natural;
    // Adding half the width before dividing rounds to nearest: 300 by 250 at 200 wide gives (50000
    // + 150) / 300 = 167. The product is formed in 64 bits so that it cannot overflow an int, and
    // a very flat picture, such as 5000 by 2 at 100 wide, keeps a height of 1 instead of 0.
    const qint64 height =
        (qint64(natural.height()) * maxWidth + natural.width() / 2) / natural.width();
    return {maxWidth, int(std::max<qint64>(1, height))};
}

Decoded decode(const QByteArray &bytes, int maxWidth)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked for before the pixels are read, since a scaled size only takes effect when set before
    // `read`.
    QSize natural = reader.size();
    if (natural.isValid())
        reader.setScaledSize(fittedSize(natural, maxWidth));
    QImage picture = reader.read();
    if (picture.isNull())
        fail("not a picture");
    // The format could not tell its size in advance, so the picture was read at full scale: its
    // own size is the natural one, and it is shrunk here.
    if (!natural.isValid()) {
        natural = picture.size();
        if (fittedSize(natural, maxWidth) != natural)
            picture = picture.scaled(fittedSize(natural, maxWidth), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    }
    return {readyToPaint(picture), natural};
}

Decoded load(const QString &key, int maxWidth, const QString &baseDirectory)
{
    if (hasScheme(key, QLatin1StringView("data:")))
        return dataPicture(key, maxWidth);
    if (hasScheme(key, QLatin1StringView("resource:")))
        return decode(readResource(key), maxWidth);
    return decode(readLocalFile(key, baseDirectory), maxWidth);
}

} // namespace ImageDecoding
