#include "base/atomic_file.h"

#include <QSaveFile>

#include <cerrno>
#include <system_error>

namespace {

// `errorNumber` is errno as the failing step left it (0 when the step did not set it).
QString reasonFor(int errorNumber, const QSaveFile &file)
{
    switch (errorNumber) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("磁盘空间不足");
    case EFBIG:
        return QStringLiteral("文件过大");
    default:
        break;
    }
    // A short write leaves the device without an error of its own; errno still names the cause.
    if (file.error() == QFileDevice::NoError && errorNumber != 0)
        return QString::fromStdString(std::generic_category().message(errorNumber));
    return file.errorString();
}

} // namespace

std::optional<QString> AtomicFile::replace(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Unbuffered, so that every byte the disk refuses shows in what write() answers: a buffered
    // device fails only in commit(), which then still renames the short file into place.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return reasonFor(errno, file);
    errno = 0;
    // On failure the unfinished file goes with `file`, uncommitted.
    if (file.write(bytes) != bytes.size())
        return reasonFor(errno, file);
    errno = 0;
    if (!file.commit())
        return reasonFor(errno, file);
    return std::nullopt;
}
