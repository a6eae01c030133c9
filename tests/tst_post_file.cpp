#include "file_system_fixtures.h"
#include "posts/post_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

// Runs PostFile::write in a child process whose files may not grow past `fileSizeLimit` bytes
// (SIGXFSZ ignored, as the app would meet the limit) and answers with its failure's text, or ""
// when it wrote.
QString writeInChild(const QString &path, const QString &text, rlim_t fileSizeLimit)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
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

} // namespace

// Where the post is written: an ordinary folder, or a small tmpfs of its own.
enum class Disk { plain, small, readOnly };

class TestPostFile : public QObject
{
    Q_OBJECT

private slots:
    void refusedWriteNamesTheCauseAndKeepsThePost_data();
    void refusedWriteNamesTheCauseAndKeepsThePost();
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
    QTest::newRow("any other cause in the system's words (read-only tmpfs)")
        << Disk::readOnly << qint64(0) << "new.md" << 10
        << QStringLiteral("保存失败：") + QString::fromLocal8Bit(std::strerror(EROFS));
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
    if (disk == Disk::readOnly)
        QVERIFY(small.makeReadOnly());

    const QString outcome =
        writeInChild(folder + QLatin1Char('/') + name, QString(postBytes, QLatin1Char('x')),
                     fileSizeLimit ? rlim_t(fileSizeLimit) : RLIM_INFINITY);
    QCOMPARE(outcome, failure);
    QCOMPARE(contentOf(post), QByteArray("old post"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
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
