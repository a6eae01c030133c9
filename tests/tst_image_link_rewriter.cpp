#include "desktop/image_link_rewriter.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

namespace {

const QChar lineSeparator(0x2028);
const QChar paragraphSeparator(0x2029);

// The rewriting done the plain way: the patterns through QRegularExpression, with "." spelled out
// as the class it stands for (PCRE's own "." takes \r and U+2028), and QString's replace-all.
// Fine for short texts; the real one must also be linear on long lines.
QString plainRewrite(const QString &data)
{
    static const QString anyButBreak = QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
    static const QRegularExpression image(QStringLiteral("!\\[") + anyButBreak +
                                          QStringLiteral("*\\]\\((") + anyButBreak +
                                          QStringLiteral("+)\\)"));
    static const QRegularExpression tag(QStringLiteral("<img") + anyButBreak +
                                        QStringLiteral("*?(?:>|/>)"));
    static const QRegularExpression src(QStringLiteral("src=['\"]?([^'\"]*)['\"]?"));
    static const QRegularExpression opening(QStringLiteral("!\\[") + anyButBreak +
                                            QStringLiteral("*\\]\\("));
    const QString http = QStringLiteral("http");

    QString result = data;
    for (auto matches = image.globalMatch(data); matches.hasNext();) {
        const QString match = matches.next().captured();
        if (match.contains(QStringLiteral(".svg")))
            continue;
        QString suffixed = match;
        suffixed.replace(QStringLiteral(")"), QStringLiteral("?raw=true)"));
        QString replacement;
        if (suffixed.contains(http)) {
            QString target = suffixed;
            target.remove(opening).remove(QLatin1Char(')'));
            replacement =
                QLatin1Char('[') + suffixed + QStringLiteral("](") + target + QLatin1Char(')');
        }
        result.replace(match, replacement);
    }
    for (auto tags = tag.globalMatch(data); tags.hasNext();) {
        const QString match = tags.next().captured();
        QString replacement = match;
        for (auto attributes = src.globalMatch(match); attributes.hasNext();) {
            const QString attribute = attributes.next().captured();
            const qsizetype web = attribute.indexOf(http);
            if (web < 0)
                continue;
            const QString address =
                attribute.mid(web, attribute.size() - 1 - web) + QStringLiteral("?raw=true");
            replacement = QStringLiteral("[![](") + address + QStringLiteral(")](") + address +
                          QLatin1Char(')');
        }
        result.replace(match, replacement);
    }
    return result;
}

// Texts made of the pieces the patterns care about and one `filler` piece. A few runs of pieces are
// reused within one text, so that the same image, or one image inside another's line, shows up
// often.
QString generatedText(QRandomGenerator &random, const QString &filler)
{
    static const QStringList pieces = {
        QStringLiteral("!["),
        QStringLiteral("]"),
        QStringLiteral("("),
        QStringLiteral(")"),
        QStringLiteral("]("),
        QStringLiteral("![a]("),
        QStringLiteral("![a](b)"),
        QStringLiteral("![a](http://e.com/a.png)"),
        QStringLiteral("<img "),
        QStringLiteral("<img src="),
        QStringLiteral("src="),
        QStringLiteral("data-src="),
        QStringLiteral("<img src=\"http://e.com/a.png\">"),
        QStringLiteral("'"),
        QStringLiteral("\""),
        QStringLiteral(">"),
        QStringLiteral("/>"),
        QStringLiteral("/"),
        QStringLiteral("\n"),
        QStringLiteral("\r"),
        QString(lineSeparator),
        QString(paragraphSeparator),
        QStringLiteral("http"),
        QStringLiteral("http://e.com/a.png"),
        QStringLiteral(".svg"),
        QStringLiteral("?raw=true"),
        QStringLiteral("a"),
        QStringLiteral(" "),
        QStringLiteral("#"),
    };
    const auto run = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            const int piece = random.bounded(int(pieces.size()) + 1);
            text += piece < pieces.size() ? pieces[piece] : filler;
        }
        return text;
    };
    const QStringList reused = {run(random.bounded(2, 9)), run(random.bounded(2, 9)),
                                run(random.bounded(2, 9))};
    QString text;
    for (int parts = random.bounded(1, 12); parts > 0; --parts)
        text += random.bounded(5) < 2 ? reused[random.bounded(int(reused.size()))] : run(1);
    return text;
}

QString linkedWebImage(const QString &alt, const QString &address)
{
    const QString suffixed = address + QStringLiteral("?raw=true");
    return QStringLiteral("[![") + alt + QStringLiteral("](") + suffixed + QStringLiteral(")](") +
           suffixed + QLatin1Char(')');
}

QString linkedTagImage(const QString &address)
{
    return linkedWebImage(QString(), address);
}

} // namespace

class TestImageLinkRewriter : public QObject
{
    Q_OBJECT

private slots:
    void rewrites_data();
    void rewrites();
    void lineBreaksEndEveryMatch_data();
    void lineBreaksEndEveryMatch();
    void agreesWithThePlainWayOnGeneratedTexts_data();
    void agreesWithThePlainWayOnGeneratedTexts();
    void handlesMegabyteLines_data();
    void handlesMegabyteLines();
};

void TestImageLinkRewriter::rewrites_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");

    const QString logo = QStringLiteral("http://example.com/logo.png");
    const QString pic = QStringLiteral("http://example.com/pic.jpg");
    const QString securePic = QStringLiteral("https://example.com/pic.jpg");
    const QString a = QStringLiteral("http://example.com/a.png");

    // The worked examples.
    QTest::newRow("web image is linked")
        << QStringLiteral("![logo](http://example.com/logo.png)") << linkedWebImage("logo", logo);
    QTest::newRow("svg image is left alone")
        << QStringLiteral("![badge](https://example.com/badge.svg)")
        << QStringLiteral("![badge](https://example.com/badge.svg)");
    QTest::newRow("local image is removed")
        << QStringLiteral("![photo](images/photo.png)") << QString();
    QTest::newRow("local image is removed from its sentence")
        << QStringLiteral("See ![photo](images/photo.png) here") << QStringLiteral("See  here");
    QTest::newRow("img tag with double quotes")
        << QStringLiteral("<img src=\"http://example.com/pic.jpg\" width=\"300\">")
        << linkedTagImage(pic);
    QTest::newRow("self-closing img tag with single quotes")
        << QStringLiteral("<img src='https://example.com/pic.jpg'/>") << linkedTagImage(securePic);
    QTest::newRow("img tag without quotes")
        << QStringLiteral("<img src=http://example.com/pic.jpg>") << linkedTagImage(pic);
    QTest::newRow("img tag with local address is left alone")
        << QStringLiteral("<img src=\"images/pic.jpg\">")
        << QStringLiteral("<img src=\"images/pic.jpg\">");
    QTest::newRow("two images on one line form one link to the second address")
        << QStringLiteral("![a](http://example.com/1.png) ![b](http://example.com/2.png)")
        << QStringLiteral("[![a](http://example.com/1.png?raw=true) ![b](http://example.com/2.png"
                          "?raw=true)](http://example.com/2.png?raw=true)");

    // Edge cases.
    QTest::newRow("text without images is unchanged")
        << QStringLiteral("# Title\r\nSome (text) [link](x) <b>bold</b> ！中文\u2028end\n")
        << QStringLiteral("# Title\r\nSome (text) [link](x) <b>bold</b> ！中文\u2028end\n");
    QTest::newRow("empty text") << QString() << QString();
    QTest::newRow("local image takes the line up to its last parenthesis")
        << QStringLiteral("![a](b) text (note)") << QString();
    QTest::newRow("closing parenthesis right after the opening one still closes")
        << QStringLiteral("![a]() x)") << QString();
    QTest::newRow("linked image is linked again up to the link's end")
        << QStringLiteral("[![a](http://example.com/a.png)](http://example.com/page)")
        << QStringLiteral("[[![a](http://example.com/a.png?raw=true)](http://example.com/page"
                          "?raw=true)](http://example.com/page?raw=true)");
    QTest::newRow("empty address is not an image")
        << QStringLiteral("![a]()") << QStringLiteral("![a]()");
    QTest::newRow("http in the alt text counts")
        << QStringLiteral("![http logo](logo.png)")
        << QStringLiteral("[![http logo](logo.png?raw=true)](logo.png?raw=true)");
    QTest::newRow("parenthesis in the alt text gets the suffix too")
        << QStringLiteral("![a (big)](http://example.com/a.png)")
        << QStringLiteral("[![a (big?raw=true)](http://example.com/a.png?raw=true)]"
                          "(http://example.com/a.png?raw=true)");
    QTest::newRow("title stays inside the address")
        << QStringLiteral("![a](http://example.com/a.png \"Title\")")
        << QStringLiteral("[![a](http://example.com/a.png \"Title\"?raw=true)]"
                          "(http://example.com/a.png \"Title\"?raw=true)");
    QTest::newRow("svg in the alt text leaves the image alone")
        << QStringLiteral("![logo.svg](http://example.com/logo.png)")
        << QStringLiteral("![logo.svg](http://example.com/logo.png)");
    QTest::newRow("svg leaves a local image in place")
        << QStringLiteral("x ![a](images/a.svg) y") << QStringLiteral("x ![a](images/a.svg) y");
    QTest::newRow("upper-case SVG is not svg")
        << QStringLiteral("![a](http://example.com/a.SVG)")
        << linkedWebImage("a", QStringLiteral("http://example.com/a.SVG"));
    QTest::newRow("same image twice is rewritten once at each place")
        << QStringLiteral("![a](http://example.com/a.png)\ntext\n![a](http://example.com/a.png)")
        << linkedWebImage("a", a) + QStringLiteral("\ntext\n") + linkedWebImage("a", a);
    QTest::newRow("later src wins over data-src")
        << QStringLiteral("<img data-src=\"http://example.com/lazy.png\" "
                          "src=\"http://example.com/real.png\">")
        << linkedTagImage(QStringLiteral("http://example.com/real.png"));
    QTest::newRow("later data-src wins over src")
        << QStringLiteral("<img src=\"http://example.com/real.png\" "
                          "data-src=\"http://example.com/lazy.png\">")
        << linkedTagImage(QStringLiteral("http://example.com/lazy.png"));
    QTest::newRow("a src without http does not undo an earlier one")
        << QStringLiteral("<img src=\"http://example.com/a.png\" data-src=\"a.png\">")
        << linkedTagImage(a);
    QTest::newRow("img tag over two lines is left alone")
        << QStringLiteral("<img src=\"http://example.com/a.png\"\nwidth=\"3\">")
        << QStringLiteral("<img src=\"http://example.com/a.png\"\nwidth=\"3\">");
    QTest::newRow("img tag without src is left alone")
        << QStringLiteral("<img alt=\"http\">") << QStringLiteral("<img alt=\"http\">");
    QTest::newRow("img tag ends at its first >")
        << QStringLiteral("<img src=\"http://example.com/a.png\" alt=\"a > b\"> after")
        << linkedTagImage(a) + QStringLiteral(" b\"> after");
    QTest::newRow("unquoted src runs to the end of the tag")
        << QStringLiteral("<img src=http://example.com/a.png width=3>")
        << linkedTagImage(QStringLiteral("http://example.com/a.png width=3"));
    QTest::newRow("img tag replaced wherever it occurs")
        << QStringLiteral(
               "<img src=\"http://example.com/a.png\"><img src=\"http://example.com/a.png\">")
        << linkedTagImage(a) + linkedTagImage(a);
    QTest::newRow("image in a code block is rewritten")
        << QStringLiteral("```\n![a](http://example.com/a.png)\n```")
        << QStringLiteral("```\n") + linkedWebImage("a", a) + QStringLiteral("\n```");
    QTest::newRow("image in inline code is removed")
        << QStringLiteral("`![a](b)`") << QStringLiteral("``");
    QTest::newRow("img tag in inline code is replaced")
        << QStringLiteral("`<img src=\"http://example.com/a.png\">`")
        << QLatin1Char('`') + linkedTagImage(a) + QLatin1Char('`');
    QTest::newRow("address with a query gets a second question mark")
        << QStringLiteral("![a](http://example.com/a.png?s=2)")
        << linkedWebImage("a", QStringLiteral("http://example.com/a.png?s=2"));
    QTest::newRow("img tag address with a query gets a second question mark")
        << QStringLiteral("<img src=\"http://example.com/a.png?s=2\">")
        << linkedTagImage(QStringLiteral("http://example.com/a.png?s=2"));
    QTest::newRow("image and img tag on one line")
        << QStringLiteral("![a](http://example.com/a.png) <img src=\"http://example.com/pic.jpg\">")
        << linkedWebImage("a", a) + QLatin1Char(' ') + linkedTagImage(pic);

    // Each replacement acts on the text rewritten so far, everywhere in it.
    QTest::newRow("an image equal to another's rewritten address is rewritten inside it too")
        << QStringLiteral("![a](http://example.com/a.png)\n![a](http://example.com/a.png?raw=true)")
        << QLatin1Char('[') + linkedWebImage("a", a + QStringLiteral("?raw=true")) +
               QStringLiteral("](http://example.com/a.png?raw=true)\n") +
               linkedWebImage("a", a + QStringLiteral("?raw=true"));
    QTest::newRow("an earlier local image removed inside a later line spoils that line's match")
        << QStringLiteral("![a](b)\n![a](b) and ![c](http://example.com/c.png)")
        << QStringLiteral("\n and ![c](http://example.com/c.png)");
    QTest::newRow("an img tag inside a rewritten image is replaced in both copies")
        << QStringLiteral("![a](http://example.com/a.png <img src=http://example.com/pic.jpg>)")
        << QStringLiteral("[![a](http://example.com/a.png ") + linkedTagImage(pic) +
               QStringLiteral("?raw=true)](http://example.com/a.png ") + linkedTagImage(pic) +
               QStringLiteral("?raw=true)");
}

void TestImageLinkRewriter::rewrites()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QCOMPARE(ImageLinkRewriter::rewrite(input), output);
}

void TestImageLinkRewriter::lineBreaksEndEveryMatch_data()
{
    QTest::addColumn<QChar>("lineBreak");
    QTest::newRow("line feed") << QChar(u'\n');
    QTest::newRow("carriage return") << QChar(u'\r');
    QTest::newRow("line separator") << lineSeparator;
    QTest::newRow("paragraph separator") << paragraphSeparator;
}

void TestImageLinkRewriter::lineBreaksEndEveryMatch()
{
    QFETCH(QChar, lineBreak);
    const QString split = QStringLiteral("![a](http://example.com/a.png") + lineBreak +
                          QStringLiteral(") <img src=\"http://example.com/b.png\"") + lineBreak +
                          QStringLiteral("/>");
    QCOMPARE(ImageLinkRewriter::rewrite(split), split);

    const QString twoLines = QStringLiteral("![a](b) (c") + lineBreak + QStringLiteral("d)");
    QCOMPARE(ImageLinkRewriter::rewrite(twoLines),
             QStringLiteral(" (c") + lineBreak + QStringLiteral("d)"));
}

void TestImageLinkRewriter::agreesWithThePlainWayOnGeneratedTexts_data()
{
    QTest::addColumn<int>("texts");
    QTest::addColumn<QString>("filler");
    QTest::newRow("short texts") << 20000 << QStringLiteral("b");
    QTest::newRow("lines of several thousand characters") << 500 << QString(5000, QLatin1Char('b'));
    QTest::newRow("texts with images of several thousand characters")
        << 500
        << QStringLiteral("![a](http://e.com/") + QString(5000, QLatin1Char('b')) +
               QStringLiteral(".png)");
}

void TestImageLinkRewriter::agreesWithThePlainWayOnGeneratedTexts()
{
    QFETCH(int, texts);
    QFETCH(QString, filler);
    QRandomGenerator random(20240611);
    int rewritten = 0;
    for (int i = 0; i < texts; ++i) {
        const QString input = generatedText(random, filler);
        const QString expected = plainRewrite(input);
        const QString actual = ImageLinkRewriter::rewrite(input);
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("input %1 gave %2, expected %3")
                                 .arg(QString::fromLatin1(input.toUtf8().toPercentEncoding()),
                                      QString::fromLatin1(actual.toUtf8().toPercentEncoding()),
                                      QString::fromLatin1(expected.toUtf8().toPercentEncoding()))));
        if (actual != input)
            ++rewritten;
    }
    // The comparison means little unless many of the texts hold something to rewrite.
    QVERIFY2(rewritten > texts / 2, qPrintable(QString::number(rewritten)));
}

void TestImageLinkRewriter::handlesMegabyteLines_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");

    const qsizetype megabyte = 1 << 20;
    const auto filled = [&](const QString &unit) { return unit.repeated(megabyte / unit.size()); };
    const auto unchanged = [&](const char *name, const QString &unit) {
        const QString text = filled(unit);
        QTest::newRow(name) << text << text;
    };
    unchanged("image openings", QStringLiteral("!["));
    unchanged("image starts with address", QStringLiteral("![a]("));
    unchanged("img tag openings", QStringLiteral("<img"));
    unchanged("link middles", QStringLiteral("]("));
    unchanged("closing parentheses", QStringLiteral(")"));
    const QString unclosedTag = filled(QStringLiteral("<img")) + QLatin1Char('>');
    QTest::newRow("img tag openings then one >") << unclosedTag << unclosedTag;

    QTest::newRow("local images on one line") << filled(QStringLiteral("![a](b)")) << QString();

    const QString web = QStringLiteral("![a](http://e.com/a.png)");
    const QString suffixed = QStringLiteral("![a](http://e.com/a.png?raw=true)");
    const qsizetype copies = megabyte / web.size();
    QTest::newRow("web images on one line") << web.repeated(copies)
                                            << QLatin1Char('[') + suffixed.repeated(copies) +
                                                   QStringLiteral("](http://e.com/a.png?raw=true)");
    QTest::newRow("web images on their own lines")
        << (web + QLatin1Char('\n')).repeated(copies)
        << (linkedWebImage("a", QStringLiteral("http://e.com/a.png")) + QLatin1Char('\n'))
               .repeated(copies);

    const QString openings = filled(QStringLiteral("!["));
    QTest::newRow("image openings then one address")
        << openings + QStringLiteral("](http://e.com/x)")
        << QLatin1Char('[') + openings +
               QStringLiteral("](http://e.com/x?raw=true)](http://e.com/x?raw=true)");

    const QString tag = QStringLiteral("<img src=http://e.com/a.png>");
    QTest::newRow("img tags on one line")
        << tag.repeated(megabyte / tag.size())
        << linkedTagImage(QStringLiteral("http://e.com/a.png")).repeated(megabyte / tag.size());

    const QString parentheses = filled(QStringLiteral(")"));
    const QString longLocalImage = QStringLiteral("![](") + QString(5000, QLatin1Char(')'));
    QTest::newRow("long image looked for in a long run of parentheses")
        << longLocalImage + QLatin1Char('\n') + QStringLiteral("![") + parentheses
        << QLatin1Char('\n') + QStringLiteral("![") + parentheses;
    QTest::newRow("long image found after a long run of parentheses")
        << longLocalImage + QLatin1Char('\n') + QStringLiteral("![") + parentheses +
               QLatin1Char(' ') + longLocalImage
        << QLatin1Char('\n') + QStringLiteral("![") + parentheses + QLatin1Char(' ');
    const QString localImage = QStringLiteral("![](") + QString(4000, QLatin1Char(')'));
    QTest::newRow("image found after a long run of parentheses")
        << localImage + QLatin1Char('\n') + parentheses + localImage
        << QLatin1Char('\n') + parentheses;

    const QString sources = filled(QStringLiteral("<img src=http"));
    const QString address = sources.mid(9);
    QTest::newRow("img tag openings with src in one tag")
        << sources + QLatin1Char('>') << linkedTagImage(address);
}

void TestImageLinkRewriter::handlesMegabyteLines()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    const QString actual = ImageLinkRewriter::rewrite(input);
    QCOMPARE(actual.size(), output.size());
    QVERIFY(actual == output);
}

QTEST_GUILESS_MAIN(TestImageLinkRewriter)
#include "tst_image_link_rewriter.moc"
