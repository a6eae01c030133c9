/*
 * Checks that the theme's colours can be read, that a stored name leads to the right look, and
 * that applying a look reaches the application's palette. The contrast test takes its rows from
 * Theme::palette and Theme::colours for both looks, so a changed colour is tested without touching
 * the table. The palette test works on the one QApplication, whose state carries over from step to
 * step, so the order of its calls matters.
 */
#include "contrast.h"
#include "ui/theme.h"

#include <QApplication>
#include <QTest>

namespace {

// Keeps the alpha byte of the value. QColor's own constructor from a QRgb ignores it and makes
// each colour opaque.
QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void textIsReadableOnItsBackground_data();
    void textIsReadableOnItsBackground();
    void lookIsReadFromTheStore_data();
    void lookIsReadFromTheStore();
    void applyingALookChangesTheApplicationsPalette();
};

void TestTheme::textIsReadableOnItsBackground_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    for (const Theme::Look look : {Theme::Look::light, Theme::Look::dark}) {
        const QString name = Theme::storedName(look);
        const QPalette palette = Theme::palette(look);
        const Theme::Colours &c = Theme::colours(look);
        // Puts the look's name before the pair, so the same pair has a distinct row name in each
        // look. The return type is spelled out because the caller streams its cells into the
        // reference; a plain lambda would try to return a copy.
        const auto row = [&name](const char *pair) -> QTestData & {
            return QTest::newRow(qPrintable(name + QStringLiteral(": ") + QLatin1String(pair)));
        };
        // Each pair is a foreground role and the background it is drawn on. Link stands here twice
        // because links appear both on windows and on text areas.
        const std::pair<QPalette::ColorRole, QPalette::ColorRole> roles[] = {
            {QPalette::WindowText, QPalette::Window},
            {QPalette::Text, QPalette::Base},
            {QPalette::ButtonText, QPalette::Button},
            {QPalette::HighlightedText, QPalette::Highlight},
            {QPalette::ToolTipText, QPalette::ToolTipBase},
            {QPalette::Link, QPalette::Window},
            {QPalette::Link, QPalette::Base},
        };
        for (const auto &[text, background] : roles) {
            // Roles go into the name as their enum numbers, so WindowText on Window reads "0 on 10
            // (palette roles)". The array is a named variable because the pointer taken from it
            // below must stay valid during the call.
            const QByteArray pair = QByteArray::number(int(text)) + " on " +
                                    QByteArray::number(int(background)) + " (palette roles)";
            row(pair.constData()) << palette.color(text) << palette.color(background);
        }
        row("body text on the canvas") << rgba(c.bodyText) << rgba(c.canvas);
        row("body text on a card") << rgba(c.bodyText) << rgba(c.card);
        row("secondary text on the canvas") << rgba(c.secondaryText) << rgba(c.canvas);
        row("accent on the canvas") << rgba(c.accent) << rgba(c.canvas);
        // The title, like the two texts after it, is white in both looks, so only the ground
        // behind it differs between them.
        row("app bar title") << QColor(Qt::white) << rgba(c.appBar);
        row("selected text") << QColor(Qt::white) << rgba(c.highlight);
        // The toast's black has an alpha of 190 out of 255, so the canvas shows through. The ratio
        // is taken against the mixed colour, which differs from look to look.
        row("toast") << QColor(Qt::white) << Contrast::over(QColor(0, 0, 0, 190), rgba(c.canvas));
    }
}

void TestTheme::textIsReadableOnItsBackground()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    const double ratio = Contrast::contrast(text, background);
    // 4.5:1 is the least contrast that WCAG level AA asks for text of normal size; exactly 4.5
    // passes. The message names both colours and the ratio to two places, since the row name alone
    // does not show them.
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                          .arg(text.name(QColor::HexArgb), background.name())
                                          .arg(ratio, 0, 'f', 2)));
}

// Only the exact name "dark" gives the dark look. A missing, misspelt or damaged value falls back
// to the light one instead of failing.
void TestTheme::lookIsReadFromTheStore_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("dark");
    QTest::newRow("absent") << QString() << false;
    QTest::newRow("light") << "light" << false;
    QTest::newRow("dark") << "dark" << true;
    QTest::newRow("another case is no name") << "Dark" << false;
    QTest::newRow("corrupt") << "{\"x\":" << false;
    QTest::newRow("empty") << "" << false;
}

void TestTheme::lookIsReadFromTheStore()
{
    QFETCH(QString, stored);
    QFETCH(bool, dark);
    // A null cell stands for a key that is not in the store and becomes nullopt; any other cell is
    // handed over as a stored string.
    const auto value = stored.isNull() ? std::nullopt : std::optional(stored);
    const Theme::Look look = Theme::lookFromStored(value);
    QCOMPARE(look == Theme::Look::dark, dark);
    // Whatever look was read, writing its name and reading it again must give the same look.
    QCOMPARE(Theme::lookFromStored(Theme::storedName(look)), look);
}

void TestTheme::applyingALookChangesTheApplicationsPalette()
{
    auto &app = *qApp;
    // Applied without naming a look, then compared with the theme's plain colour constants.
    Theme::apply(app);
    QCOMPARE(QApplication::palette().color(QPalette::Window), rgba(Theme::canvasRgb));
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), rgba(Theme::primaryRgb));
    Theme::apply(app, Theme::Look::dark);
    QCOMPARE(Theme::look(), Theme::Look::dark);
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             rgba(Theme::colours(Theme::Look::dark).canvas));
    // Going back from dark shows that nothing of the dark palette is left behind: here the whole
    // palette is compared and not single roles.
    Theme::apply(app, Theme::Look::light);
    QCOMPARE(QApplication::palette(), Theme::palette(Theme::Look::light));
}

// Palettes belong to a QApplication, which this macro creates before the tests run; qApp above
// refers to it.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
