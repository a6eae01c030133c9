/*
 * Runs tools/check_layers as a child process and judges it by its exit code and output. One test
 * runs it without an argument and expects success; the table-driven test writes a temporary tree
 * holding one source file with one include and passes that tree's path.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The include rules between the folders, as CI checks them: the real tree keeps them, and a tree
// that breaks one is refused with the file and line named.
class TestCheckLayers : public QObject
{
    Q_OBJECT

private slots:
    void repositoryKeepsTheRules();
    void refusesAnIncludeTheTableForbids_data();
    void refusesAnIncludeTheTableForbids();

private:
    struct Run {
        int exitCode;
        QString output;
    };
    static Run checkLayers(const QString &tree = QString());
};

TestCheckLayers::Run TestCheckLayers::checkLayers(const QString &tree)
{
    QProcess process;
    // With both channels merged, a message reaches the output whichever stream the tool writes it
    // to, and a failing test can print it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // KEST_SOURCE_DIR has to be a string literal, since it is joined to the path at compile time.
    process.start(QStringLiteral(KEST_SOURCE_DIR "/tools/check_layers"),
                  tree.isEmpty() ? QStringList() : QStringList{tree});
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

void TestCheckLayers::repositoryKeepsTheRules()
{
    const Run run = checkLayers();
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

void TestCheckLayers::refusesAnIncludeTheTableForbids_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("include");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("the engine reaching the app") << "markdown/engine.cpp"
                                                 << "app/app.h" << false;
    QTest::newRow("the engine reaching a widget") << "markdown/engine.cpp"
                                                  << "ui/theme.h" << false;
    QTest::newRow("base reaching up") << "base/helper.h"
                                      << "markdown/recording.h" << false;
    QTest::newRow("the editor reaching the posts") << "editor/pane.cpp"
                                                   << "posts/post_session.h" << false;
    QTest::newRow("the posts reaching the app") << "posts/opener.cpp"
                                                << "app/workspace.h" << false;
    QTest::newRow("an include not rooted at the repository") << "ui/field.cpp"
                                                             << "holder.h" << false;
    // The two allowed rows show that the tool does not simply refuse every tree it is given.
    QTest::newRow("the preview using the engine") << "preview/pane.cpp"
                                                  << "markdown/renderer.h" << true;
    QTest::newRow("the app using the posts") << "app/app.cpp"
                                             << "posts/post_browser.h" << true;
}

void TestCheckLayers::refusesAnIncludeTheTableForbids()
{
    QFETCH(QString, file);
    QFETCH(QString, include);
    QFETCH(bool, allowed);

    QTemporaryDir tree;
    // Opening a file for writing does not create its folder. The first path section is that
    // folder: "markdown/engine.cpp" gives "markdown", so rows must stay one folder deep.
    QVERIFY(QDir(tree.path()).mkpath(file.section(QLatin1Char('/'), 0, 0)));
    QFile source(tree.filePath(file));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write("#pragma once\n\n#include \"" + include.toUtf8() + "\"\n");
    // Closing flushes the text to disk before the other process reads it.
    source.close();

    const Run run = checkLayers(tree.path());
    QCOMPARE(run.exitCode == 0, allowed);
    if (!allowed)
        QVERIFY2(run.output.contains(file + QStringLiteral(":3:")), qPrintable(run.output));
}

QTEST_GUILESS_MAIN(TestCheckLayers)
#include "tst_check_layers.moc"
