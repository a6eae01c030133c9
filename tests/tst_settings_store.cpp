/*
 * Checks that the settings store keeps its JSON file whole and up to date through reopening,
 * corrupt content, kills and refused writes. Tests within this process write through one
 * SettingsStore and then read the file through a second store or a plain JSON parser, so that
 * values held in memory cannot hide a bad file. Several of them rely on the destructor to write
 * what is still pending. Where a process has to be killed, limited or made to exit, the
 * settings_writer helper runs on its own and is followed through its pipes.
 */
#include "base/settings_store.h"
#include "file_system_fixtures.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString draftKey = QStringLiteral("kest_tmp");
const QString pathKey = QStringLiteral("kest_path");

// The entries of the settings file as the next start reads them; nothing when it does not parse.
std::optional<QJsonObject> storedEntries(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // An array parses without an error but holds no entries, so it counts as unreadable here too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The length of the stored draft; -1 when the file does not parse.
qsizetype storedDraftLength(const QString &path)
{
    // A file that parses but has no draft, or an empty one, gives 0, so -1 stays free for a file
    // that cannot be read.
    const auto entries = storedEntries(path);
    return entries ? entries->value(draftKey).toString().size() : -1;
}

// A settings store in a process of its own (settings_writer --commands), driven line by line,
// over a settings file that already holds entries, in a folder where writes can be refused: by a
// file size limit of the process, or by a full disk. It starts with a draft of `chars` characters
// refused (see refuseADraft).
class StoreOnRefusingDisk
{
public:
    // When the small disk cannot be mounted, nothing further is set up, and the caller has to ask
    // isReady() and skip. A QVERIFY that fails in here leaves only the constructor, so the caller
    // also has to look at QTest::currentTestFailed().
    StoreOnRefusingDisk(bool fullDisk, int chars)
        : m_disk(fullDisk ? std::make_unique<SmallDisk>(1024 * 1024) : nullptr)
    {
        if (!isReady())
            return;
        QVERIFY(QDir().mkpath(folder()));
        {
            // The block ends this store, and its destructor writes the file, before the helper
            // process starts and reads it.
            SettingsStore previous(settingsPath());
            previous.setValue(pathKey, QStringLiteral("/blog"));
            previous.setValue(draftKey, QStringLiteral("previous draft"));
        }
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/settings_writer"),
                        {settingsPath(), QStringLiteral("--commands")});
        QVERIFY(m_process.waitForStarted());
        refuseADraft(chars);
    }
    // The body runs before the members are destroyed, so the process has ended before the folder
    // or disk it writes to is taken away.
    ~StoreOnRefusingDisk()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    [[nodiscard]] bool isReady() const { return !m_disk || m_disk->isMounted(); }
    [[nodiscard]] QString folder() const
    {
        // A folder below the mount point keeps whatever else lies on the small disk out of the
        // listing in refuseADraft().
        return m_disk ? m_disk->path() + QStringLiteral("/config") : m_plain.path();
    }
    [[nodiscard]] QString settingsPath() const
    {
        return folder() + QStringLiteral("/settings.json");
    }
    // The reason the store is expected to give.
    [[nodiscard]] QString reason() const
    {
        // A full disk and a file over the size limit are different errors of the system, so each
        // has a text of its own.
        return m_disk ? QStringLiteral("磁盘空间不足") : QStringLiteral("文件过大");
    }

    // The newline ends the command. QProcess only queues the data here and passes it on when the
    // event loop turns or one of its waitFor functions runs.
    void send(const QByteArray &command) { m_process.write(command + '\n'); }

    // Makes the disk refuse, stores a draft of `chars` characters, and checks that the store
    // reports it and leaves the settings file as it was, alone in its folder.
    void refuseADraft(int chars)
    {
        const auto before = storedEntries(settingsPath());
        QVERIFY(before);
        // reports() returns everything since the start, so a second refusal has to be counted from
        // here: with one report already there, the wait is for two.
        const qsizetype reportsBefore = reports().size();
        // Too small for any draft of the tests: the file written before fits, no more.
        if (m_disk)
            QVERIFY(m_disk->fill());
        else
            send("limit 4096");
        // Started before the draft is sent, so the clock never shows less than the time since the
        // store received it.
        m_sinceRefusedDraft.start();
        send("draft " + QByteArray::number(chars));
        // The result is kept and checked only after the file, so that a damaged file is named as
        // the failure even when no report came either.
        const bool reported = waitForReports(reportsBefore + 1);
        QCOMPARE(storedEntries(settingsPath()), before);
        QVERIFY(reported);
        QCOMPARE(reports().constLast(), reason());
        // Hidden files are listed too, so a temporary file that a failed write leaves behind is
        // found under any name.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("settings.json")});
    }

    // Milliseconds since the latest refused draft was handed to the store.
    [[nodiscard]] qint64 sinceRefusedDraft() const { return m_sinceRefusedDraft.elapsed(); }

    void allow()
    {
        // Space on the disk can be freed from here, but the size limit belongs to the helper
        // process, which has to lift it itself.
        if (m_disk)
            m_disk->makeRoom();
        else
            send("unlimit");
    }

    // The reasons of the failures the store reported so far, in order.
    QStringList reports()
    {
        // Output arrives in pieces that can end in the middle of a line, so it is collected and
        // searched from the start on every call.
        m_output += m_process.readAllStandardOutput();
        QStringList reasons;
        const QByteArray prefix = "not saved: ";
        for (const QByteArray &line : m_output.split('\n')) {
            if (line.startsWith(prefix))
                reasons << QString::fromUtf8(line.mid(prefix.size()));
        }
        return reasons;
    }

    // Ends the process the ordinary way; false when it has not ended after ten seconds.
    [[nodiscard]] bool quit()
    {
        send("quit");
        // Takes effect once the queued "quit" has been written, and then gives the process the end
        // of its input.
        m_process.closeWriteChannel();
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

    // Reading takes the text out of the process, so a second call returns only what has been
    // written since.
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    // Waits until the store has reported `count` failures in all.
    bool waitForReports(qsizetype count)
    {
        // One deadline for the whole loop: lines that are not reports cannot stretch the wait
        // beyond ten seconds. When it has run out, waitForReadyRead(0) ends the loop.
        const QDeadlineTimer deadline(10000);
        while (reports().size() < count) {
            if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
                return false;
        }
        return true;
    }

    QTemporaryDir m_plain;
    // Null in the case of the file size limit. Whether it is set is what tells the two cases apart
    // throughout this class, and m_plain is used only without it.
    std::unique_ptr<SmallDisk> m_disk;
    QProcess m_process;
    QByteArray m_output;
    QElapsedTimer m_sinceRefusedDraft;
};

const char *const cannotMount = "mounting a tmpfs needs privileges this run does not have";

// True makes StoreOnRefusingDisk mount a tmpfs of 1 MB and fill it; false makes it work in a plain
// temporary folder under a limit of 4096 bytes.
void addRefusals()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("file size limit") << false;
    QTest::newRow("full disk (tmpfs)") << true;
}

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesAreVisibleAtOnceAndDurableAfterFlush();
    void unreadableFileIsMovedAsideAndStoreStartsEmpty_data();
    void unreadableFileIsMovedAsideAndStoreStartsEmpty();
    void valuesOfOtherTypesReadAsAbsent();
    void valuesOfOtherTypesAreWrittenBackAsRead_data();
    void valuesOfOtherTypesAreWrittenBackAsRead();
    void obtainCompletesOnALaterTurn();
    void obtainSkipsAGoneContext();
    void lastOfABurstReachesTheDisk();
    void killedWriterLeavesACompleteDraft_data();
    void killedWriterLeavesACompleteDraft();
    void severalMegabyteDraftIsKeptWhole();
    void changesToALargeStoreReachTheDiskWithoutAFlush();
    void anyCharactersAreReadBackByAnyJsonReader_data();
    void anyCharactersAreReadBackByAnyJsonReader();
    void aShorterSaveLeavesNothingOfALongerOne();
    void refusedWriteKeepsThePreviousFileAndIsRetried_data() { addRefusals(); }
    void refusedWriteKeepsThePreviousFileAndIsRetried();
    void exitOnARefusingDiskMakesOneLastAttempt_data();
    void exitOnARefusingDiskMakesOneLastAttempt();

private:
    QString settingsPath() const { return m_dir->filePath(QStringLiteral("settings.json")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test and each data row, so none sees the files of another.
// Assigning the new folder removes the one before.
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
    // The file was read as it is; had it not parsed, the store would have moved it aside and
    // reported its name here.
    QCOMPARE(reopened.takeUnreadableFileKeptAs(), std::nullopt);
    QCOMPARE(reopened.value(QStringLiteral("kest_tmp")), QStringLiteral("草稿\n# draft"));
    // An empty string is a value: after reopening it must come back as one and not as nullopt,
    // which stands for a key never set.
    QCOMPARE(reopened.value(QStringLiteral("kest_path")), QString());
}

void TestSettingsStore::unreadableFileIsMovedAsideAndStoreStartsEmpty_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("truncated json") << QByteArray("{\"kest_tmp\": \"half");
    // The length is given because the data begins with a zero byte, where QByteArray would
    // otherwise stop. Three bytes, the eight of " garbage" and the closing zero make 12.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe garbage", 12);
    // Valid JSON, but not an object, so the store has to treat it like a broken file.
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
    // This writes a new settings.json, so the corrupt one must have been moved away by now or its
    // content would be lost.
    store.flush();

    // The end of the name varies, so the file is found by pattern; exactly one may exist although
    // the store has also written since.
    const QStringList aside =
        QDir(m_dir->path()).entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    // Told once.
    QCOMPARE(store.takeUnreadableFileKeptAs(), m_dir->filePath(aside.first()));
    QCOMPARE(store.takeUnreadableFileKeptAs(), std::nullopt);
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
    // A number under one key must neither be turned into "42" nor make the whole file unreadable:
    // the path beside it is still read.
    file.write(R"({"kest_tmp": 42, "kest_path": "/blog"})");
    file.close();
    SettingsStore store(settingsPath());
    QCOMPARE(store.value(QStringLiteral("kest_tmp")), std::nullopt);
    QCOMPARE(store.value(QStringLiteral("kest_path")), QStringLiteral("/blog"));
}

void TestSettingsStore::valuesOfOtherTypesAreWrittenBackAsRead_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("setKey");
    const QByteArray others =
        R"({"kest_tmp": 42, "kest_path": ["/a", "/b"], "other_tool": {"list": [1, null, true],)"
        R"( "nested": {"x": 1.5}}, "flag": false, "nothing": null, "name": "kept"})";
    // This key is not in the file, so the object gains an entry and every old one has to stay.
    QTest::newRow("another key set: all of them stay") << others << QStringLiteral("kest_post");
    QTest::newRow("a key of a number set: its string replaces it")
        << others << QStringLiteral("kest_tmp");
    QTest::newRow("a key of an array set: its string replaces it")
        << others << QStringLiteral("kest_path");
}

void TestSettingsStore::valuesOfOtherTypesAreWrittenBackAsRead()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, setKey);
    QFile written(settingsPath());
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write(file);
    written.close();
    {
        SettingsStore store(settingsPath());
        store.setValue(setKey, QStringLiteral("set by the app"));
        QCOMPARE(store.value(setKey), QStringLiteral("set by the app"));
    }
    // The expected content is the original file with the one key replaced. Parsed objects are
    // compared, so the order of keys and the spacing in the file do not matter.
    QJsonObject expected = QJsonDocument::fromJson(file).object();
    expected.insert(setKey, QStringLiteral("set by the app"));
    QCOMPARE(storedEntries(settingsPath()), expected);
}

void TestSettingsStore::obtainCompletesOnALaterTurn()
{
    // Points the shared store at the folder of this test, and so has to come before it is
    // obtained.
    SettingsStore::useFile(settingsPath());
    QObject context;
    bool ready = false;
    SettingsStore::obtain(&context, [&](SettingsStore &) { ready = true; });
    // No turn of the event loop lies between, so this fails if the callback runs inside obtain().
    QVERIFY(!ready);
    QTRY_VERIFY(ready);
}

void TestSettingsStore::obtainSkipsAGoneContext()
{
    bool ran = false;
    {
        // The context is gone before the event loop runs again, so the pending callback has to be
        // dropped; the turns below are its chance to run by mistake.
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
        // 2001 values without a turn of the event loop in between. If a write of an earlier value
        // is under way when the store is destroyed, the last one still has to follow it.
        for (int i = 0; i <= 2000; ++i)
            store.setValue(QStringLiteral("kest_tmp"), QString::number(i));
    }
    QCOMPARE(SettingsStore(settingsPath()).value(QStringLiteral("kest_tmp")),
             QStringLiteral("2000"));
}

void TestSettingsStore::killedWriterLeavesACompleteDraft_data()
{
    // The number the writer must have announced before it is killed; different values catch it at
    // different points of its work.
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
        // One read can bring several lines, and the latest number is the one that counts.
        while (writer.canReadLine())
            announced = writer.readLine().trimmed().toInt();
    }
    // The writer keeps going while we wait for its first durable write.
    QTRY_VERIFY(QFile::exists(settingsPath()));
    ::kill(pid_t(writer.processId()), SIGKILL);
    // Waits for the process to be gone, so that nothing touches the file while it is read below.
    QVERIFY(writer.waitForFinished());

    // SIGKILL cannot be caught, so no destructor or last flush has run: the file has to be
    // complete at every moment, not just at exit.
    const auto draft = SettingsStore(settingsPath()).value(QStringLiteral("kest_tmp"));
    QVERIFY2(draft.has_value(), "settings file unreadable after the kill");
    // A draft is a number, 65536 times "x" and the number again, joined by colons. Equal numbers
    // at both ends show that start and end belong to the same draft, and the length that nothing
    // between them is missing.
    const QStringList parts = draft->split(QLatin1Char(':'));
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts[0], parts[2]);
    QCOMPARE(parts[1], QString(64 * 1024, QLatin1Char('x')));
    // Opening the store above would have moved a broken file aside, so such a file would show
    // here.
    QVERIFY(QDir(m_dir->path()).entryList({QStringLiteral("*.unreadable-*")}).isEmpty());
}

void TestSettingsStore::severalMegabyteDraftIsKeptWhole()
{
    // Every kind of character a draft holds, and what JSON must escape, to 5 MB.
    const QString line = QStringLiteral("# 标题 \"quoted\" back\\slash\ttab \U0001F600 \u0001\r\n");
    QString draft;
    // Counts UTF-16 units, 5242880 of them, and adds whole lines only, so the pair that forms the
    // emoji is never cut in half.
    while (draft.size() < 5 * 1024 * 1024)
        draft += line;
    {
        SettingsStore store(settingsPath());
        store.setValue(draftKey, draft);
    }
    {
        SettingsStore reloaded(settingsPath());
        // Compared with == inside QVERIFY2, so a failure prints this sentence and not megabytes of
        // text.
        QVERIFY2(reloaded.value(draftKey) == draft, "the draft changed on its first way to disk");
        // The whole store is written again, the loaded draft with it.
        reloaded.setValue(pathKey, QStringLiteral("/blog"));
    }
    SettingsStore again(settingsPath());
    QVERIFY2(again.value(draftKey) == draft, "the draft changed when written again");
    QCOMPARE(again.value(pathKey), QStringLiteral("/blog"));
}

// A large store waits a while before each write, for more changes to go with it: the waits never
// keep the latest change from the disk, however the changes come.
void TestSettingsStore::changesToALargeStoreReachTheDiskWithoutAFlush()
{
    // Looks at the raw bytes on disk, since store.value() would show a change before it is
    // written. The markers include the quotes and so match only a complete JSON string.
    const auto onDisk = [this](const QByteArray &marker) {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(marker);
    };
    SettingsStore store(settingsPath());
    store.setValue(draftKey, QString(4 * 1024 * 1024, u'x'));
    store.setValue(pathKey, QStringLiteral("first"));
    QTRY_VERIFY(onDisk("\"first\""));
    // Set after the first write has reached the disk, so the store has to start a new wait and
    // write once the earlier one is over.
    store.setValue(pathKey, QStringLiteral("second"));
    QTRY_VERIFY(onDisk("\"second\""));
    for (int i = 0; i <= 50; ++i) {
        store.setValue(pathKey, QStringLiteral("burst %1").arg(i));
        // The event loop turns between the changes, so a write can start in the middle of the
        // burst; the change numbered 50 must still follow it.
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(onDisk("\"burst 50\""));
}

void TestSettingsStore::anyCharactersAreReadBackByAnyJsonReader_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    QString controls;
    // The 32 units from 0 to 0x1f are those JSON does not allow unescaped in a string. The zero
    // among them also shows whether text is cut off as a C string would be.
    for (char16_t unit = 0; unit < 0x20; ++unit)
        controls += QChar(unit);
    controls += QChar(0x7f);
    // For the rows whose value has to come back unchanged.
    const auto same = [](const char *name, const QString &key, const QString &value) {
        QTest::newRow(name) << key << value << value;
    };
    same("every control character", draftKey, controls);
    same("quotes and backslashes at both ends", draftKey, QStringLiteral("\"\\x\\\""));
    // JSON allows these two unescaped, though some readers take them for line ends; here they have
    // to come back as they were.
    same("line and paragraph separators", draftKey, QStringLiteral("a\u2028b\u2029c"));
    same("Chinese and a pair at the end", draftKey, QStringLiteral("中文 \U0001F600"));
    same("empty", draftKey, QString());
    // Keys go through the same escaping as values, or the quote in this one would end it early.
    same("a key that needs escaping", QStringLiteral("k\"\\\n键"), QStringLiteral("v"));
    // UTF-8 has no form for half a pair.
    QTest::newRow("a lone surrogate becomes U+FFFD")
        << draftKey << QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b")
        << QStringLiteral("a\ufffdb");
}

void TestSettingsStore::anyCharactersAreReadBackByAnyJsonReader()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    {
        SettingsStore store(settingsPath());
        store.setValue(key, value);
        // A second, plain entry: if the first were escaped wrongly and ran on into the rest of the
        // file, this one would be lost.
        store.setValue(pathKey, QStringLiteral("/blog"));
    }
    QCOMPARE(SettingsStore(settingsPath()).value(key), readBack);
    // Read by Qt's parser as well, because the store could undo a wrong escape of its own and hide
    // it.
    const std::optional<QJsonObject> entries = storedEntries(settingsPath());
    QVERIFY(entries);
    QCOMPARE(entries->value(key).toString(), readBack);
    QCOMPARE(entries->value(pathKey).toString(), QStringLiteral("/blog"));
}

// Each save builds the file in the buffer of the one before.
void TestSettingsStore::aShorterSaveLeavesNothingOfALongerOne()
{
    SettingsStore store(settingsPath());
    // Each of these characters takes three bytes in UTF-8, so the first file has over 3 MB and the
    // next one only 20 bytes.
    store.setValue(draftKey, QString(1024 * 1024, u'长'));
    store.flush();
    store.setValue(draftKey, QStringLiteral("short"));
    store.flush();
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The comparison is exact to the byte, so it also settles the compact form, without spaces or
    // a final newline.
    QCOMPARE(file.readAll(), QByteArray(R"({"kest_tmp":"short"})"));
}

void TestSettingsStore::refusedWriteKeepsThePreviousFileAndIsRetried()
{
    QFETCH(bool, fullDisk);
    StoreOnRefusingDisk store(fullDisk, 100000);
    if (!store.isReady())
        QSKIP(cannotMount);
    // A check that failed in the constructor did not end this function, so the test has to stop
    // here by itself.
    if (QTest::currentTestFailed())
        return;

    // Nothing new reaches the disk at once, a newer draft included: the store waits before it
    // tries again, and reports the refusal no second time.
    QFileSystemWatcher watcher({store.folder()});
    // A refused write leaves the settings file unchanged, so a new attempt can only be seen by
    // what it does in the folder.
    QSignalSpy attempts(&watcher, &QFileSystemWatcher::directoryChanged);
    // One character longer than the refused draft, so the length alone tells which of the two is
    // on disk.
    store.send("draft 100001");
    QVERIFY(attempts.wait(10000));
    // Measured from the refused draft and not from the newer one: a new change must not cut the
    // wait short.
    QVERIFY2(store.sinceRefusedDraft() >= 900, "tried again without waiting");
    QCOMPARE(storedDraftLength(store.settingsPath()), QStringLiteral("previous draft").size());

    store.allow();
    // The store writes by itself once there is room, and it must be the newer draft, not the one
    // refused first. The long timeout leaves time for the waits between its tries.
    QTRY_COMPARE_WITH_TIMEOUT(storedDraftLength(store.settingsPath()), 100001, 15000);
    QCOMPARE(storedEntries(store.settingsPath())->value(pathKey), QStringLiteral("/blog"));

    // After a success, a new refusal is news again.
    store.refuseADraft(100002);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(store.quit());
    // Exactly two reports, one for each refuseADraft(); a retry that reported the same refusal
    // again would make a third.
    QCOMPARE(store.reports(), QStringList(2, store.reason()));
}

void TestSettingsStore::exitOnARefusingDiskMakesOneLastAttempt_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<bool>("roomAtExit");
    QTest::newRow("file size limit, lifted before exit: written") << false << true;
    QTest::newRow("file size limit, still there at exit: given up") << false << false;
    QTest::newRow("full disk (tmpfs), room before exit: written") << true << true;
    QTest::newRow("full disk (tmpfs), still full at exit: given up") << true << false;
}

void TestSettingsStore::exitOnARefusingDiskMakesOneLastAttempt()
{
    QFETCH(bool, fullDisk);
    QFETCH(bool, roomAtExit);
    StoreOnRefusingDisk store(fullDisk, 100000);
    if (!store.isReady())
        QSKIP(cannotMount);
    if (QTest::currentTestFailed())
        return;
    // Taken after the refusal, so it holds the previous draft, which must still be there if the
    // last attempt fails too.
    const auto before = storedEntries(store.settingsPath());
    if (roomAtExit)
        store.allow();

    // Well before the store's next try of its own.
    QVERIFY(store.quit());
    const QString errors = store.errors();
    if (roomAtExit) {
        // The draft was refused before, so its full length on disk shows that the exit itself made
        // another attempt.
        QCOMPARE(storedDraftLength(store.settingsPath()), 100000);
        QVERIFY2(!errors.contains(QStringLiteral("giving up")), qPrintable(errors));
    } else {
        // With the disk still refusing, the old file stays as it was and the process ends normally
        // all the same. The message appears once, so the exit does not go on trying.
        QCOMPARE(storedEntries(store.settingsPath()), before);
        QVERIFY2(errors.count(QStringLiteral("giving up")) == 1, qPrintable(errors));
    }
}

// Runs with a QCoreApplication and so needs no display, but it still has the event loop that
// obtain() and delayed writes depend on.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
