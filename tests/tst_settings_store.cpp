#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesAreVisibleAtOnceAndDurableAfterFlush();
    void unreadableFileIsMovedAsideAndStoreStartsEmpty_data();
    void unreadableFileIsMovedAsideAndStoreStartsEmpty();
    void valuesOfOtherTypesReadAsAbsent();
    void obtainCompletesOnALaterTurn();
    void obtainSkipsAGoneContext();
    void lastOfABurstReachesTheDisk();
    void killedWriterLeavesACompleteDraft_data();
    void killedWriterLeavesACompleteDraft();

private:
    QString settingsPath() const { return m_dir->filePath(QStringLiteral("settings.json")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettingsStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSettingsStore::writesAreVisibleAtOnceAndDurableAfterFlush()
{
    {
        SettingsStore store(settingsPath());
        QCOMPARE(store.value(QStringLiteral("kest_tmp")), std::nullopt);
        store.setValue(QStringLiteral("kest_tmp"), QStringLiteral("草稿\n# draft"));
        QCOMPARE(store.value(QStringLiteral("kest_tmp")), QStringLiteral("草稿\n# draft"));
        store.setValue(QStringLiteral("kest_path"), QString());
        store.flush();
    }
    SettingsStore reopened(settingsPath());
    QCOMPARE(reopened.value(QStringLiteral("kest_tmp")), QStringLiteral("草稿\n# draft"));
    QCOMPARE(reopened.value(QStringLiteral("kest_path")), QString());
}

void TestSettingsStore::unreadableFileIsMovedAsideAndStoreStartsEmpty_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("truncated json") << QByteArray("{\"kest_tmp\": \"half");
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe garbage", 12);
    QTest::newRow("json array") << QByteArray("[1, 2]");
}

void TestSettingsStore::unreadableFileIsMovedAsideAndStoreStartsEmpty()
{
    QFETCH(QByteArray, content);
    QFile corrupt(settingsPath());
    QVERIFY(corrupt.open(QIODevice::WriteOnly));
    corrupt.write(content);
    corrupt.close();

    SettingsStore store(settingsPath());
    QCOMPARE(store.value(QStringLiteral("kest_tmp")), std::nullopt);
    store.setValue(QStringLiteral("kest_tmp"), QStringLiteral("new"));
    store.flush();

    const QStringList aside =
        QDir(m_dir->path()).entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(m_dir->filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);
    QCOMPARE(SettingsStore(settingsPath()).value(QStringLiteral("kest_tmp")),
             QStringLiteral("new"));
}

void TestSettingsStore::valuesOfOtherTypesReadAsAbsent()
{
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"kest_tmp": 42, "kest_path": "/blog"})");
    file.close();
    SettingsStore store(settingsPath());
    QCOMPARE(store.value(QStringLiteral("kest_tmp")), std::nullopt);
    QCOMPARE(store.value(QStringLiteral("kest_path")), QStringLiteral("/blog"));
}

void TestSettingsStore::obtainCompletesOnALaterTurn()
{
    SettingsStore::useFile(settingsPath());
    QObject context;
    bool ready = false;
    SettingsStore::obtain(&context, [&](SettingsStore &) { ready = true; });
    QVERIFY(!ready);
    QTRY_VERIFY(ready);
}

void TestSettingsStore::obtainSkipsAGoneContext()
{
    bool ran = false;
    {
        QObject context;
        SettingsStore::obtain(&context, [&](SettingsStore &) { ran = true; });
    }
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QVERIFY(!ran);
}

void TestSettingsStore::lastOfABurstReachesTheDisk()
{
    {
        SettingsStore store(settingsPath());
        for (int i = 0; i <= 2000; ++i)
            store.setValue(QStringLiteral("kest_tmp"), QString::number(i));
    }
    QCOMPARE(SettingsStore(settingsPath()).value(QStringLiteral("kest_tmp")),
             QStringLiteral("2000"));
}

void TestSettingsStore::killedWriterLeavesACompleteDraft_data()
{
    QTest::addColumn<int>("draftsBeforeKill");
    QTest::newRow("right after start") << 1;
    QTest::newRow("early") << 20;
    QTest::newRow("later") << 300;
    QTest::newRow("much later") << 3000;
}

void TestSettingsStore::killedWriterLeavesACompleteDraft()
{
    QFETCH(int, draftsBeforeKill);
    QProcess writer;
    writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/settings_writer"),
                 {settingsPath()});
    QVERIFY(writer.waitForStarted());
    int announced = -1;
    while (announced < draftsBeforeKill) {
        QVERIFY(writer.waitForReadyRead(10000));
        while (writer.canReadLine())
            announced = writer.readLine().trimmed().toInt();
    }
    // The writer keeps going while we wait for its first durable write.
    QTRY_VERIFY(QFile::exists(settingsPath()));
    ::kill(pid_t(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished());

    const auto draft = SettingsStore(settingsPath()).value(QStringLiteral("kest_tmp"));
    QVERIFY2(draft.has_value(), "settings file unreadable after the kill");
    const QStringList parts = draft->split(QLatin1Char(':'));
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts[0], parts[2]);
    QCOMPARE(parts[1], QString(64 * 1024, QLatin1Char('x')));
    QVERIFY(QDir(m_dir->path()).entryList({QStringLiteral("*.unreadable-*")}).isEmpty());
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
