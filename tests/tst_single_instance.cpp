#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// The app itself, started on the settings of `configHome` as a user's desktop would start it.
class AppProcess
{
public:
    explicit AppProcess(const QTemporaryDir &configHome)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(KEST_APP), {});
    }
    ~AppProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    [[nodiscard]] bool started() { return m_process.waitForStarted(); }
    // Ended of its own accord, with success, within ten seconds.
    [[nodiscard]] bool exitsOnItsOwn()
    {
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }
    [[nodiscard]] bool isRunning() const { return m_process.state() == QProcess::Running; }
    // Ends it the way a crash does: nothing of its own runs after this.
    void crash()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

QString settingsIn(const QTemporaryDir &configHome)
{
    return configHome.filePath(QStringLiteral("tarn-kest/settings.json"));
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void laterStartOfTheAppHandsOverAndExits();
    void appHoldsItsSettingsUntilItIsGone();
    void eachSettingsFileHasItsOwnInstance_data();
    void eachSettingsFileHasItsOwnInstance();
};

// The running instance is asked to come to the front; the later start writes nothing.
void TestSingleInstance::laterStartOfTheAppHandsOverAndExits()
{
    QTemporaryDir configHome;
    SingleInstance running(settingsIn(configHome));
    QVERIFY(running.claim());
    QSignalSpy activations(&running, &SingleInstance::activationRequested);

    AppProcess later(configHome);
    QVERIFY(later.started());
    QVERIFY(later.exitsOnItsOwn());
    QTRY_COMPARE(activations.size(), 1);
    QVERIFY(!QFile::exists(settingsIn(configHome)));
}

// While the app runs, a later claim steps back; once the app has crashed, its lock is taken over.
void TestSingleInstance::appHoldsItsSettingsUntilItIsGone()
{
    QTemporaryDir configHome;
    AppProcess app(configHome);
    QVERIFY(app.started());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(settingsIn(configHome) + QStringLiteral(".lock")),
                             10000);

    QVERIFY(!SingleInstance(settingsIn(configHome)).claim());
    QVERIFY(app.isRunning());

    app.crash();
    QVERIFY(QFile::exists(settingsIn(configHome) + QStringLiteral(".lock")));
    SingleInstance next(settingsIn(configHome));
    QVERIFY(next.claim());
    // It is reachable under the name the crashed one left behind.
    QSignalSpy activations(&next, &SingleInstance::activationRequested);
    QVERIFY(!SingleInstance(settingsIn(configHome)).claim());
    QTRY_COMPARE(activations.size(), 1);
}

void TestSingleInstance::eachSettingsFileHasItsOwnInstance_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("secondRuns");
    QTest::newRow("same file: the second steps back") << "a/settings.json"
                                                      << "a/settings.json" << false;
    QTest::newRow("same file, named another way: the second steps back")
        << "a/settings.json"
        << "a/../a/settings.json" << false;
    QTest::newRow("another file: both run") << "a/settings.json"
                                            << "b/settings.json" << true;
}

void TestSingleInstance::eachSettingsFileHasItsOwnInstance()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, secondRuns);
    QTemporaryDir folder;
    SingleInstance running(folder.filePath(first));
    QVERIFY(running.claim());
    QSignalSpy activations(&running, &SingleInstance::activationRequested);
    SingleInstance later(folder.filePath(second));
    QCOMPARE(later.claim(), secondRuns);
    QTRY_COMPARE(activations.size(), secondRuns ? 0 : 1);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
