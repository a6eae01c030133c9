/*
 * Checks trees of styled text: how they are built, read back, compared and flattened for display.
 * A StyledRun may have its own text, a style and children, and is read through views; its plain
 * text is its own text followed by that of its children, depth first. StretchedRunBuilder makes a
 * flat tree by cutting one source string into consecutive stretches without copying it. pieces()
 * turns a tree into a list of texts that refer to a table of merged styles. The two describe()
 * helpers write both forms as short strings, so a test can compare a whole structure at once.
 */
#include "markdown/styled_run.h"

#include <QTest>

#include <stdexcept>

namespace {

// The value includes alpha, so the tests pass 0xFF at the top for opaque colours. name() prints
// only `#rrggbb`, which is why alpha is missing from the described strings.
TextStyle colored(QRgb argb)
{
    TextStyle style;
    style.color = QColor::fromRgba(argb);
    return style;
}

TextStyle italic()
{
    TextStyle style;
    style.italic = true;
    return style;
}

// A run's shape as text: its own text in quotes (or "-" without), its colour, then its children
// in brackets.
QString describe(const StyledRunView &run)
{
    // Missing text and empty text must look different: the first gives `-`, the second a pair of
    // quotes.
    QString out = run.text() ? QLatin1Char('"') + run.text()->toString() + QLatin1Char('"')
                             : QStringLiteral("-");
    // A style without a colour appears just as `/style`, so this string does not tell italic from
    // bold.
    if (const TextStyle *style = run.style())
        out += QLatin1Char('/') + (style->color ? style->color->name() : QStringLiteral("style"));
    const std::vector<StyledRunView> children = run.children();
    if (!children.empty()) {
        QStringList parts;
        for (const StyledRunView &child : children)
            parts << describe(child);
        out += QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return out;
}

QString describe(const StyledPieces &pieces)
{
    QStringList parts;
    for (const StyledPieces::Piece &piece : pieces.pieces) {
        // A piece holds the index of its style and not the style itself, which lets several pieces
        // share one entry.
        const TextStyle &style = pieces.styles.at(std::size_t(piece.style));
        // Passing all the values to one arg() call fills the places in a single pass, so a `%2`
        // inside a piece's text would not be taken for a placeholder.
        parts << QStringLiteral("%1:%2%3%4")
                     .arg(piece.text.toString(), style.color ? style.color->name() : "none",
                          style.italic ? "/italic" : "", style.fontWeight ? "/bold" : "");
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestStyledRun : public QObject
{
    Q_OBJECT

private slots:
    void emptyRunHasNothing();
    void runsReadBackAsBuilt();
    void equality_data();
    void equality();
    void equalStylesAreSharedWithinATree();
    void childMayBeAppendedToItself();
    void plainTextOfAnInnerRun();
    void stretchesShareTheirText();
    void stretchesStopAtTheEndOfTheText();
    void leftOverTextIsDropped();
    void piecesShowInheritedStyles();
    void piecesOfRunsUnderTheSameStylesShareAStyle();
};

void TestStyledRun::emptyRunHasNothing()
{
    for (const StyledRun &run : {StyledRun(), StyledRun(std::nullopt)}) {
        QVERIFY(!run.text());
        QVERIFY(!run.style());
        QVERIFY(run.children().empty());
        QCOMPARE(run.plainText(), QString());
        // A style handed in from outside creates no piece by itself; only text does.
        QVERIFY(run.pieces(TextStyle()).pieces.empty());
    }
    QVERIFY(StyledRun() == StyledRun(std::nullopt));
}

void TestStyledRun::runsReadBackAsBuilt()
{
    StyledRun run(QStringLiteral("a"), colored(0xFF112233),
                  {StyledRun(QStringLiteral("b")),
                   StyledRun(std::nullopt, colored(0xFF445566),
                             {StyledRun(QStringLiteral("c"), colored(0xFF778899))})});
    // Appended after construction, this child must come last, and its empty text must survive as
    // text rather than turn into none.
    run.appendChild(StyledRun(QString()));

    QCOMPARE(describe(run.view()),
             QStringLiteral("\"a\"/#112233[\"b\" -/#445566[\"c\"/#778899] \"\"]"));
    QCOMPARE(run.plainText(), QStringLiteral("abc"));
    const std::vector<StyledRunView> children = run.children();
    QCOMPARE(children.size(), std::size_t(3));
    QVERIFY(children[2].text());
    QVERIFY(children[2].text()->isEmpty());
}

void TestStyledRun::equality_data()
{
    QTest::addColumn<StyledRun>("left");
    QTest::addColumn<StyledRun>("right");
    QTest::addColumn<bool>("equal");

    const auto text = [](const char *text) { return StyledRun(QString::fromUtf8(text)); };
    // Every call builds a new tree, so the first row can be equal only if runs are compared by
    // content.
    const auto nested = [&] { return StyledRun(std::nullopt, italic(), {text("a"), text("b")}); };

    QTest::newRow("same runs built apart") << nested() << nested() << true;
    QTest::newRow("other style") << StyledRun(QStringLiteral("a"), colored(0xFF010203))
                                 << StyledRun(QStringLiteral("a"), colored(0xFF010204)) << false;
    QTest::newRow("style against none")
        << StyledRun(QStringLiteral("a"), italic()) << text("a") << false;
    // Both sides read `ab` as plain text, so comparing plain text alone would wrongly call them
    // equal.
    QTest::newRow("same text cut differently")
        << StyledRun(std::nullopt, std::nullopt, {text("ab")})
        << StyledRun(std::nullopt, std::nullopt, {text("a"), text("b")}) << false;
    QTest::newRow("empty text against no text") << text("") << StyledRun() << false;
    QTest::newRow("own text against a child's")
        << text("a") << StyledRun(std::nullopt, std::nullopt, {text("a")}) << false;
    // Texts and their order agree here, and only the depth of `b` differs. A comparison that walks
    // the runs in order without looking at their nesting would miss it.
    QTest::newRow("grandchild against second child")
        << StyledRun(std::nullopt, std::nullopt,
                     {StyledRun(QStringLiteral("a"), std::nullopt, {text("b")})})
        << StyledRun(std::nullopt, std::nullopt, {text("a"), text("b")}) << false;
}

void TestStyledRun::equality()
{
    QFETCH(StyledRun, left);
    QFETCH(StyledRun, right);
    QFETCH(bool, equal);

    QCOMPARE(left == right, equal);
    // Comparing both ways round catches a check that looks only at what the left side has, such as
    // a style or a further child.
    QCOMPARE(right == left, equal);
}

void TestStyledRun::equalStylesAreSharedWithinATree()
{
    StyledRun run(std::nullopt, colored(0xFF010203));
    run.appendChild(StyledRun(QStringLiteral("a"), colored(0xFF010203)));
    run.appendChild(StyledRun(QStringLiteral("b"), colored(0xFF040506)));
    run.appendChild(StyledRun(QStringLiteral("c"), colored(0xFF040506)));

    const std::vector<StyledRunView> children = run.children();
    // style() returns a pointer, so this compares addresses: the child's equal style must be the
    // very object the root uses, not a copy with the same values.
    QCOMPARE(children[0].style(), run.style());
    QCOMPARE(children[1].style(), children[2].style());
    QVERIFY(children[0].style() != children[1].style());
}

void TestStyledRun::childMayBeAppendedToItself()
{
    StyledRun run(QStringLiteral("a"), italic(), {StyledRun(QStringLiteral("b"))});
    // The argument is the run being changed, so it has to be taken as it was before the call. The
    // new child holds `a` and `b` and not itself, which gives `abab`.
    run.appendChild(run);

    QCOMPARE(describe(run.view()), QStringLiteral("\"a\"/style[\"b\" \"a\"/style[\"b\"]]"));
    QCOMPARE(run.plainText(), QStringLiteral("abab"));
}

void TestStyledRun::plainTextOfAnInnerRun()
{
    const StyledRun run(
        QStringLiteral("a"), std::nullopt,
        {StyledRun(QStringLiteral("b"), std::nullopt,
                   {StyledRun(QStringLiteral("c")), StyledRun(QStringLiteral("d"))}),
         StyledRun(QStringLiteral("e"))});

    // A view of an inner run must stop at the end of its own subtree: `b` takes in `c` and `d`,
    // but not its sibling `e`.
    QCOMPARE(run.children().front().plainText(), QStringLiteral("bcd"));
    QCOMPARE(run.children().back().plainText(), QStringLiteral("e"));
}

void TestStyledRun::stretchesShareTheirText()
{
    const QString source = QStringLiteral("int x = 1;");
    StretchedRunBuilder builder(source, colored(0xFF000001));
    const StretchedRunBuilder::StyleId keyword = builder.shareStyle(colored(0xFF000002));
    const StretchedRunBuilder::StyleId number = builder.shareStyle(colored(0xFF000003));
    // Sharing an equal style again gives back the first id, so callers need not remember which
    // styles they have registered.
    QCOMPARE(builder.shareStyle(colored(0xFF000002)), keyword);
    // Stretches follow one another through the source: 3 units for `int`, 5 for ` x = `, then `1`
    // at index 8. The stretch of length 0 consumes nothing but still becomes a child with empty
    // text, and the last unit is `;`.
    builder.appendStretch(3, keyword);
    builder.appendStretch(5);
    builder.appendStretch(1, number);
    builder.appendStretch(0, keyword);
    builder.appendStretch(1);
    const StyledRun run = builder.take();

    // The expected run is built from separate strings, so this also shows that equality does not
    // depend on how the text is stored.
    QCOMPARE(run, (StyledRun(std::nullopt, colored(0xFF000001),
                             {StyledRun(QStringLiteral("int"), colored(0xFF000002)),
                              StyledRun(QStringLiteral(" x = ")),
                              StyledRun(QStringLiteral("1"), colored(0xFF000003)),
                              StyledRun(QString(), colored(0xFF000002)),
                              StyledRun(QStringLiteral(";"))})));
    // These are pointer comparisons. Equal addresses prove that the run still uses the source's
    // own buffer, and that the third child points to index 8 within it.
    QCOMPARE(run.plainText().constData(), source.constData());
    QCOMPARE(run.children().at(2).text()->data(), source.constData() + 8);
}

void TestStyledRun::stretchesStopAtTheEndOfTheText()
{
    StretchedRunBuilder builder(QStringLiteral("abc"), std::nullopt);
    builder.appendStretch(2);
    // One unit is left after `ab`, so a stretch of 2 would overrun the text.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, builder.appendStretch(2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, builder.appendStretch(-1));
    // Taking the last unit still works, which shows that the two refused calls did not use up any
    // text.
    builder.appendStretch(1);

    QCOMPARE(builder.take(),
             (StyledRun(std::nullopt, std::nullopt,
                        {StyledRun(QStringLiteral("ab")), StyledRun(QStringLiteral("c"))})));
}

void TestStyledRun::leftOverTextIsDropped()
{
    StretchedRunBuilder builder(QStringLiteral("abc"), italic());
    // Only `a` is given to a stretch. The unused `bc` must not show up in the plain text, nor slip
    // in before a child appended later.
    builder.appendStretch(1);
    StyledRun run = builder.take();
    run.appendChild(StyledRun(QStringLiteral("z")));

    QCOMPARE(run.plainText(), QStringLiteral("az"));
    QCOMPARE(run, (StyledRun(std::nullopt, italic(),
                             {StyledRun(QStringLiteral("a")), StyledRun(QStringLiteral("z"))})));
}

// Each text shows in the inherited style under its own run's style and those of its ancestors;
// runs without text, or with empty text, give no piece.
void TestStyledRun::piecesShowInheritedStyles()
{
    TextStyle bold;
    bold.fontWeight = 700;
    const StyledRun run(std::nullopt, italic(),
                        {StyledRun(QStringLiteral("a")),
                         StyledRun(QStringLiteral("b"), colored(0xFF0000FF),
                                   {StyledRun(QStringLiteral("c"), bold), StyledRun(QString())}),
                         StyledRun(QStringLiteral("d"), colored(0xFFFF0000))});

    // `c` combines three levels: italic from the root, blue from `b` and bold from itself. The
    // green passed in remains only on `a`, as `b` and `d` set colours of their own.
    QCOMPARE(describe(run.pieces(colored(0xFF00FF00))),
             QStringLiteral("a:#00ff00/italic b:#0000ff/italic c:#0000ff/italic/bold "
                            "d:#ff0000/italic"));
}

void TestStyledRun::piecesOfRunsUnderTheSameStylesShareAStyle()
{
    StretchedRunBuilder builder(QStringLiteral("a=b=c"), colored(0xFF000001));
    const StretchedRunBuilder::StyleId operatorStyle = builder.shareStyle(colored(0xFF000002));
    // Odd positions hold the `=` signs and get the operator style; the letters between them get no
    // style and show in the root's.
    for (int i = 0; i < 5; ++i)
        builder.appendStretch(1, i % 2 ? std::optional(operatorStyle) : std::nullopt);
    const StyledPieces pieces = builder.take().pieces(italic());

    QCOMPARE(pieces.pieces.size(), std::size_t(5));
    QCOMPARE(pieces.pieces[0].style, pieces.pieces[2].style);
    QCOMPARE(pieces.pieces[1].style, pieces.pieces[3].style);
    QVERIFY(pieces.pieces[0].style != pieces.pieces[1].style);
    // The pieces use only two of these entries. The inherited style is counted as well, although
    // no text shows in it directly.
    QCOMPARE(pieces.styles.size(), std::size_t(3)); // inherited, under the root, under an operator
}

QTEST_GUILESS_MAIN(TestStyledRun)
#include "tst_styled_run.moc"
