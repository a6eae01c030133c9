/*
 * Checks ImageLinkRewriter::rewrite, which links web images, removes local ones and turns img tags
 * into linked images. Three measures are used: input and output written by hand, a slow reference
 * rewriter, and the md4c parser. They lean on one another: rewrites() holds the reference to the
 * hand-written rows, readsImagesAsTheRendererDoes() holds its reading of images to md4c, and that
 * gives weight to its agreement with the real rewriter on random texts. Both random tests use
 * fixed seeds, so a failure can be repeated. The megabyte lines go to the real rewriter alone.
 */
#include "preview/image_link_rewriter.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <md4c.h>

#include <algorithm>
#include <cctype>

namespace {

// Both are Unicode line breaks that end a line here just as a line feed does, so no image or tag
// can reach across them.
const QChar lineSeparator(0x2028);
const QChar paragraphSeparator(0x2029);

// The rewriting done the plain way, to check the real one against. Each line is read as CommonMark
// describes it: a stack of the "[" and "![" seen, each "]" trying the nearest one with a tail
// matched by a pattern (PCRE's recursion pairs the parentheses); then images inside others and
// matches inside earlier ones are found by comparing every pair. Fine for short texts; the real one
// must also be linear on long lines.
class PlainRewriting
{
public:
    // Cuts the text at its line breaks, rewrites the lines one by one and puts each break back as
    // it was. A carriage return followed by a line feed simply has an empty line between the two.
    // What follows the last break, possibly nothing, is rewritten after the loop.
    QString rewrite(const QString &data) const
    {
        QString result;
        QString line;
        for (QChar c : data) {
            if (!isLineBreak(c)) {
                line += c;
                continue;
            }
            result += rewriteLine(line) + c;
            line.clear();
        }
        return result + rewriteLine(line);
    }

    // The addresses of all the images of a line, nested ones too, in order, backslash escapes
    // undone; those the renderer would give as the images' sources.
    QStringList addresses(const QString &line) const
    {
        QList<Made> made = madeIn(line);
        // madeIn() lists a match when its "]" is read, so an inner image comes before the one
        // around it. Sorting by start puts the outer one first, the order in which md4c enters
        // them.
        std::sort(made.begin(), made.end(),
                  [](const Made &a, const Made &b) { return a.begin < b.begin; });
        QStringList found;
        // The name after the colon is still the list; the loop variable that hides it exists only
        // in the body.
        for (const Made &made : made) {
            if (!made.image)
                continue;
            QString address;
            const QString written = content(made);
            for (qsizetype i = 0; i < written.size(); ++i) {
                // Steps over a backslash only when ASCII punctuation follows, so "a\).png" gives
                // "a).png" while "a\b" keeps its backslash.
                if (written[i] == u'\\' && i + 1 < written.size() && isPunctuation(written[i + 1]))
                    ++i;
                address += written[i];
            }
            found += address;
        }
        return found;
    }

    // Whether the tail of an image or link of the line holds a bracket.
    bool hasBracketInTail(const QString &line) const
    {
        const QList<Made> made = madeIn(line);
        return std::any_of(made.begin(), made.end(), [](const Made &m) {
            return m.tail.captured().contains(u'[') || m.tail.captured().contains(u']');
        });
    }

private:
    // An image or a link and the match of its tail.
    struct Made {
        // Offsets into the line: begin is at the "!" of an image or the "[" of a link, end is just
        // after the closing parenthesis. The positions stored in tail are offsets into the same
        // line, which rewrittenImage() uses to find the address inside the image.
        qsizetype begin;
        qsizetype end;
        bool image;
        QRegularExpressionMatch tail;
    };

    static bool isLineBreak(QChar c)
    {
        return c == u'\n' || c == u'\r' || c == lineSeparator || c == paragraphSeparator;
    }

    // The test for 128 comes first because std::ispunct is defined only for the values of an
    // unsigned char and EOF; it also limits escapes to ASCII, as in CommonMark.
    static bool isPunctuation(QChar c) { return c.unicode() < 128 && std::ispunct(c.unicode()); }

    // Whether a backslash escapes each character of the line.
    static QList<bool> escapes(const QString &line)
    {
        QList<bool> escaped(line.size(), false);
        // Moving i onto the escaped character keeps it from escaping the next one: in two
        // backslashes before "![" the second is escaped and the "!" is not. A backslash at the end
        // of the line escapes nothing, as the loop stops before it.
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            if (line[i] == u'\\' && isPunctuation(line[i + 1]))
                escaped[++i] = true;
        }
        return escaped;
    }

    // The images and links of a line, in the order they are made.
    QList<Made> madeIn(const QString &line) const
    {
        struct Opening {
            qsizetype at;
            bool image;
            bool active = true;
        };
        const QList<bool> escaped = escapes(line);
        QList<Opening> openings;
        QList<Made> made;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (escaped[i])
                continue;
            if (line[i] == u'[') {
                // An unescaped "!" directly before makes it an image. The stored position stays on
                // the bracket in both cases, which is why the start of an image is taken one
                // character earlier below.
                openings += {i, i > 0 && line[i - 1] == u'!' && !escaped[i - 1]};
                continue;
            }
            if (line[i] != u']' || openings.isEmpty())
                continue;
            // The opening is used up whether or not an image comes of it. In "![a ]b](c.png)" the
            // first "]" takes it and finds no tail, so the second has nothing left to pair with
            // and the text stays as it is.
            const Opening opening = openings.takeLast();
            const QRegularExpressionMatch tail = tailAt(line, i + 1);
            if (!opening.active || !tail.hasMatch())
                continue;
            made += {opening.image ? opening.at - 1 : opening.at, tail.capturedEnd(), opening.image,
                     tail};
            if (!opening.image) {
                // After a link, the link openings before it can make no link any more, while image
                // openings stay usable: in "[x [y](z) ![i](u)](p)" the outer bracket gives
                // nothing, so the image counts as standing outside a link.
                for (Opening &before : openings)
                    before.active = before.image;
            }
            // Goes on after the closing parenthesis, so brackets in an address or a title neither
            // open nor close anything. The loop adds back the 1 taken off here.
            i = tail.capturedEnd() - 1;
        }
        return made;
    }

    // The tail of an image or link at `at`, refused when the parentheses of its plain address
    // nest more than 32 deep.
    QRegularExpressionMatch tailAt(const QString &line, qsizetype at) const
    {
        // Anchoring makes the tail begin right after the "]"; without it the pattern would search
        // on and could pick up the tail of a later image.
        const QRegularExpressionMatch match =
            m_tail.match(line, at, QRegularExpression::NormalMatch,
                         QRegularExpression::AnchorAtOffsetMatchOption);
        const QString address = match.captured(QStringLiteral("address"));
        if (address.startsWith(u'<'))
            return match;
        int depth = 0;
        for (qsizetype i = 0; i < address.size(); ++i) {
            // Escaped parentheses are passed over. The pattern has already paired the others, so
            // only the depth is left to check: the 33rd one open at a time gives an empty match,
            // which madeIn() treats as no tail.
            if (address[i] == u'\\' && i + 1 < address.size() && isPunctuation(address[i + 1]))
                ++i;
            else if (address[i] == u'(' && ++depth > 32)
                return {};
            else if (address[i] == u')')
                --depth;
        }
        return match;
    }

    // The address as written, without the angle brackets of one written in them.
    static QString content(const Made &made)
    {
        const QString address = made.tail.captured(QStringLiteral("address"));
        return address.startsWith(u'<') ? address.mid(1, address.size() - 2) : address;
    }

    // Two equal spans do not count, as an image is also compared with itself and would otherwise
    // always lie inside another.
    static bool lies(const Made &inner, const Made &outer)
    {
        return outer.begin <= inner.begin && inner.end <= outer.end &&
               (outer.begin != inner.begin || outer.end != inner.end);
    }

    // Walks the line once. At each position it takes the outermost image starting there, else an
    // unescaped img tag, else one character, and after an image or a tag it goes on behind it.
    // Whatever lies inside is therefore kept or replaced with its surroundings: an image in the
    // attribute of a tag goes with the tag, and a tag in an alt text with the image.
    QString rewriteLine(const QString &line) const
    {
        const QList<Made> made = madeIn(line);
        const QList<bool> escaped = escapes(line);
        QString result;
        for (qsizetype i = 0; i < line.size();) {
            const auto image = std::find_if(made.begin(), made.end(), [&](const Made &m) {
                return m.image && m.begin == i &&
                       std::none_of(made.begin(), made.end(), [&](const Made &outer) {
                           return outer.image && lies(m, outer);
                       });
            });
            const QRegularExpressionMatch tag =
                m_tag.match(line, i, QRegularExpression::NormalMatch,
                            QRegularExpression::AnchorAtOffsetMatchOption);
            // An image starts with "!" and a tag with "<", so the two never compete for the same
            // position.
            if (image != made.end()) {
                const bool inLink = std::any_of(made.begin(), made.end(), [&](const Made &link) {
                    return !link.image && lies(*image, link);
                });
                result += rewrittenImage(line.mid(image->begin, image->end - image->begin), *image,
                                         inLink);
                i = image->end;
            } else if (tag.hasMatch() && !escaped[i]) {
                result += rewrittenTag(tag.captured());
                i = tag.capturedEnd();
            } else {
                result += line[i++];
            }
        }
        return result;
    }

    static QString suffixed(const QString &address)
    {
        // Splits at the first "#" so that raw=true lands in the query: "a.png?s=2#x" becomes
        // "a.png?s=2&raw=true#x". An address without a query gets "?", one with a query gets "&",
        // and a query that already ends in either gets no separator.
        QString beforeFragment = address.section(u'#', 0, 0);
        const QString fragment = address.mid(beforeFragment.size());
        if (!beforeFragment.contains(u'?'))
            beforeFragment += QStringLiteral("?");
        else if (!beforeFragment.endsWith(u'?') && !beforeFragment.endsWith(u'&'))
            beforeFragment += QStringLiteral("&");
        return beforeFragment + QStringLiteral("raw=true") + fragment;
    }

    static QString rewrittenImage(const QString &image, const Made &made, bool inLink)
    {
        const QString address = content(made);
        // The order of the checks matters. They search the whole image, alt text and title
        // included, and are case-sensitive: ".svg" anywhere keeps the image untouched, even a
        // local one, and only after that does a missing "http" remove it by returning an empty
        // string.
        if (address.isEmpty() || image.contains(QStringLiteral(".svg")))
            return image;
        if (!image.contains(QStringLiteral("http")))
            return QString();
        const bool inAngleBrackets = made.tail.captured(QStringLiteral("address")).startsWith(u'<');
        const QString target = suffixed(address);
        // Turns the position of the address in the line into one in the image, past the "<" if
        // there is one. Cutting there leaves the alt text, blanks and title around the address as
        // written.
        const qsizetype begin = made.tail.capturedStart(QStringLiteral("address")) - made.begin +
                                (inAngleBrackets ? 1 : 0);
        const QString linked = image.left(begin) + target + image.mid(begin + address.size());
        if (inLink)
            return linked;
        // The link repeats the address without the title. The angle brackets have to be repeated
        // too, since the address may hold blanks, which a plain one cannot.
        return QLatin1Char('[') + linked + QStringLiteral("](") +
               (inAngleBrackets ? QLatin1Char('<') + target + QLatin1Char('>') : target) +
               QLatin1Char(')');
    }

    QString rewrittenTag(const QString &tag) const
    {
        QString replacement = tag;
        // The pattern also finds the src= inside data-src=. Later attributes with "http" overwrite
        // the replacement, so the last one wins; those without it are passed over, and a tag with
        // none comes back unchanged.
        for (auto attributes = m_src.globalMatch(tag); attributes.hasNext();) {
            const QString attribute = attributes.next().captured();
            const qsizetype web = attribute.indexOf(QStringLiteral("http"));
            if (web < 0)
                continue;
            // The attribute ends in a quote or, failing one, in the ">" of the tag, so its last
            // character is never part of the address. Starting at "http" drops the name, the
            // opening quote and whatever else stands before it.
            const QString address = suffixed(attribute.mid(web, attribute.size() - 1 - web));
            replacement = QStringLiteral("[![](") + address + QStringLiteral(")](") + address +
                          QLatin1Char(')');
        }
        return replacement;
    }

    // A character other than `others`: an escaped one or a backslash that escapes nothing.
    static QString escapeOr(const QString &others)
    {
        // The last part of the pattern lets a backslash stand for itself when no ASCII punctuation
        // follows. The sets passed in leave the backslash out, so a backslash can be read in only
        // one way and the pattern has no second way to try.
        return QStringLiteral("(?:%1|\\\\[!-/:-@\\[-`{-~]|\\\\(?![!-/:-@\\[-`{-~]))").arg(others);
    }

    // "(", blanks, ")" alone or an address in angle brackets or plain, an optional title after
    // blanks, blanks, ")".
    static QString tail()
    {
        const QString blank = QStringLiteral("[ \\t\\v\\f]");
        // The group calls itself for what stands between two parentheses, so they must pair up:
        // "a_(1).png" fits, "b(c.png" does not. The check for "<" applies to the start only and
        // leaves such addresses to the other form.
        const QString plain = QStringLiteral("(?!<)(?<plain>(?:%1|\\((?&plain)?\\))+)")
                                  .arg(escapeOr(QStringLiteral("[^\\x00-\\x20\\x7f()\\\\]")));
        const QString angle = QStringLiteral("<%1*>").arg(escapeOr(QStringLiteral("[^<>\\\\]")));
        // At least one blank has to come before a title. Without it the quotes become part of a
        // plain address, as in b.png"Title", while after an address in angle brackets the tail
        // does not match at all.
        const QString title =
            QStringLiteral("(?:%1+(?:\"%2*\"|'%3*'|\\(%4*\\)))?")
                .arg(blank, escapeOr(QStringLiteral("[^\"\\\\]")),
                     escapeOr(QStringLiteral("[^'\\\\]")), escapeOr(QStringLiteral("[^()\\\\]")));
        // The first choice, a closing parenthesis alone, lets "()" count as a tail without an
        // address. Such an image is made and then left as it is by rewrittenImage().
        return QStringLiteral("\\(%1*(?:\\)|(?<address>%2|%3)%4%1*\\))")
            .arg(blank, angle, plain, title);
    }

    const QRegularExpression m_tail{tail()};
    const QRegularExpression m_tag{QStringLiteral("<img[^>]*>")};
    const QRegularExpression m_src{QStringLiteral("src=['\"]?([^'\"]*)['\"]?")};
};

// The sources of the images the renderer's parser finds in a text, empty ones left out.
QStringList imageSourcesOf(const QString &text)
{
    // Deriving from MD_PARSER lets one object be both the table of callbacks and the user data
    // they get back, so that they can reach sources without capturing anything; a lambda that
    // captured could not become a C function pointer. The empty braces set the fields not assigned
    // below to zero.
    struct Parser : MD_PARSER {
        QStringList sources;
    } parser{};
    parser.flags = MD_DIALECT_GITHUB;
    // A callback returning 0 tells md4c to go on; any other value would stop the parse.
    parser.enter_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
    parser.leave_block = parser.enter_block;
    parser.enter_span = [](MD_SPANTYPE type, void *detail, void *self) {
        const MD_ATTRIBUTE &source = static_cast<MD_SPAN_IMG_DETAIL *>(detail)->src;
        if (type == MD_SPAN_IMG && source.size > 0)
            static_cast<Parser *>(self)->sources += QString::fromUtf8(source.text, source.size);
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE, void *, void *) { return 0; };
    parser.text = [](MD_TEXTTYPE, const MD_CHAR *, MD_SIZE, void *) { return 0; };
    // Named so that the bytes live through the parse, as md4c works on the buffer it is given; the
    // sources are copied into strings of their own.
    const QByteArray utf8 = text.toUtf8();
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &parser);
    return parser.sources;
}

// Texts made of the pieces the patterns care about and one `filler` piece. A few runs of pieces are
// reused within one text, so that the same image, or the same opening in other surroundings, shows
// up often.
const QStringList textPieces = {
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
    QStringLiteral("["),
    QStringLiteral("\\"),
    QStringLiteral("<"),
    QStringLiteral("\t"),
    QStringLiteral("\x01"),
    QStringLiteral("&"),
    QStringLiteral("?s=2"),
    QStringLiteral(" \"t\""),
    QStringLiteral(" 't'"),
    QStringLiteral(" (t)"),
    QStringLiteral("![a](<http://e.com/a b.png>)"),
    QStringLiteral("![a](http://e.com/a.png \"t\")"),
    QStringLiteral("[![a](http://e.com/a.png)](http://e.com/p)"),
};

// Single marks, so that every way of nesting, escaping and closing them turns up.
const QStringList markPieces = {
    QStringLiteral("!"),  QStringLiteral("["),    QStringLiteral("]"),  QStringLiteral("("),
    QStringLiteral(")"),  QStringLiteral("<"),    QStringLiteral(">"),  QStringLiteral("\\"),
    QStringLiteral(" "),  QStringLiteral("\""),   QStringLiteral("'"),  QStringLiteral("!["),
    QStringLiteral("]("), QStringLiteral("http"), QStringLiteral("a"),  QStringLiteral(".svg"),
    QStringLiteral("?"),  QStringLiteral("#"),    QStringLiteral("\n"), QStringLiteral("<img src="),
};

// Texts of random runs of `pieces` and `filler`; when `framed`, the runs fill the alt text, address
// and surroundings of images, so that most texts come close to holding one.
QString generatedText(QRandomGenerator &random, const QStringList &pieces, const QString &filler,
                      bool framed)
{
    // Draws count pieces. bounded() leaves its upper limit out, so the numbers run from 0 to the
    // number of pieces, and that last one stands for the filler, which is as likely as any single
    // entry of the list.
    const auto run = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            const int piece = random.bounded(int(pieces.size()) + 1);
            text += piece < pieces.size() ? pieces[piece] : filler;
        }
        return text;
    };
    if (framed) {
        QString text;
        // One to three images, each with up to three pieces in its alt text, up to four in its
        // address and up to two on either side. The pieces may themselves be brackets or line
        // feeds, so not every frame ends up as an image.
        for (int images = random.bounded(1, 4); images > 0; --images)
            text += run(random.bounded(3)) + QStringLiteral("![") + run(random.bounded(4)) +
                    QStringLiteral("](") + run(random.bounded(5)) + QLatin1Char(')') +
                    run(random.bounded(3));
        return text;
    }
    // Three runs of two to eight pieces. Each of the one to eleven parts below is one of them with
    // a chance of two in five and otherwise a single fresh piece.
    const QStringList reused = {run(random.bounded(2, 9)), run(random.bounded(2, 9)),
                                run(random.bounded(2, 9))};
    QString text;
    for (int parts = random.bounded(1, 12); parts > 0; --parts)
        text += random.bounded(5) < 2 ? reused[random.bounded(int(reused.size()))] : run(1);
    return text;
}

// Builds the expected output for an address without query, fragment or angle brackets, since it
// adds "?raw=true" at the end. Rows with such addresses, or with a title, write their output out.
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
    void readsImagesAsTheRendererDoes();
    void agreesWithThePlainWayOnGeneratedTexts_data();
    void agreesWithThePlainWayOnGeneratedTexts();
    void handlesMegabyteLines_data();
    void handlesMegabyteLines();
};

// Rows give a text and what it must become; unchanged() adds one that must stay as it is.
// rewrites() checks them against both the real rewriter and the reference, so a change in
// behaviour has to be made in both.
void TestImageLinkRewriter::rewrites_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    const auto unchanged = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << text;
    };

    const QString logo = QStringLiteral("http://example.com/logo.png");
    const QString pic = QStringLiteral("http://example.com/pic.jpg");
    const QString securePic = QStringLiteral("https://example.com/pic.jpg");
    const QString a = QStringLiteral("http://example.com/a.png");
    const QString b = QStringLiteral("http://example.com/b.png");

    // The worked examples.
    QTest::newRow("web image is linked")
        << QStringLiteral("![logo](http://example.com/logo.png)") << linkedWebImage("logo", logo);
    unchanged("svg image is left alone", QStringLiteral("![badge](https://example.com/badge.svg)"));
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
    unchanged("img tag with local address is left alone",
              QStringLiteral("<img src=\"images/pic.jpg\">"));
    QTest::newRow("mend: two images on one line are linked each to its own address")
        << QStringLiteral("![a](http://example.com/a.png) ![b](http://example.com/b.png)")
        << linkedWebImage("a", a) + QLatin1Char(' ') + linkedWebImage("b", b);

    // Edge cases.
    QTest::newRow("text without images is unchanged")
        << QStringLiteral("# Title\r\nSome (text) [link](x) <b>bold</b> ！中文\u2028end\n")
        << QStringLiteral("# Title\r\nSome (text) [link](x) <b>bold</b> ！中文\u2028end\n");
    unchanged("empty text", QString());
    QTest::newRow("mend: text after a local image is kept")
        << QStringLiteral("![a](b) text (note)") << QStringLiteral(" text (note)");
    QTest::newRow("mend: text after a web image is kept")
        << QStringLiteral("![a](http://example.com/a.png) text (note)")
        << linkedWebImage("a", a) + QStringLiteral(" text (note)");
    // The parentheses close at once, so the later ")" is ordinary text and not the end of an
    // address.
    unchanged("mend: an empty address is no image, whatever follows on its line",
              QStringLiteral("![a]() x)"));
    QTest::newRow("mend: an image already in a link gets the suffix but no second link")
        << QStringLiteral("[![a](http://example.com/a.png)](http://example.com/page)")
        << QStringLiteral("[![a](http://example.com/a.png?raw=true)](http://example.com/page)");
    unchanged("empty address is not an image", QStringLiteral("![a]()"));
    unchanged("blank address is not an image", QStringLiteral("![a]( )"));
    unchanged("empty address in angle brackets is not an image", QStringLiteral("![a](<>)"));
    // The address itself has no "http"; the one in the alt text is enough to link the image
    // instead of removing it.
    QTest::newRow("http in the alt text counts")
        << QStringLiteral("![http logo](logo.png)")
        << QStringLiteral("[![http logo](logo.png?raw=true)](logo.png?raw=true)");
    QTest::newRow("mend: a parenthesis in the alt text stays as it is")
        << QStringLiteral("![a (big)](http://example.com/a.png)") << linkedWebImage("a (big)", a);
    QTest::newRow("mend: a title stays a title, after the address")
        << QStringLiteral("![a](http://example.com/a.png \"Title\")")
        << QStringLiteral("[![a](http://example.com/a.png?raw=true \"Title\")]"
                          "(http://example.com/a.png?raw=true)");
    QTest::newRow("title in single quotes")
        << QStringLiteral("![a](http://example.com/a.png 'Title')")
        << QStringLiteral("[![a](http://example.com/a.png?raw=true 'Title')]"
                          "(http://example.com/a.png?raw=true)");
    QTest::newRow("title in parentheses holding an escaped parenthesis")
        << QStringLiteral("![a](http://example.com/a.png (x \\( y))")
        << QStringLiteral("[![a](http://example.com/a.png?raw=true (x \\( y))]"
                          "(http://example.com/a.png?raw=true)");
    QTest::newRow("http in the title counts")
        << QStringLiteral("![a](a.png \"from http\")")
        << QStringLiteral("[![a](a.png?raw=true \"from http\")](a.png?raw=true)");
    unchanged("title in parentheses holding another ( makes no image",
              QStringLiteral("![a](b.png (x (y))"));
    unchanged("title right after an address in angle brackets makes no image",
              QStringLiteral("![a](<b.png>\"t\")"));
    QTest::newRow("blanks inside the parentheses stay")
        << QStringLiteral("![a](\t http://example.com/a.png  )")
        << QStringLiteral("[![a](\t http://example.com/a.png?raw=true  )]"
                          "(http://example.com/a.png?raw=true)");
    unchanged("unclosed title makes no image",
              QStringLiteral("![a](http://example.com/a.png \"Title)"));
    // The whole of b.png"Title" is the address and holds no "http", so the image is removed as a
    // local one.
    QTest::newRow("title without a blank before it is part of the address")
        << QStringLiteral("![a](b.png\"Title\")") << QString();
    unchanged("title over two lines makes no image", QStringLiteral("![a](b.png \"Ti\ntle\")"));
    unchanged("address with a blank makes no image",
              QStringLiteral("![a](http://example.com/a b.png)"));
    unchanged("address with a control character makes no image",
              QStringLiteral("![a](http://example.com/a\u0001.png)"));
    QTest::newRow("address in angle brackets may hold blanks and keeps its brackets")
        << QStringLiteral("![a](<http://example.com/my pic.png>)")
        << QStringLiteral("[![a](<http://example.com/my pic.png?raw=true>)]"
                          "(<http://example.com/my pic.png?raw=true>)");
    QTest::newRow("address in angle brackets with a title")
        << QStringLiteral("![a](<a b.png> \"t\") x") << QStringLiteral(" x");
    QTest::newRow("paired parentheses stay in the address")
        << QStringLiteral("![a](http://example.com/a_(1).png)")
        << linkedWebImage("a", QStringLiteral("http://example.com/a_(1).png"));
    QTest::newRow("escaped parenthesis stays in the address")
        << QStringLiteral("![a](http://example.com/a\\).png) b")
        << linkedWebImage("a", QStringLiteral("http://example.com/a\\).png")) +
               QStringLiteral(" b");
    unchanged("unpaired parenthesis in the address makes no image",
              QStringLiteral("![a](b(c.png)"));
    // The x and its pairs hold no "http", so an image that is recognised disappears and leaves "
    // text"; at 33 pairs the text stays, which shows where the limit lies.
    const QString nested32 = QStringLiteral("x") + QString(32, u'(') + QString(32, u')');
    QTest::newRow("parentheses 32 deep in the address make an image")
        << QStringLiteral("![a](") + nested32 + QStringLiteral(") text") << QStringLiteral(" text");
    unchanged("parentheses 33 deep in the address make no image",
              QStringLiteral("![a](x") + QString(33, u'(') + QString(33, u')') + QLatin1Char(')'));
    QTest::newRow("paired brackets stay in the alt text")
        << QStringLiteral("![a [b] c](http://example.com/a.png)") << linkedWebImage("a [b] c", a);
    QTest::newRow("escaped bracket stays in the alt text")
        << QStringLiteral("![a \\] b](http://example.com/a.png)") << linkedWebImage("a \\] b", a);
    unchanged("unpaired bracket in the alt text makes no image", QStringLiteral("![a ]b](c.png)"));
    // Only the outer image is rewritten: the local one inside would be removed if it stood alone.
    QTest::newRow("an image in the alt text goes with its image")
        << QStringLiteral("![a ![b](b.png) c](http://example.com/a.png)")
        << linkedWebImage("a ![b](b.png) c", a);
    QTest::newRow("an image after an opening that pairs with nothing is read on its own")
        << QStringLiteral("![x ![a](http://example.com/a.png)")
        << QStringLiteral("![x ") + linkedWebImage("a", a);
    unchanged("escaped exclamation mark opens no image", QStringLiteral("\\![a](b.png)"));
    // The escaped bracket opens nothing, and the one after it has no "!" directly before it, so it
    // opens a link.
    unchanged("escaped bracket after an exclamation mark opens no image",
              QStringLiteral("!\\[[a](b.png)"));
    QTest::newRow("escaped backslash before an image does not escape it")
        << QStringLiteral("\\\\![a](b.png)") << QStringLiteral("\\\\");
    unchanged("svg in the alt text leaves the image alone",
              QStringLiteral("![logo.svg](http://example.com/logo.png)"));
    unchanged("svg leaves a local image in place", QStringLiteral("x ![a](images/a.svg) y"));
    QTest::newRow("svg leaves only its own image alone")
        << QStringLiteral("![a](a.svg) ![b](b.png) ![c](http://example.com/c.svg)")
        << QStringLiteral("![a](a.svg)  ![c](http://example.com/c.svg)");
    QTest::newRow("upper-case SVG is not svg")
        << QStringLiteral("![a](http://example.com/a.SVG)")
        << linkedWebImage("a", QStringLiteral("http://example.com/a.SVG"));
    QTest::newRow("upper-case HTTP is no web address")
        << QStringLiteral("![a](HTTP://example.com/a.png)") << QString();
    QTest::newRow("same image twice is rewritten once at each place")
        << QStringLiteral("![a](http://example.com/a.png)\ntext\n![a](http://example.com/a.png)")
        << linkedWebImage("a", a) + QStringLiteral("\ntext\n") + linkedWebImage("a", a);
    QTest::newRow("text between images is kept")
        << QStringLiteral("(x) ![a](http://example.com/a.png) and (y) ![b](b.png) then (z)")
        << QStringLiteral("(x) ") + linkedWebImage("a", a) + QStringLiteral(" and (y)  then (z)");
    QTest::newRow("image right after a link is linked")
        << QStringLiteral("[x](y) ![a](http://example.com/a.png)")
        << QStringLiteral("[x](y) ") + linkedWebImage("a", a);
    QTest::newRow("image among other words of a link's text gets no second link")
        << QStringLiteral("[see ![a](http://example.com/a.png) here](http://example.com/page)")
        << QStringLiteral("[see ![a](http://example.com/a.png?raw=true) here]"
                          "(http://example.com/page)");
    QTest::newRow("image in brackets that make no link is linked")
        << QStringLiteral("[see ![a](http://example.com/a.png) here]")
        << QStringLiteral("[see ") + linkedWebImage("a", a) + QStringLiteral(" here]");
    QTest::newRow("brackets closed inside the image's address make no link around it")
        << QStringLiteral("[![a](http://e.com/b](c))")
        << QStringLiteral("[[![a](http://e.com/b](c)?raw=true)](http://e.com/b](c)?raw=true)");
    QTest::newRow("image in brackets around a link is linked: a link holds no other link")
        << QStringLiteral("[x [y](z) ![i](http://e.com/i.png)](p)")
        << QStringLiteral("[x [y](z) [![i](http://e.com/i.png?raw=true)](http://e.com/i.png"
                          "?raw=true)](p)");
    QTest::newRow("local image in a link leaves the link")
        << QStringLiteral("[![a](a.png)](http://example.com/page)")
        << QStringLiteral("[](http://example.com/page)");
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
    // The tag is cut at the line feed: its first line has no ">" and its second no start.
    unchanged("img tag over two lines is left alone",
              QStringLiteral("<img src=\"http://example.com/a.png\"\nwidth=\"3\">"));
    unchanged("img tag without src is left alone", QStringLiteral("<img alt=\"http\">"));
    QTest::newRow("img tag ends at its first >")
        << QStringLiteral("<img src=\"http://example.com/a.png\" alt=\"a > b\"> after")
        << linkedTagImage(a) + QStringLiteral(" b\"> after");
    // Without quotes only the ">" ends the value, so the width becomes part of the address.
    QTest::newRow("unquoted src runs to the end of the tag")
        << QStringLiteral("<img src=http://example.com/a.png width=3>")
        << linkedTagImage(QStringLiteral("http://example.com/a.png width=3"));
    QTest::newRow("img tag replaced wherever it occurs")
        << QStringLiteral(
               "<img src=\"http://example.com/a.png\"><img src=\"http://example.com/a.png\">")
        << linkedTagImage(a) + linkedTagImage(a);
    unchanged("escaped img tag is left alone",
              QStringLiteral("\\<img src=\"http://example.com/a.png\">"));
    // Code is not recognised: fences and backticks are ordinary characters to the rewriter.
    QTest::newRow("image in a code block is rewritten")
        << QStringLiteral("```\n![a](http://example.com/a.png)\n```")
        << QStringLiteral("```\n") + linkedWebImage("a", a) + QStringLiteral("\n```");
    QTest::newRow("image in inline code is removed")
        << QStringLiteral("`![a](b)`") << QStringLiteral("``");
    QTest::newRow("img tag in inline code is replaced")
        << QStringLiteral("`<img src=\"http://example.com/a.png\">`")
        << QLatin1Char('`') + linkedTagImage(a) + QLatin1Char('`');
    QTest::newRow("mend: an address with a query gets &raw=true")
        << QStringLiteral("![a](http://example.com/a.png?s=2)")
        << QStringLiteral("[![a](http://example.com/a.png?s=2&raw=true)]"
                          "(http://example.com/a.png?s=2&raw=true)");
    QTest::newRow("mend: an img tag address with a query gets &raw=true")
        << QStringLiteral("<img src=\"http://example.com/a.png?s=2\">")
        << QStringLiteral("[![](http://example.com/a.png?s=2&raw=true)]"
                          "(http://example.com/a.png?s=2&raw=true)");
    QTest::newRow("an empty query takes the suffix without a second separator")
        << QStringLiteral("![a](http://example.com/a.png?) ![b](http://example.com/b.png?s=2&)")
        << QStringLiteral("[![a](http://example.com/a.png?raw=true)]"
                          "(http://example.com/a.png?raw=true) "
                          "[![b](http://example.com/b.png?s=2&raw=true)]"
                          "(http://example.com/b.png?s=2&raw=true)");
    QTest::newRow("the suffix goes before a fragment")
        << QStringLiteral("![a](http://example.com/a.png#top) <img src=\"http://e.com/b?s=2#x\">")
        << QStringLiteral("[![a](http://example.com/a.png?raw=true#top)]"
                          "(http://example.com/a.png?raw=true#top) "
                          "[![](http://e.com/b?s=2&raw=true#x)](http://e.com/b?s=2&raw=true#x)");
    QTest::newRow("image and img tag on one line")
        << QStringLiteral("![a](http://example.com/a.png) <img src=\"http://example.com/pic.jpg\">")
        << linkedWebImage("a", a) + QLatin1Char(' ') + linkedTagImage(pic);

    // Each match is rewritten once, where it stands; the rest of the text is never searched
    // for its text again.
    QTest::newRow("mend: an image with another's rewritten address is rewritten only once")
        << QStringLiteral("![a](http://example.com/a.png)\n![a](http://example.com/a.png?raw=true)")
        << linkedWebImage("a", a) + QLatin1Char('\n') +
               QStringLiteral("[![a](http://example.com/a.png?raw=true&raw=true)]"
                              "(http://example.com/a.png?raw=true&raw=true)");
    QTest::newRow("mend: a local image elsewhere leaves a line's other images alone")
        << QStringLiteral("![a](b)\n![a](b) and ![c](http://example.com/c.png)")
        << QStringLiteral("\n and ") +
               linkedWebImage("c", QStringLiteral("http://example.com/c.png"));
    // A blank ends a plain address, and what follows is no title, so no image is made and the tag
    // is read on its own.
    QTest::newRow("mend: an img tag after an address that makes no image is replaced alone")
        << QStringLiteral("![a](http://example.com/a.png <img src=http://example.com/pic.jpg>)")
        << QStringLiteral("![a](http://example.com/a.png ") + linkedTagImage(pic) +
               QLatin1Char(')');
    // The "http" of the tag makes the surrounding image count as a web image, so its local address
    // is linked.
    QTest::newRow("an img tag in the alt text stays part of its image")
        << QStringLiteral("![<img src=http://example.com/pic.jpg>](a.png) x")
        << QStringLiteral("[![<img src=http://example.com/pic.jpg>](a.png?raw=true)]"
                          "(a.png?raw=true) x");
    QTest::newRow("an image in an img tag stays part of the tag")
        << QStringLiteral("<img alt=\"![a](a.png)\" src=\"http://example.com/pic.jpg\">")
        << linkedTagImage(pic);
}

void TestImageLinkRewriter::rewrites()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QCOMPARE(ImageLinkRewriter::rewrite(input), output);
    // The comparison on generated texts is only as good as its reference.
    QCOMPARE(PlainRewriting().rewrite(input), output);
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
    // One break falls between the address and its closing parenthesis, the other inside the tag,
    // so neither is complete on one line and the text must stay.
    const QString split = QStringLiteral("![a](http://example.com/a.png") + lineBreak +
                          QStringLiteral(") <img src=\"http://example.com/b.png\"") + lineBreak +
                          QStringLiteral("/>");
    QCOMPARE(ImageLinkRewriter::rewrite(split), split);

    // The local image is complete before the break and goes; the parentheses that open before the
    // break and close after it stay.
    const QString twoLines = QStringLiteral("![a](b) (c") + lineBreak + QStringLiteral("d)");
    QCOMPARE(ImageLinkRewriter::rewrite(twoLines),
             QStringLiteral(" (c") + lineBreak + QStringLiteral("d)"));
}

void TestImageLinkRewriter::readsImagesAsTheRendererDoes()
{
    // Marks that start neither code, HTML tags, entities nor bare web addresses, which the
    // rewriting does not know; the "x " before each text keeps it an ordinary paragraph.
    const QStringList marks = {
        QStringLiteral("<"),  QStringLiteral("!"),  QStringLiteral("["), QStringLiteral("]"),
        QStringLiteral("("),  QStringLiteral(")"),  QStringLiteral(" "), QStringLiteral("\\"),
        QStringLiteral("\""), QStringLiteral("'"),  QStringLiteral("a"), QStringLiteral("!["),
        QStringLiteral("]("), QStringLiteral("\t"), QStringLiteral("#"), QStringLiteral("?"),
        QStringLiteral("/"),  QStringLiteral(">"),
    };
    QRandomGenerator random(20240612);
    const PlainRewriting plain;
    int compared = 0;
    int withImages = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString line = QStringLiteral("x ") + generatedText(random, marks, QString(), true);
        // The parser pairs every bracket of a line before it reads any address, so a bracket in an
        // address or a title may close an opening for it; CommonMark, and the rewriting, let no
        // bracket there count.
        if (plain.hasBracketInTail(line))
            continue;
        ++compared;
        const QStringList sources = imageSourcesOf(line);
        if (!sources.isEmpty())
            ++withImages;
        // The pattern "." drops empty addresses, as imageSourcesOf() does. What remains must agree
        // in number, order and text, with escapes undone on both sides.
        QVERIFY2(plain.addresses(line).filter(QRegularExpression(QStringLiteral("."))) == sources,
                 qPrintable(line));
    }
    // More than a third of the compared lines must hold an image, or the agreement would be mostly
    // about lines without any.
    QVERIFY2(withImages > compared / 3, qPrintable(QString::number(withImages)));
}

// The reference compares matches pair by pair and goes through their list again at each position,
// so its cost grows fast with line length; the rows with a filler of over 5,000 characters or just
// that many run 500 texts, the others 20,000.
void TestImageLinkRewriter::agreesWithThePlainWayOnGeneratedTexts_data()
{
    QTest::addColumn<int>("texts");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("filler");
    QTest::addColumn<bool>("framed");
    QTest::newRow("short texts") << 20000 << textPieces << QStringLiteral("b") << false;
    QTest::newRow("images made of single marks")
        << 20000 << markPieces << QStringLiteral("b") << true;
    QTest::newRow("lines of several thousand characters")
        << 500 << textPieces << QString(5000, QLatin1Char('b')) << false;
    // Here the filler is a complete web image with a long address, so long matches occur and not
    // just long stretches of plain text.
    QTest::newRow("texts with images of several thousand characters")
        << 500 << textPieces
        << QStringLiteral("![a](http://e.com/") + QString(5000, QLatin1Char('b')) +
               QStringLiteral(".png)")
        << false;
}

void TestImageLinkRewriter::agreesWithThePlainWayOnGeneratedTexts()
{
    QFETCH(int, texts);
    QFETCH(QStringList, pieces);
    QFETCH(QString, filler);
    QFETCH(bool, framed);
    QRandomGenerator random(20240611);
    const PlainRewriting plain;
    int rewritten = 0;
    for (int i = 0; i < texts; ++i) {
        const QString input = generatedText(random, pieces, filler, framed);
        const QString expected = plain.rewrite(input);
        const QString actual = ImageLinkRewriter::rewrite(input);
        // Percent-encoding keeps line separators and control characters readable in the message.
        // The three texts go into one call of arg() because it fills the places in a single pass:
        // with chained calls, an encoded slash, "%2F", in the first text would be taken for the
        // place of the second.
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("input %1 gave %2, expected %3")
                                 .arg(QString::fromLatin1(input.toUtf8().toPercentEncoding()),
                                      QString::fromLatin1(actual.toUtf8().toPercentEncoding()),
                                      QString::fromLatin1(expected.toUtf8().toPercentEncoding()))));
        if (actual != input)
            ++rewritten;
    }
    // The comparison means little unless many of the texts hold something to rewrite.
    QVERIFY2(rewritten > texts / 3, qPrintable(QString::number(rewritten)));
}

void TestImageLinkRewriter::handlesMegabyteLines_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");

    const qsizetype megabyte = 1 << 20;
    // Repeats the unit as often as it fits whole, so the result is a megabyte or slightly less.
    const auto filled = [&](const QString &unit) { return unit.repeated(megabyte / unit.size()); };
    const auto unchanged = [&](const char *name, const QString &unit) {
        const QString text = filled(unit);
        QTest::newRow(name) << text << text;
    };
    // Rows such as this one hold many starts and no end, here 524,288 openings. A rewriter that
    // searched to the end of the line from each of them would take time quadratic in the length.
    unchanged("image openings", QStringLiteral("!["));
    unchanged("image starts with address", QStringLiteral("![a]("));
    unchanged("img tag openings", QStringLiteral("<img"));
    unchanged("link middles", QStringLiteral("]("));
    unchanged("closing parentheses", QStringLiteral(")"));
    unchanged("unclosed titles", QStringLiteral("![a](http://e.com/a.png \"t"));
    unchanged("unclosed addresses in angle brackets", QStringLiteral("![a](<http://e.com/a"));
    unchanged("addresses with unpaired parentheses", QStringLiteral("![a](x("));
    unchanged("escaped image openings", QStringLiteral("\\![a](http://e.com/a.png)"));
    // The one ">" closes the first tag start, so the whole line is a single tag; it has no src and
    // stays.
    const QString unclosedTag = filled(QStringLiteral("<img")) + QLatin1Char('>');
    QTest::newRow("img tag openings then one >") << unclosedTag << unclosedTag;

    QTest::newRow("local images on one line") << filled(QStringLiteral("![a](b)")) << QString();

    const QString web = QStringLiteral("![a](http://e.com/a.png)");
    const QString linked = linkedWebImage("a", QStringLiteral("http://e.com/a.png"));
    const qsizetype copies = megabyte / web.size();
    QTest::newRow("web images on one line") << web.repeated(copies) << linked.repeated(copies);
    QTest::newRow("web images on their own lines") << (web + QLatin1Char('\n')).repeated(copies)
                                                   << (linked + QLatin1Char('\n')).repeated(copies);
    // Whether these images need links of their own is settled only by the "](" near the very end
    // of the line.
    QTest::newRow("web images in the text of one link")
        << QLatin1Char('[') + web.repeated(copies) + QStringLiteral("](http://e.com/page)")
        << QLatin1Char('[') + QStringLiteral("![a](http://e.com/a.png?raw=true)").repeated(copies) +
               QStringLiteral("](http://e.com/page)");

    // The only "]" takes the last opening; the ones before it stay as text. chopped(2) removes
    // that last opening, which the linked image with its empty alt text replaces.
    const QString openings = filled(QStringLiteral("!["));
    QTest::newRow("image openings then one address")
        << openings + QStringLiteral("](http://e.com/x)")
        << openings.chopped(2) + linkedWebImage(QString(), QStringLiteral("http://e.com/x"));
    // 524,288 brackets are open inside the image before the first one closes, and the opening of
    // the image is the last to be paired.
    const qsizetype depth = megabyte / 2;
    QTest::newRow("one image with nested brackets in its alt text")
        << QStringLiteral("![") + QString(depth, u'[') + QString(depth, u']') +
               QStringLiteral("](http://e.com/x)")
        << QStringLiteral("[![") + QString(depth, u'[') + QString(depth, u']') +
               QStringLiteral("](http://e.com/x?raw=true)](http://e.com/x?raw=true)");

    const QString tag = QStringLiteral("<img src=http://e.com/a.png>");
    QTest::newRow("img tags on one line")
        << tag.repeated(megabyte / tag.size())
        << linkedTagImage(QStringLiteral("http://e.com/a.png")).repeated(megabyte / tag.size());

    const QString parentheses = filled(QStringLiteral(")"));
    const QString emptyAddress = QStringLiteral("![](") + QString(5000, QLatin1Char(')'));
    QTest::newRow("image with an empty address before a long run of parentheses")
        << emptyAddress + QLatin1Char('\n') + QStringLiteral("![") + parentheses
        << emptyAddress + QLatin1Char('\n') + QStringLiteral("![") + parentheses;

    const QString sources = filled(QStringLiteral("<img src=http"));
    // mid(9) skips the first tag name and its src=. Without quotes the value runs to the single
    // ">", so everything from the first "http" on, further tag starts included, is one address.
    const QString address = sources.mid(9);
    QTest::newRow("img tag openings with src in one tag")
        << sources + QLatin1Char('>') << linkedTagImage(address);
}

void TestImageLinkRewriter::handlesMegabyteLines()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    const QString actual = ImageLinkRewriter::rewrite(input);
    // Comparing the sizes first gives a short message when they differ, and QVERIFY keeps the
    // megabyte texts themselves out of the report. Time is not measured, so a rewriter that is
    // slow on long lines shows up only as a slow run.
    QCOMPARE(actual.size(), output.size());
    QVERIFY(actual == output);
}

QTEST_GUILESS_MAIN(TestImageLinkRewriter)
#include "tst_image_link_rewriter.moc"
