// What gets installed agrees with itself and with the running app: the menu entry names a command
// and an icon that are really there, the validators of the desktop accept the entry and the
// software-centre file, and the Debian package carries the same tree under /usr plus the run-time
// packages the app loads without linking them.
#include "app/app.h"
#include "test_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

// initTestCase() fills the paths once and the other slots read them. m_package and m_packageRoot
// stay empty when dpkg-deb is missing, which is how the package tests know to skip.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void appNamesItselfAsItsDesktopEntryDoes();
    void treeHoldsWhatTheEntryNames_data();
    void treeHoldsWhatTheEntryNames();
    void validatorsAcceptTheInstalledFiles_data();
    void validatorsAcceptTheInstalledFiles();
    void packageDependsOnWhatTheAppLoads_data();
    void packageDependsOnWhatTheAppLoads();
    void packageLeavesEverythingOutsideUsrAlone();

private:
    // Holds the installed tree, the package and everything unpacked from it, and deletes them all
    // when the test object goes.
    QTemporaryDir m_work;
    QString m_installPrefix;
    QString m_package;
    QString m_packageRoot;
};

namespace {

// Relative to the prefix, so the same path serves the installed tree and the package's usr folder.
const QString desktopEntryPath = QStringLiteral("share/applications/tarn-kest.desktop");
const QList<int> iconSizes{16, 32, 48, 64, 128, 256};

struct Run {
    // Stays at -1 for a program that did not end normally, so comparing with 0 covers that case
    // too.
    int exitCode = -1;
    QString output;
};

// Runs a program to its end; the output holds standard output and error together.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The wait also fails when the program could not be started. The limit of 240 seconds is far
    // above Qt's default of 30, as building a package can take long. After a timeout or a crash a
    // short message replaces the program's output.
    if (!process.waitForFinished(240'000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, program + QStringLiteral(" did not finish")};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// The keys of the [Desktop Entry] group; empty when the file cannot be read.
QMap<QString, QString> readDesktopEntry(const QString &path)
{
    QFile file(path);
    QMap<QString, QString> keys;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inEntryGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Each group header switches the flag, so the keys of later groups, such as desktop
        // actions with a Name and Exec of their own, do not overwrite those of the main entry.
        if (line.startsWith(u'['))
            inEntryGroup = line == QStringLiteral("[Desktop Entry]");
        // Only the first = separates key from value: "Exec=env A=1 prog" gives the key Exec and
        // the value "env A=1 prog". Lines with no =, or with nothing before it, are passed over.
        const qsizetype equals = line.indexOf(u'=');
        if (inEntryGroup && equals > 0)
            keys[line.left(equals)] = line.mid(equals + 1);
    }
    return keys;
}

QString onlyMetainfoFile(const QString &prefix)
{
    const QDir folder(prefix + QStringLiteral("/share/metainfo"));
    const QStringList files = folder.entryList({QStringLiteral("*.metainfo.xml")}, QDir::Files);
    // Both no file and several files give an empty path, so callers need only one check for
    // "exactly one".
    return files.size() == 1 ? folder.filePath(files.first()) : QString();
}

struct XmlElement {
    QXmlStreamAttributes attributes;
    QString text;
};

// Every element of that name in the file, in document order.
QList<XmlElement> xmlElements(const QString &xmlPath, const QString &name)
{
    QFile file(xmlPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QList<XmlElement> found;
    // atEnd() is also true after a parse error, so broken XML ends the loop with the elements
    // found up to there.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == name) {
            // The attributes are taken first, because reading the text moves the reader on to the
            // end tag, where they are no longer available.
            XmlElement element{xml.attributes(), {}};
            element.text = xml.readElementText();
            found << element;
        }
    }
    return found;
}

QStringList elementTexts(const QString &xmlPath, const QString &name)
{
    QStringList texts;
    for (const XmlElement &element : xmlElements(xmlPath, name))
        texts << element.text;
    return texts;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives empty bytes, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestInstall::initTestCase()
{
    useTemporarySettings();
    QVERIFY(m_work.isValid());
    m_installPrefix = m_work.filePath(QStringLiteral("prefix"));
    // Installs from the finished build tree into the temporary prefix, so the system's own folders
    // are not touched. The KEST_ macros are string literals set by the build. Installing does not
    // compile anything, so the tree has to be built already.
    const Run install = run(QStringLiteral(KEST_CMAKE_COMMAND),
                            {QStringLiteral("--install"), QStringLiteral(KEST_BUILD_DIR),
                             QStringLiteral("--prefix"), m_installPrefix});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));

    // The package is made from this same build tree, so it is checked on every run of the tests.
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
        return;
    const QString packageFolder = m_work.filePath(QStringLiteral("package"));
    // Uses the packaging settings the build tree already holds. The DEB generator is named
    // explicitly, and -B sends the result to the temporary folder instead of the working
    // directory.
    const Run cpack = run(QStringLiteral(KEST_CPACK_COMMAND),
                          {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                           QStringLiteral(KEST_BUILD_DIR "/CPackConfig.cmake"),
                           QStringLiteral("-B"), packageFolder});
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
    const QStringList debs = QDir(packageFolder).entryList({QStringLiteral("*.deb")}, QDir::Files);
    // With more than one package in the folder, taking the first would be arbitrary.
    QCOMPARE(debs.size(), 1);
    m_package = QDir(packageFolder).filePath(debs.first());
    m_packageRoot = m_work.filePath(QStringLiteral("root"));
    // Option -x only unpacks the files into a folder. It neither installs the package nor needs
    // root.
    const Run extract =
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_package, m_packageRoot});
    QVERIFY2(extract.exitCode == 0, qPrintable(extract.output));
}

void TestInstall::appNamesItselfAsItsDesktopEntryDoes()
{
    // Made first, because the checks below read application-wide Qt settings such as the name, the
    // desktop file name and the window icon.
    App app;
    const auto entry = readDesktopEntry(m_installPrefix + u'/' + desktopEntryPath);
    // Qt keeps the desktop file name without its suffix, so the suffix is added before comparing
    // with the real file name.
    QCOMPARE(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"),
             QFileInfo(desktopEntryPath).fileName());
    // Under X11 the window's WM_CLASS class is the application name.
    QCOMPARE(entry.value(QStringLiteral("StartupWMClass")), QCoreApplication::applicationName());
    QCOMPARE(entry.value(QStringLiteral("Name")), App::title);
    // The settings folder is named by the application alone, with no organisation above it.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/tarn-kest"));
    // 16 and 256 are the smallest and the largest of the icon sizes that get installed.
    QVERIFY(!QApplication::windowIcon().pixmap(16).isNull());
    QVERIFY(!QApplication::windowIcon().pixmap(256).isNull());
}

void TestInstall::treeHoldsWhatTheEntryNames_data()
{
    QTest::addColumn<QString>("tree");
    QTest::newRow("cmake --install prefix") << m_installPrefix;
    // The check for an empty root comes before "/usr" is added. Otherwise a missing package would
    // give the path /usr, and the test would examine the machine's own files. Data slots run after
    // initTestCase(), so the paths are already known here.
    QTest::newRow("Debian package under /usr")
        << (m_packageRoot.isEmpty() ? QString() : m_packageRoot + QStringLiteral("/usr"));
}

void TestInstall::treeHoldsWhatTheEntryNames()
{
    QFETCH(QString, tree);
    if (tree.isEmpty())
        QSKIP("dpkg-deb is not installed");
    const auto entry = readDesktopEntry(tree + u'/' + desktopEntryPath);
    QVERIFY2(!entry.isEmpty(), "no desktop entry");

    // The program, after `env` and the variables it sets, if the entry starts it so.
    const QStringList words = entry.value(QStringLiteral("Exec")).split(u' ', Qt::SkipEmptyParts);
    // Takes the first word that is neither env nor an assignment: "env A=1 prog %f" gives prog.
    // Words after the program, such as the file placeholder, are never reached.
    const auto program = std::find_if(words.cbegin(), words.cend(), [](const QString &word) {
        return word != QStringLiteral("env") && !word.contains(u'=');
    });
    QVERIFY2(program != words.cend(), "the entry names no program");
    const QString command = *program;
    const QFileInfo binary(tree + QStringLiteral("/bin/") + command);
    QVERIFY2(binary.isFile() && binary.isExecutable(), qPrintable(binary.filePath()));

    const QString iconName = entry.value(QStringLiteral("Icon"));
    const QString themeFolder = tree + QStringLiteral("/share/icons/hicolor/");
    // The scalable icon must be byte for byte the one built into the app's resources, so menu and
    // window show the same drawing.
    QCOMPARE(fileBytes(themeFolder + QStringLiteral("scalable/apps/") + iconName +
                       QStringLiteral(".svg")),
             fileBytes(QStringLiteral(":/icons/tarn-kest.svg")));
    for (int size : iconSizes) {
        // Both places of %1 take the size, so 48 gives the folder 48x48/apps.
        const QString path = themeFolder + QStringLiteral("%1x%1/apps/").arg(size) + iconName +
                             QStringLiteral(".png");
        const QImage image(path);
        // A missing or unreadable file loads as a null image of size 0x0 and fails here, before a
        // pixel is read from it.
        QVERIFY2(image.size() == QSize(size, size), qPrintable(path));
        // An opaque pixel in the middle shows that something was drawn and that the icon is not
        // just an empty transparent square.
        QVERIFY2(qAlpha(image.pixel(size / 2, size / 2)) == 255, qPrintable(path));
    }

    const QString metainfo = onlyMetainfoFile(tree);
    QVERIFY2(!metainfo.isEmpty(), "not exactly one metainfo file");
    // Comparing whole lists also demands that there is exactly one such element: one launchable
    // that names the desktop entry, and one binary that is the command found in Exec.
    QCOMPARE(elementTexts(metainfo, QStringLiteral("launchable")),
             QStringList{QFileInfo(desktopEntryPath).fileName()});
    QCOMPARE(elementTexts(metainfo, QStringLiteral("binary")), QStringList{command});
    // Releases are listed newest first; the newest is the version being built.
    const QList<XmlElement> releases = xmlElements(metainfo, QStringLiteral("release"));
    // Checked first, because first() must not be called on an empty list.
    QVERIFY(!releases.isEmpty());
    QCOMPARE(releases.first().attributes.value(QStringLiteral("version")),
             QStringLiteral(KEST_VERSION));
}

void TestInstall::validatorsAcceptTheInstalledFiles_data()
{
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("file");
    QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate") << QStringList{}
                                   << m_installPrefix + u'/' + desktopEntryPath;
    QTest::newRow("AppStream metainfo")
        << QStringLiteral("appstreamcli")
        << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net")}
        << onlyMetainfoFile(m_installPrefix);
}

void TestInstall::validatorsAcceptTheInstalledFiles()
{
    QFETCH(QString, validator);
    QFETCH(QStringList, options);
    QFETCH(QString, file);
    if (QStandardPaths::findExecutable(validator).isEmpty())
        QSKIP(qPrintable(validator + QStringLiteral(" is not installed")));
    // Tells a file that was never installed, or an empty metainfo path, from one the validator
    // rejects.
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    // The file goes last, behind the options, and is appended to this row's own copy of the list.
    const Run check = run(validator, options << file);
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
}

void TestInstall::packageDependsOnWhatTheAppLoads_data()
{
    QTest::addColumn<QString>("package");
    // Linking reveals the first two packages to dpkg-shlibdeps. Plugins, translations, fonts and
    // dictionaries are found only at run time, so the package's own settings have to name them,
    // and dropping one would not show when building.
    QTest::newRow("linked Qt libraries, found by dpkg-shlibdeps") << "libqt6widgets6";
    QTest::newRow("the front matter's YAML parser, found by dpkg-shlibdeps") << "libyaml-cpp0.7";
    QTest::newRow("the SVG icon engine and image plugin") << "libqt6svg6";
    QTest::newRow("the preview's other image formats") << "qt6-image-formats-plugins";
    QTest::newRow("Qt's Chinese texts") << "qt6-translations-l10n";
    QTest::newRow("a font with Chinese glyphs") << "fonts-noto-cjk";
    QTest::newRow("the speller") << "libenchant-2-2";
    QTest::newRow("the speller's US English dictionary") << "hunspell-en-us";
}

void TestInstall::packageDependsOnWhatTheAppLoads()
{
    QFETCH(QString, package);
    if (m_package.isEmpty())
        QSKIP("dpkg-deb is not installed");
    const Run depends = run(QStringLiteral("dpkg-deb"),
                            {QStringLiteral("--field"), m_package, QStringLiteral("Depends")});
    QCOMPARE(depends.exitCode, 0);
    // Commas separate dependencies and bars separate alternatives, so a package named only as an
    // alternative counts as listed too.
    const QStringList names = depends.output.split(QRegularExpression(QStringLiteral("[,|]")));
    const bool listed = std::any_of(names.cbegin(), names.cend(), [&package](const QString &name) {
        // Cuts off a version condition: " libfoo (>= 1.2)" becomes libfoo. The name must then
        // match in full, so libfoo-dev would not pass for libfoo.
        return name.trimmed().section(u' ', 0, 0) == package;
    });
    QVERIFY2(listed, qPrintable(depends.output));
}

void TestInstall::packageLeavesEverythingOutsideUsrAlone()
{
    if (m_package.isEmpty())
        QSKIP("dpkg-deb is not installed");
    // Files only under /usr and no maintainer scripts: installing over an older version replaces
    // those files, and removing the package never reaches the user's settings or posts.
    const QDir root(m_packageRoot);
    // Hidden entries are included, so a stray dot file at the root of the package would be noticed
    // as well.
    QCOMPARE(root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("usr")});
    const QString control = m_work.filePath(QStringLiteral("control"));
    // Unpacks the package's control files, where maintainer scripts such as postinst or prerm
    // would lie if there were any.
    const Run extract =
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("--control"), m_package, control});
    QVERIFY2(extract.exitCode == 0, qPrintable(extract.output));
    QStringList controlFiles = QDir(control).entryList(QDir::Files);
    controlFiles.sort();
    // The whole list is compared, so any further control file fails the test, not only a script.
    // The extra parentheses keep the macro from splitting its arguments at the comma between the
    // names.
    QCOMPARE(controlFiles, (QStringList{QStringLiteral("control"), QStringLiteral("md5sums")}));
}

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
