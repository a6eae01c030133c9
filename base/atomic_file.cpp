#include "base/atomic_file.h"

#include "base/file_failure.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// `errorNumber` is errno as the failing step left it (0 when the step did not set it).
QString reasonFor(int errorNumber, const QSaveFile &file)
{
    // Qt fails a few steps on its own, without errno; then its description is all there is.
    return errorNumber != 0 ? FileFailure::reason(errorNumber) : file.errorString();
}

// Why the file at `path`, which `existing` describes, may not be replaced; 0 when it may. Checked
// here rather than left to QSaveFile, whose own refusals carry no errno.
int refusalOf(const QByteArray &path, const struct stat &existing)
{
    if (S_ISDIR(existing.st_mode))
        return EISDIR;
    // Replacing goes round the file's own permissions by renaming; a file the process could not
    // write into is kept as its owner made it.
    return ::access(path.constData(), W_OK) == 0 ? 0 : errno;
}

// The new file takes the old one's owner where the process may give it away (root may), else at
// least its group where the process belongs to it; then its mode, set after the owner, whose change
// clears the set-ID bits. A set-ID bit stays only with the owner or group it was set for.
void takeOwnerAndMode(const QSaveFile &file, const struct stat &existing)
{
    const int handle = file.handle();
    const bool ownerKept = ::fchown(handle, existing.st_uid, existing.st_gid) == 0;
    const bool groupKept = ownerKept || ::fchown(handle, uid_t(-1), existing.st_gid) == 0;
    mode_t mode = existing.st_mode & 07777;
    if (!ownerKept)
        mode &= ~mode_t(S_ISUID);
    if (!groupKept)
        mode &= ~mode_t(S_ISGID);
    ::fchmod(handle, mode);
}

} // namespace

std::optional<QString> AtomicFile::replace(const QString &path, const QByteArray &bytes)
{
    const QByteArray encodedPath = QFile::encodeName(path);
    struct stat existing;
    const bool exists = ::stat(encodedPath.constData(), &existing) == 0;
    if (exists) {
        if (const int refusal = refusalOf(encodedPath, existing))
            return FileFailure::reason(refusal);
    }
    QSaveFile file(path);
    // Unbuffered, so that every byte the disk refuses shows in what write() answers: a buffered
    // device fails only in commit(), which then still renames the short file into place.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return reasonFor(errno, file);
    if (exists)
        takeOwnerAndMode(file, existing);
    errno = 0;
    // On failure the unfinished file goes with `file`, uncommitted.
    if (file.write(bytes) != bytes.size())
        return reasonFor(errno, file);
    errno = 0;
    if (!file.commit())
        return reasonFor(errno, file);
    return std::nullopt;
}
