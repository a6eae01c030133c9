/*
 * Checks the words FileFailure::reason() gives for an errno value: Chinese for the common causes,
 * the system's own message for another. Each row pairs one number with its text.
 */
#include "base/file_failure.h"

#include <QTest>

#include <cerrno>
#include <cstring>

class TestFileFailure : public QObject
{
    Q_OBJECT

private slots:
    void namesTheCommonCausesInChinese_data();
    void namesTheCommonCausesInChinese();
};

void TestFileFailure::namesTheCommonCausesInChinese_data()
{
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<QString>("reason");
    QTest::newRow("file missing") << ENOENT << QStringLiteral("文件不存在");
    QTest::newRow("permission denied") << EACCES << QStringLiteral("没有权限");
    // Shares its words with EACCES, as EDQUOT does with ENOSPC: different numbers may give one
    // reason.
    QTest::newRow("operation not permitted") << EPERM << QStringLiteral("没有权限");
    QTest::newRow("disk full") << ENOSPC << QStringLiteral("磁盘空间不足");
    QTest::newRow("quota used up") << EDQUOT << QStringLiteral("磁盘空间不足");
    QTest::newRow("read-only disk") << EROFS << QStringLiteral("磁盘是只读的");
    QTest::newRow("name too long") << ENAMETOOLONG << QStringLiteral("文件名过长");
    QTest::newRow("is a folder") << EISDIR << QStringLiteral("这是一个文件夹");
    QTest::newRow("past a file size limit") << EFBIG << QStringLiteral("文件过大");
    // The expected text comes from strerror() at run time, so the row holds in whatever language
    // the system speaks.
    QTest::newRow("any other cause in the system's words")
        << ENOTDIR << QString::fromLocal8Bit(std::strerror(ENOTDIR));
}

void TestFileFailure::namesTheCommonCausesInChinese()
{
    QFETCH(int, errorNumber);
    QFETCH(QString, reason);
    QCOMPARE(FileFailure::reason(errorNumber), reason);
}

QTEST_GUILESS_MAIN(TestFileFailure)
#include "tst_file_failure.moc"
