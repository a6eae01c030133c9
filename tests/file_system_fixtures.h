#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A file system of its own, `bytes` large (a tmpfs), for tests of a full disk. Mounting needs
// privileges (root on Linux); where the test may not mount, isMounted() says so.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes) : m_bytes(bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted = m_dir.isValid() && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(),
                                               "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    [[nodiscard]] bool isMounted() const { return m_mounted; }
    [[nodiscard]] QString path() const { return m_dir.path(); }

    // Takes up every free byte with a file of its own; false when the disk did not fill up.
    bool fill()
    {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray chunk(4096, 'f');
        for (qint64 written = 0; written <= m_bytes; written += chunk.size()) {
            if (filler.write(chunk) < chunk.size())
                return true;
        }
        return false;
    }

    // Frees what fill() took.
    void makeRoom() { QFile::remove(fillerPath()); }

    // From now on every change is refused; false when the disk could not be made so.
    bool makeReadOnly()
    {
        return ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    [[nodiscard]] QString fillerPath() const { return m_dir.filePath(QStringLiteral("filler")); }

    qint64 m_bytes;
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Files whose names need not be valid UTF-8, which neither QFile can spell nor QTemporaryDir
// remove: made in a folder, and removed again with this object.
class RawNamedFiles
{
public:
    explicit RawNamedFiles(const QString &folder) : m_folder(QFile::encodeName(folder)) {}
    ~RawNamedFiles()
    {
        for (const QByteArray &path : m_paths)
            ::unlink(path.constData());
    }
    RawNamedFiles(const RawNamedFiles &) = delete;
    RawNamedFiles &operator=(const RawNamedFiles &) = delete;

    // Makes the file `rawName` holding `content`; false when it could not.
    bool add(const QByteArray &rawName, const QByteArray &content)
    {
        const QByteArray path = m_folder + '/' + rawName;
        const int handle = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (handle < 0)
            return false;
        m_paths << path;
        const bool written = ::write(handle, content.constData(), content.size()) == content.size();
        return ::close(handle) == 0 && written;
    }

private:
    QByteArray m_folder;
    QList<QByteArray> m_paths;
};
