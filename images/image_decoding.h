#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>

class QByteArray;

// Reading and decoding the pictures of a preview. Everything here may take as long as a disk or a
// large picture takes, so it runs on worker threads only; failures are thrown as
// std::runtime_error.
namespace ImageDecoding {

// A source larger than this is no picture for a preview; it is refused instead of filling memory.
constexpr qint64 maxSourceBytes = 64 * 1024 * 1024;
// A local file that takes longer than this to read is given up.
constexpr std::chrono::milliseconds readTimeLimit{10000};

// A picture as decoded for showing, and the size it has at full scale.
struct Decoded {
    QImage picture;
    QSize naturalSize;
};

// `natural` scaled down to `maxWidth` wide, keeping its aspect; unchanged when it is no wider or
// `maxWidth` is 0.
[[nodiscard]] QSize fittedSize(QSize natural, int maxWidth);

// Decodes `bytes` at most `maxWidth` wide (0: at full scale). Large pictures are decoded at the
// smaller size directly where the format allows it.
[[nodiscard]] Decoded decode(const QByteArray &bytes, int maxWidth);

// Reads and decodes a picture that needs no network: `key` is a "data:" address, a "resource:"
// address (the application's resources) or a local file, a relative path taken relative to
// `baseDirectory`. Only regular files are opened, so a path naming a pipe, a device or a socket
// fails at once instead of blocking; a file larger than maxSourceBytes is refused.
[[nodiscard]] Decoded load(const QString &key, int maxWidth, const QString &baseDirectory);

} // namespace ImageDecoding
