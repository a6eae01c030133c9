#include "edit_fixtures.h"
#include "preview/image_link_rewriter.h"
#include "preview/rewritten_text.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Pieces that make, break and join images, img tags and lines.
const QStringList pieces = {
    QStringLiteral("![a](http://h/x.png)"),
    QStringLiteral("![b](pic.png)"),
    QStringLiteral("![c](http://h/z.svg)"),
    QStringLiteral("![d](http://h/q.png?s=2 \"T\")"),
    QStringLiteral("<img src=\"http://h/y.png\">"),
    QStringLiteral("<img src=\"local.png\"/>"),
    QStringLiteral("\n"),
    QStringLiteral("\r\n"),
    QStringLiteral("\u2028"),
    QStringLiteral("\u2029"),
    QStringLiteral("words "),
    QStringLiteral("("),
    QStringLiteral(")"),
    QStringLiteral("]("),
    QStringLiteral("!["),
    QStringLiteral("<img"),
    QStringLiteral(">"),
    QStringLiteral("x"),
};

// The rewriting applied to each line on its own, line breaks kept.
QString rewrittenLineByLine(const QString &text)
{
    QString out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const char16_t unit = i < text.size() ? text[i].unicode() : u'\n';
        if (unit != u'\n' && unit != u'\r' && unit != 0x2028 && unit != 0x2029)
            continue;
        out += ImageLinkRewriter::rewrite(text.mid(start, i - start));
        if (i < text.size())
            out += text[i];
        start = i + 1;
    }
    return out;
}

// Whether the rewriting of a text is that of its lines, each on its own.
bool rewritingIsLineLocal()
{
    const QString probe = QStringLiteral("![a](http://h/x.png)\n![b](p.png) ![a](http://h/x.png)");
    return ImageLinkRewriter::rewrite(probe) == rewrittenLineByLine(probe);
}

// The pieces that hold no image mark.
const QStringList plainPieces = [] {
    QStringList plain;
    for (const QString &piece : pieces) {
        if (!piece.contains(u"![") && !piece.contains(u"<img"))
            plain << piece;
    }
    return plain;
}();

// Images come one piece in twenty when rare, so that a text often has none.
QString randomPiece(QRandomGenerator &random, bool imagesRare)
{
    const QStringList &from = imagesRare && random.bounded(20) != 0 ? plainPieces : pieces;
    return from[random.bounded(from.size())];
}

QString randomText(QRandomGenerator &random, int pieceCount, bool imagesRare = false)
{
    QString text;
    for (int i = 0; i < pieceCount; ++i)
        text += randomPiece(random, imagesRare);
    return text;
}

QString edited(const QString &text, QRandomGenerator &random, bool imagesRare = false)
{
    const int position = int(random.bounded(text.size() + 1));
    switch (random.bounded(4)) {
    case 0:
        return QString(text).insert(position, randomPiece(random, imagesRare));
    case 1:
        return QString(text).remove(position, int(random.bounded(1, 30)));
    case 2:
        return QString(text).insert(position, randomText(random, 5, imagesRare));
    default:
        return QString(text).insert(position, QChar(u'a' + char16_t(random.bounded(26))));
    }
}

// Where each line starts, for any of the line breaks the rewriting respects.
QList<qsizetype> lineStarts(const QString &text)
{
    QList<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit == u'\n' || unit == u'\r' || unit == 0x2028 || unit == 0x2029)
            starts << i + 1;
    }
    return starts;
}

} // namespace

class TestRewrittenText : public QObject
{
    Q_OBJECT

private slots:
    void firstTextIsRewrittenWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("no images") << QStringLiteral("plain\nlines\n");
        QTest::newRow("web image") << QStringLiteral("a\n![x](http://h/p.png)\nb");
        QTest::newRow("local image") << QStringLiteral("![x](p.png) after");
        QTest::newRow("img tag") << QStringLiteral("<img src=\"http://h/p.png\">");
    }

    void firstTextIsRewrittenWhole()
    {
        QFETCH(QString, text);
        RewrittenText rewritten;
        QCOMPARE(rewritten.update(text), rewrittenLineByLine(text));
    }

    // After every edit the kept rewriting equals the rewriting of each line of the whole text,
    // and each line of the text maps to the start of the same line of the rewriting; the edit of
    // the rewriting turns the previous one into it. The edit is found, or given wider than the
    // smallest.
    void editsKeepTheRewritingWhole_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("wholeText");
        QTest::addColumn<bool>("givenEdit");
        QTest::addColumn<bool>("imagesRare");
        for (quint32 seed = 1; seed <= 8; ++seed) {
            QTest::addRow("line by line, edit sequence %u", seed)
                << seed << false << false << false;
            QTest::addRow("whole text, edit sequence %u", seed) << seed << true << false << false;
            QTest::addRow("edits given, edit sequence %u", seed) << seed << false << true << false;
            QTest::addRow("images rare, edit sequence %u", seed) << seed << false << true << true;
        }
    }

    void editsKeepTheRewritingWhole()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, wholeText);
        QFETCH(bool, givenEdit);
        QFETCH(bool, imagesRare);
        if (wholeText && !rewritingIsLineLocal())
            QSKIP("the image-link rewriting still looks across lines");
        QRandomGenerator random(seed);
        QString text = randomText(random, 60, imagesRare);
        RewrittenText rewritten;
        rewritten.update(text);
        QVERIFY(!rewritten.rewrittenEdit());
        for (int step = 0; step < 400; ++step) {
            const QString previous = text;
            const QString previousRewriting = rewritten.rewritten();
            text = edited(text, random, imagesRare);
            const QString expected =
                wholeText ? ImageLinkRewriter::rewrite(text) : rewrittenLineByLine(text);
            const std::optional<TextEdit> edit =
                givenEdit ? std::optional(widenedEdit(previous, text, random)) : std::nullopt;
            if (rewritten.update(text, 0, edit) != expected)
                qInfo().noquote() << "after step" << step << "in:\n" << text;
            QCOMPARE(rewritten.rewritten(), expected);
            QVERIFY(rewritten.rewrittenEdit());
            QVERIFY(editTurns(*rewritten.rewrittenEdit(), previousRewriting, expected));
            const QList<qsizetype> starts = lineStarts(text);
            const QList<qsizetype> rewrittenStarts = lineStarts(expected);
            QCOMPARE(starts.size(), rewrittenStarts.size());
            for (qsizetype line = 0; line < starts.size(); ++line)
                QCOMPARE(rewritten.rewrittenOffset(starts[line]), rewrittenStarts[line]);
        }
    }

    // A blanked head (the front matter) comes out as spaces, whatever the edits do to it and to
    // its length; the rest is rewritten as ever.
    void blankedHeadFollowsEveryEdit_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 6; ++seed)
            QTest::addRow("edit sequence %u", seed) << seed;
    }

    void blankedHeadFollowsEveryEdit()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        QString text = randomText(random, 60);
        RewrittenText rewritten;
        rewritten.update(text);
        for (int step = 0; step < 400; ++step) {
            text = edited(text, random);
            const QList<qsizetype> starts = lineStarts(text);
            const qsizetype blanked = starts[random.bounded(int(starts.size()))];
            QString head = text.first(blanked);
            for (QChar &unit : head) {
                if (unit != u'\n' && unit != u'\r' && unit != QChar(0x2028) &&
                    unit != QChar(0x2029))
                    unit = u' ';
            }
            const QString expected = head + rewrittenLineByLine(text.sliced(blanked));
            QCOMPARE(rewritten.update(text, blanked), expected);
        }
    }

    // A text with no image to rewrite is its own rewriting: the preview reads the text itself, not
    // a copy of it, through edits that bring an image in and take it out again.
    void aTextWithoutImagesIsItsOwnRewriting()
    {
        const QString plain = QStringLiteral("# Title\n\nwords! <b>bold</b> [link](x)\n");
        const QString withImage = plain + QStringLiteral("![a](http://h/x.png)\n");
        const QString localImage = plain + QStringLiteral("![b](pic.png)\n");
        const QString keptImage = plain + QStringLiteral("![c](http://h/z.svg)\n");
        RewrittenText rewritten;
        QCOMPARE(rewritten.update(plain).constData(), plain.constData());
        for (const QString &text : {withImage, plain, localImage, keptImage, plain}) {
            const QString previousRewriting = rewritten.rewritten();
            QCOMPARE(rewritten.update(text), rewrittenLineByLine(text));
            QVERIFY(
                editTurns(*rewritten.rewrittenEdit(), previousRewriting, rewritten.rewritten()));
            QCOMPARE(rewritten.rewritten().constData() == text.constData(),
                     rewrittenLineByLine(text) == text);
        }
        QCOMPARE(rewritten.update(plain, plain.indexOf(u'\n') + 1),
                 QStringLiteral("       \n") + plain.sliced(plain.indexOf(u'\n') + 1));
        QCOMPARE(rewritten.update(plain).constData(), plain.constData());
    }

    void offsetsInsideUnchangedLinesMoveWithTheRewriting()
    {
        RewrittenText rewritten;
        const QString text = QStringLiteral("![x](p.png)\nkeep this line\n");
        rewritten.update(text);
        const qsizetype offset = text.indexOf(u"this");
        QCOMPARE(rewritten.rewritten().mid(rewritten.rewrittenOffset(offset), 4),
                 QStringLiteral("this"));
        QCOMPARE(rewritten.rewrittenOffset(text.size()), rewritten.rewritten().size());
    }
};

QTEST_GUILESS_MAIN(TestRewrittenText)
#include "tst_rewritten_text.moc"
