#include "file_system_fixtures.h"
#include "posts/post_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Runs PostFile::write in a child process, restricted by `restrict` first, and answers with its
// failure's text, or "" when it wrote.
QString writeInChild(const QString &path, const QString &text,
                     const std::function<void()> &restrict)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        restrict();
        QByteArray outcome;
        try {
            PostFile::write(path, text);
        } catch (const std::runtime_error &failure) {
            outcome = failure.what();
        }
        const bool told = ::write(ends[1], outcome.constData(), outcome.size()) == outcome.size();
        ::_exit(told ? 0 : 1);
    }
    ::close(ends[1]);
    QByteArray outcome;
    char chunk[1024];
    for (ssize_t count; (count = ::read(ends[0], chunk, sizeof chunk)) > 0;)
        outcome.append(chunk, count);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("<child failed>");
    return QString::fromUtf8(outcome);
}

// Files may not grow past `bytes` (SIGXFSZ ignored, as the app would meet the limit).
void limitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Goes on as the user "nobody", where the process may; otherwise it is another user already.
void becomeAnotherUser()
{
    if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
        ::_exit(2);
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// Where the post is written: an ordinary folder, or a small tmpfs of its own.
enum class Disk { plain, small, readOnly };

class TestPostFile : public QObject
{
    Q_OBJECT

private slots:
    void refusedWriteNamesTheCauseAndKeepsThePost_data();
    void refusedWriteNamesTheCauseAndKeepsThePost();
    void replacedPostKeepsItsModeAndOwner_data();
    void replacedPostKeepsItsModeAndOwner();
    void readOnlyPostIsKeptFromAUserWhoMayNotWriteIt();
    void malformedNamesAreListedAndRead();
};

void TestPostFile::refusedWriteNamesTheCauseAndKeepsThePost_data()
{
    QTest::addColumn<Disk>("disk");
    QTest::addColumn<qint64>("fileSizeLimit"); // 0: none
    QTest::addColumn<QString>("name");         // post.md is there before, holding "old post"
    QTest::addColumn<int>("postBytes");
    QTest::addColumn<QString>("failure");
    QTest::newRow("file size limit, large post") << Disk::plain << qint64(4096) << "post.md"
                                                 << 100000 << QStringLiteral("保存失败：文件过大");
    // Smaller than the write buffer of Qt's files: refused only when the buffer is written out.
    QTest::newRow("file size limit, post just past it")
        << Disk::plain << qint64(4096) << "post.md" << 6000 << QStringLiteral("保存失败：文件过大");
    QTest::newRow("full disk (tmpfs)") << Disk::small << qint64(0) << "post.md" << 200000
                                       << QStringLiteral("保存失败：磁盘空间不足");
    QTest::newRow("read-only disk (tmpfs)") << Disk::readOnly << qint64(0) << "new.md" << 10
                                            << QStringLiteral("保存失败：磁盘是只读的");
    QTest::newRow("a folder where the post would be")
        << Disk::plain << qint64(0) << "folder.md" << 10
        << QStringLiteral("保存失败：这是一个文件夹");
    QTest::newRow("any other cause in the system's words (inside a file)")
        << Disk::plain << qint64(0) << "post.md/new.md" << 10
        << QStringLiteral("保存失败：") + QString::fromLocal8Bit(std::strerror(ENOTDIR));
}

void TestPostFile::refusedWriteNamesTheCauseAndKeepsThePost()
{
    QFETCH(Disk, disk);
    QFETCH(qint64, fileSizeLimit);
    QFETCH(QString, name);
    QFETCH(int, postBytes);
    QFETCH(QString, failure);
    QTemporaryDir plain;
    SmallDisk small(64 * 1024);
    if (disk != Disk::plain && !small.isMounted())
        QSKIP("mounting a tmpfs needs privileges this run does not have");
    const QString folder = disk == Disk::plain ? plain.path() : small.path();
    const QString post = folder + QStringLiteral("/post.md");
    writeFile(post, "old post");
    QVERIFY(QDir(folder).mkdir(QStringLiteral("folder.md")));
    if (disk == Disk::readOnly)
        QVERIFY(small.makeReadOnly());

    const QString outcome = writeInChild(
        folder + QLatin1Char('/') + name, QString(postBytes, QLatin1Char('x')),
        [fileSizeLimit] { limitFileSize(fileSizeLimit ? rlim_t(fileSizeLimit) : RLIM_INFINITY); });
    QCOMPARE(outcome, failure);
    QCOMPARE(contentOf(post), QByteArray("old post"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("post.md")});
}

void TestPostFile::replacedPostKeepsItsModeAndOwner_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("ownedByAnother");
    QTest::newRow("read-only for everyone") << 0444u << false;
    QTest::newRow("readable by its owner alone") << 0400u << false;
    QTest::newRow("private") << 0600u << false;
    QTest::newRow("writable by the group") << 0664u << false;
    QTest::newRow("executable, set-group-ID") << 02755u << false;
    QTest::newRow("another user's post") << 0640u << true;
}

// Replacing writes a new file; it takes the old one's mode, and its owner where the process may
// give it away (a root process may).
void TestPostFile::replacedPostKeepsItsModeAndOwner()
{
    QFETCH(uint, mode);
    QFETCH(bool, ownedByAnother);
    if (ownedByAnother && ::geteuid() != 0)
        QSKIP("only root may give a file to another user");
    QTemporaryDir blog;
    const QString post = blog.filePath(QStringLiteral("post.md"));
    writeFile(post, "old post");
    const QByteArray encoded = QFile::encodeName(post);
    if (ownedByAnother)
        QCOMPARE(::chown(encoded.constData(), nobody, nobody), 0);
    QCOMPARE(::chmod(encoded.constData(), mode), 0);
    struct stat before;
    QCOMPARE(::stat(encoded.constData(), &before), 0);

    PostFile::write(post, QStringLiteral("new post"));
    QCOMPARE(contentOf(post), QByteArray("new post"));
    struct stat after;
    QCOMPARE(::stat(encoded.constData(), &after), 0);
    QVERIFY(after.st_ino != before.st_ino); // replaced, not written into
    QCOMPARE(uint(after.st_mode & 07777), mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
}

// A post its owner made read-only is not replaced behind the owner's back: a save that could not
// write into it does not go round it by renaming. (Root may write any file, so root replaces it.)
void TestPostFile::readOnlyPostIsKeptFromAUserWhoMayNotWriteIt()
{
    QTemporaryDir blog;
    // The other user may make files in the folder, so only the post's own mode stands in the way.
    QCOMPARE(::chmod(QFile::encodeName(blog.path()).constData(), 0777), 0);
    const QString post = blog.filePath(QStringLiteral("post.md"));
    writeFile(post, "old post");
    QCOMPARE(::chmod(QFile::encodeName(post).constData(), 0444), 0);

    QCOMPARE(writeInChild(post, QStringLiteral("new post"), becomeAnotherUser),
             QStringLiteral("保存失败：没有权限"));
    QCOMPARE(contentOf(post), QByteArray("old post"));
    QCOMPARE(modeOf(post), mode_t(0444));
    QCOMPARE(QDir(blog.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("post.md")});
}

void TestPostFile::malformedNamesAreListedAndRead()
{
    QTemporaryDir blog;
    const QString folder = blog.path();
    // Two malformed names that read alike once decoded, and one in a legacy Chinese code page.
    const QList<QByteArray> rawNames = {"a\xff.md", "a\xfe.md", "\xce\xd2.md", "valid.md"};
    RawNamedFiles files(folder);
    for (const QByteArray &rawName : rawNames)
        QVERIFY(files.add(rawName, "# " + rawName.toHex()));

    const QList<PostFile::Entry> posts = PostFile::listPosts(folder);
    QStringList names;
    for (const PostFile::Entry &post : posts) {
        names << post.name;
        QCOMPARE(PostFile::read(folder, post).text, QStringLiteral("# ") + post.rawName.toHex());
    }
    const QString replaced(QChar::ReplacementCharacter);
    QCOMPARE(names, QStringList({replaced + replaced + ".md", QStringLiteral("valid.md"),
                                 "a" + replaced + ".md", "a" + replaced + ".md"}));
}

QTEST_GUILESS_MAIN(TestPostFile)
#include "tst_post_file.moc"
