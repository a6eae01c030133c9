#include "markdown/code_highlighter.h"

#include "base/report_unhandled.h"

#include <algorithm>
#include <exception>

// The patterns below are the rules' regular expressions written out by hand with their ECMAScript
// meanings (see EcmaClass). Each one is anchored at the position it is given and gives the length
// of the match a backtracking engine would find there. None of them backtracks: where a greedy
// repetition could give characters back, the comment above it says why only one end can match.

namespace {

char16_t unitAt(QStringView text, qsizetype index)
{
    return text[index].unicode();
}

bool hasAt(QStringView text, qsizetype index, char16_t c)
{
    return index < text.size() && unitAt(text, index) == c;
}

template <typename Member> qsizetype runEnd(QStringView text, qsizetype from, Member isMember)
{
    while (from < text.size() && isMember(unitAt(text, from)))
        ++from;
    return from;
}

std::optional<qsizetype> lengthIfNonEmpty(qsizetype start, qsizetype end)
{
    return end > start ? std::optional(end - start) : std::nullopt;
}

// `X+` for one character class X.
struct Repeated {
    bool (*isMember)(char16_t);

    std::optional<qsizetype> operator()(QStringView text, qsizetype at) const
    {
        return lengthIfNonEmpty(at, runEnd(text, at, isMember));
    }
};

constexpr Repeated whiteSpaceRun{EcmaClass::isSpace};
constexpr Repeated digitRun{EcmaClass::isDigit};
constexpr Repeated wordRun{EcmaClass::isWord};

// `.*\n`: `.` never takes a line feed, so the match ends at the first line terminator, and only
// if that one is a line feed.
std::optional<qsizetype> restOfLine(QStringView text, qsizetype at)
{
    const qsizetype terminator = runEnd(text, at, EcmaClass::isDot);
    if (!hasAt(text, terminator, u'\n'))
        return std::nullopt;
    return terminator + 1 - at;
}

// Where the last `needle` begins between a position and the next stop character. The text is read
// from left to right, so the answer for one stretch serves every later question inside it: a
// line asked about from each of its positions is still read once.
template <bool (*isStop)(char16_t)> class LastBeforeStop
{
public:
    explicit LastBeforeStop(QStringView needle) : m_needle(needle) {}

    // The start of the last `needle` lying wholly between `from` and the first stop at or after
    // it. The needle holds no stop character, so any occurrence before the stop lies wholly
    // before it.
    std::optional<qsizetype> find(QStringView text, qsizetype from)
    {
        if (from < m_from || from > m_stop)
            readStretch(text, from);
        return m_last >= from ? std::optional(m_last) : std::nullopt;
    }

private:
    void readStretch(QStringView text, qsizetype from)
    {
        m_from = from;
        m_last = -1;
        qsizetype i = from;
        for (; i < text.size() && !isStop(unitAt(text, i)); ++i) {
            if (holdsAt(text, i, m_needle))
                m_last = i;
        }
        m_stop = i;
    }

    QStringView m_needle;
    qsizetype m_from = 0;
    qsizetype m_stop = -1;
    qsizetype m_last = -1;
};

constexpr bool isCommentStop(char16_t c)
{
    return EcmaClass::isLineTerminator(c) && c != u'\n';
}

// `/\*(.|\n)*\*/`: `(.|\n)` takes everything but \r, U+2028 and U+2029, and greedily so; giving
// back from the first such character (or the end) stops at the last "*/" before it. The closing
// "*/" may not reuse the opening star, hence the search from after "/*".
class BlockComment
{
public:
    std::optional<qsizetype> operator()(QStringView text, qsizetype at)
    {
        if (!holdsAt(text, at, u"/*"))
            return std::nullopt;
        const std::optional<qsizetype> closer = m_closers.find(text, at + 2);
        if (!closer)
            return std::nullopt;
        return *closer + 2 - at;
    }

private:
    LastBeforeStop<isCommentStop> m_closers{u"*/"};
};

// `r".*"` and `r'.*'`: `.*` runs to the end of the line and gives back to the line's last quote.
class RawString
{
public:
    explicit RawString(const char16_t *quote) : m_quote(quote), m_quotes(m_quote) {}

    std::optional<qsizetype> operator()(QStringView text, qsizetype at)
    {
        if (!hasAt(text, at, u'r') || !holdsAt(text, at + 1, m_quote))
            return std::nullopt;
        const std::optional<qsizetype> closer = m_quotes.find(text, at + 2);
        if (!closer)
            return std::nullopt;
        return *closer + 1 - at;
    }

private:
    QStringView m_quote;
    LastBeforeStop<EcmaClass::isLineTerminator> m_quotes;
};

// The body `(?:[^q\\]|\\E)*` of a quoted string, E being what an escape may take. Every item
// starts with a character other than the quote, so no item boundary inside the greedy run holds a
// quote: only the run's end can be followed by the closing quote, and giving back never helps.
qsizetype quotedBodyEnd(QStringView text, qsizetype from, char16_t quote, bool escapeTakesLineFeed)
{
    qsizetype i = from;
    while (i < text.size()) {
        const char16_t c = unitAt(text, i);
        if (c == quote)
            break;
        if (c != u'\\') {
            ++i;
            continue;
        }
        if (i + 1 == text.size())
            break;
        const char16_t escaped = unitAt(text, i + 1);
        if (!EcmaClass::isDot(escaped) && !(escapeTakesLineFeed && escaped == u'\n'))
            break;
        i += 2;
    }
    return i;
}

// `"""(?:[^"\\]|\\(.|\n))*"""` and its apostrophe twin.
struct TripleQuoted {
    char16_t quote;

    std::optional<qsizetype> operator()(QStringView text, qsizetype at) const
    {
        if (!isFence(text, at))
            return std::nullopt;
        const qsizetype bodyEnd = quotedBodyEnd(text, at + 3, quote, true);
        if (!isFence(text, bodyEnd))
            return std::nullopt;
        return bodyEnd + 3 - at;
    }

    bool isFence(QStringView text, qsizetype at) const
    {
        return hasAt(text, at, quote) && hasAt(text, at + 1, quote) && hasAt(text, at + 2, quote);
    }
};

// `"(?:[^"\\]|\\.)*"` and its apostrophe twin.
struct Quoted {
    char16_t quote;

    std::optional<qsizetype> operator()(QStringView text, qsizetype at) const
    {
        if (!hasAt(text, at, quote))
            return std::nullopt;
        const qsizetype bodyEnd = quotedBodyEnd(text, at + 1, quote, false);
        if (!hasAt(text, bodyEnd, quote))
            return std::nullopt;
        return bodyEnd + 1 - at;
    }
};

// `\d+\.\d+`: digits never give back a ".", so the first run has to end right at it.
std::optional<qsizetype> decimalWithFraction(QStringView text, qsizetype at)
{
    const qsizetype point = runEnd(text, at, EcmaClass::isDigit);
    if (point == at || !hasAt(text, point, u'.'))
        return std::nullopt;
    const qsizetype end = runEnd(text, point + 1, EcmaClass::isDigit);
    if (end == point + 1)
        return std::nullopt;
    return end - at;
}

// `[\[\]{}().!=<>&\|\?\+\-\*/%\^~;:,]`
std::optional<qsizetype> punctuationCharacter(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return std::nullopt;
    switch (unitAt(text, at)) {
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u'(':
    case u')':
    case u'.':
    case u'!':
    case u'=':
    case u'<':
    case u'>':
    case u'&':
    case u'|':
    case u'?':
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'%':
    case u'^':
    case u'~':
    case u';':
    case u':':
    case u',':
        return 1;
    default:
        return std::nullopt;
    }
}

// `[\u4e00-\u9fa5]`
std::optional<qsizetype> ideograph(QStringView text, qsizetype at)
{
    if (at < text.size() && unitAt(text, at) >= 0x4E00 && unitAt(text, at) <= 0x9FA5)
        return 1;
    return std::nullopt;
}

// `@\w+`
std::optional<qsizetype> annotation(QStringView text, qsizetype at)
{
    if (!hasAt(text, at, u'@'))
        return std::nullopt;
    const qsizetype end = runEnd(text, at + 1, EcmaClass::isWord);
    if (end == at + 1)
        return std::nullopt;
    return end - at;
}

// A fixed set of names, kept apart by length: a word is compared only with the few names as long
// as it is, and without hashing it first.
class NameSet
{
public:
    template <typename... Lists> explicit NameSet(const Lists &...lists) { (add(lists), ...); }

    bool contains(QStringView word) const
    {
        if (word.size() >= qsizetype(m_byLength.size()))
            return false;
        const std::vector<QStringView> &sameLength = m_byLength[std::size_t(word.size())];
        return std::any_of(sameLength.begin(), sameLength.end(),
                           [&](QStringView name) { return holdsAt(word, 0, name); });
    }

private:
    template <typename List> void add(const List &names)
    {
        for (const QStringView name : names) {
            if (name.size() >= qsizetype(m_byLength.size()))
                m_byLength.resize(std::size_t(name.size()) + 1);
            m_byLength[std::size_t(name.size())].push_back(name);
        }
    }

    std::vector<std::vector<QStringView>> m_byLength;
};

// `code` with "&lt;" replaced by "<" and then "&gt;" by ">". One pass does both: the "<" put in
// for a "&lt;" can never be part of a "&gt;", nor join two halves of one. Code without either
// reference comes back shared, not copied.
QString withAngleBracketsTurnedBack(const QString &code)
{
    QString text;
    qsizetype copied = 0;
    for (qsizetype at = code.indexOf(u'&'); at >= 0; at = code.indexOf(u'&', at + 1)) {
        const bool less = holdsAt(code, at, u"&lt;");
        if (!less && !holdsAt(code, at, u"&gt;"))
            continue;
        if (copied == 0)
            text.reserve(code.size());
        text += QStringView(code).sliced(copied, at - copied);
        text += less ? u'<' : u'>';
        copied = at + 4;
    }
    if (copied == 0)
        return code;
    text += QStringView(code).sliced(copied);
    return text;
}

} // namespace

// The patterns that remember what they read ahead; one set serves one scan of one text.
class CodeHighlighter::CodePatterns
{
public:
    BlockComment blockComment;
    RawString rawDoubleQuoted{u"\""};
    RawString rawSingleQuoted{u"'"};
};

const std::array<QStringView, 68> CodeHighlighter::keywordList{
    u"abstract",    u"as",         u"assert",
    u"async",       u"await",      u"break",
    u"case",        u"catch",      u"class",
    u"const",       u"continue",   u"default",
    u"deferred",    u"do",         u"dynamic",
    u"else",        u"enum",       u"export",
    u"external",    u"extends",    u"factory",
    u"false",       u"final",      u"finally",
    u"for",         u"get",        u"if",
    u"implements",  u"import",     u"in",
    u"is",          u"library",    u"",
    u"null",        u"operator",   u"part",
    u"rethrow",     u"return",     u"set",
    u"static",      u"super",      u"switch",
    u"sync",        u"this",       u"throw",
    u"true",        u"try",        u"typedef",
    u"var",         u"void",       u"while",
    u"with",        u"yield",      u"print",
    u"function",    u"public",     u"protected",
    u"private",     u"namespace",  u"using",
    u"let",         u"from",       u"PureCommponent",
    u"constructor", u"render",     u"$sudo",
    u"console",     u"instanceof",
};

const std::array<QStringView, 4> CodeHighlighter::builtInTypeList{u"int", u"double", u"num",
                                                                  u"bool"};

StyledRun CodeHighlighter::formatCodeBlock(const QString &code)
{
    return CodeHighlighter().format(withAngleBracketsTurnedBack(code));
}

CodeHighlighterStyle CodeHighlighterStyle::defaultStyle()
{
    const auto colored = [](QRgb argb) {
        TextStyle style;
        style.color = QColor::fromRgba(argb);
        return style;
    };
    return {
        .baseStyle = colored(0xFFD4D4D4),
        .numberStyle = colored(0xFF1565C0),
        .commentStyle = colored(0xFF7C7E78),
        .keywordStyle = colored(0xFFE47DF6),
        .stringStyle = colored(0xFF96BE76),
        .punctuationStyle = colored(0xFFD4D4D4),
        .klassStyle = colored(0xFF96BE76),
        .constantStyle = colored(0xFF795548),
    };
}

QString CodeHighlighter::toString(HighlightType type)
{
    static const std::array<QString, 7> names{
        QStringLiteral("number"),   QStringLiteral("comment"),     QStringLiteral("keyword"),
        QStringLiteral("string"),   QStringLiteral("punctuation"), QStringLiteral("klass"),
        QStringLiteral("constant"),
    };
    return QStringLiteral("_HighlightType.") + names.at(static_cast<std::size_t>(type));
}

const TextStyle &CodeHighlighter::HighlightSpan::textStyle(const CodeHighlighterStyle &style) const
{
    switch (type) {
    case HighlightType::number:
        return style.numberStyle;
    case HighlightType::comment:
        return style.commentStyle;
    case HighlightType::keyword:
        return style.keywordStyle;
    case HighlightType::string:
        return style.stringStyle;
    case HighlightType::punctuation:
        return style.punctuationStyle;
    case HighlightType::klass:
        return style.klassStyle;
    case HighlightType::constant:
        return style.constantStyle;
    }
    Q_UNREACHABLE();
}

CodeHighlighter::CodeHighlighter(std::optional<CodeHighlighterStyle> style)
    : m_style(style ? std::move(*style) : CodeHighlighterStyle::defaultStyle())
{
}

StyledRun CodeHighlighter::format(const QString &source)
{
    m_source = source;
    m_scanner.emplace(m_source);
    m_spans.clear();
    if (generateSpans())
        return buildRuns();
    return StyledRun(m_source, m_style.baseStyle);
}

bool CodeHighlighter::generateSpans()
{
    CodePatterns patterns;
    qsizetype lastProgress = m_scanner.value().position();
    CycleEnd end = CycleEnd::scanOn;
    while (end == CycleEnd::scanOn && !m_scanner.value().isDone()) {
        try {
            end = runCycle(patterns, lastProgress);
        } catch (const std::exception &failure) {
            reportGivenUp(failure);
            end = CycleEnd::stop;
        }
    }
    return end != CycleEnd::giveUp;
}

CodeHighlighter::CycleEnd CodeHighlighter::runCycle(CodePatterns &patterns, qsizetype &lastProgress)
{
    m_scanner.value().scan(whiteSpaceRun);
    if (const std::optional<CycleEnd> end = scanToken(patterns))
        return *end;
    scanWord();
    return checkProgress(lastProgress);
}

std::optional<CodeHighlighter::CycleEnd> CodeHighlighter::scanToken(CodePatterns &patterns)
{
    using enum HighlightType;
    StringScanner &scanner = m_scanner.value();
    if (scanner.isDone())
        return std::nullopt;
    // Each rule needs a first character of its own, so the one at the position leaves only a few
    // rules to try, and those in their order.
    const char16_t first = unitAt(m_source, scanner.position());
    bool matched = false;
    switch (first) {
    case u'/':
        if (scanSpan(patterns.blockComment, comment))
            return CycleEnd::scanOn;
        if (scanner.scan(u"//"))
            return scanLineComment();
        matched = scanSpan(punctuationCharacter, punctuation);
        break;
    case u'#':
        scanner.scan(u"#");
        return scanLineComment();
    case u'r':
        matched = scanSpan(patterns.rawDoubleQuoted, string) ||
                  scanSpan(patterns.rawSingleQuoted, string);
        break;
    case u'"':
    case u'\'':
        matched = scanSpan(TripleQuoted{first}, string) || scanSpan(Quoted{first}, string);
        break;
    case u'@':
        matched = scanSpan(annotation, keyword);
        break;
    default:
        matched = scanSpan(decimalWithFraction, number) || scanSpan(digitRun, number) ||
                  scanSpan(punctuationCharacter, punctuation) || scanSpan(ideograph, punctuation);
    }
    if (matched)
        return CycleEnd::scanOn;
    return std::nullopt;
}

template <typename Pattern> bool CodeHighlighter::scanSpan(Pattern &&pattern, HighlightType type)
{
    StringScanner &scanner = m_scanner.value();
    if (!scanner.scan(std::forward<Pattern>(pattern)))
        return false;
    recordSpan(type, scanner.lastMatch().start, scanner.lastMatch().end);
    return true;
}

CodeHighlighter::CycleEnd CodeHighlighter::scanLineComment()
{
    StringScanner &scanner = m_scanner.value();
    const qsizetype start = scanner.lastMatch().start;
    if (scanner.scan(restOfLine)) {
        recordSpan(HighlightType::comment, start, scanner.lastMatch().end);
        return CycleEnd::scanOn;
    }
    // A comment line that ends in anything but a line feed swallows the rest of the text.
    recordSpan(HighlightType::comment, start, m_source.size());
    return CycleEnd::stop;
}

void CodeHighlighter::scanWord()
{
    StringScanner &scanner = m_scanner.value();
    if (!scanner.scan(wordRun))
        return;
    const ScanMatch &match = scanner.lastMatch();
    if (const std::optional<HighlightType> type = classifyWord(match.text))
        recordSpan(*type, match.start, match.end);
}

CodeHighlighter::CycleEnd CodeHighlighter::checkProgress(qsizetype &lastProgress)
{
    const qsizetype position = m_scanner.value().position();
    if (position != lastProgress) {
        lastProgress = position;
        return CycleEnd::scanOn;
    }
    // Stuck on a character no rule knows: nothing recognised means nothing worth colouring;
    // otherwise the rest, but for its last code unit, is drawn like punctuation.
    if (m_spans.empty())
        return CycleEnd::giveUp;
    recordSpan(HighlightType::punctuation, position, m_source.size() - 1);
    return CycleEnd::stop;
}

std::optional<CodeHighlighter::HighlightType> CodeHighlighter::classifyWord(QStringView word)
{
    static const NameSet keywords(keywordList, builtInTypeList);
    const QStringView name = hasAt(word, 0, u'_') ? word.sliced(1) : word;
    if (keywords.contains(name))
        return HighlightType::keyword;
    if (firstLetterIsUpperCase(name))
        return HighlightType::klass;
    if (name.size() >= 2 && hasAt(name, 0, u'k') && firstLetterIsUpperCase(name.sliced(1)))
        return HighlightType::constant;
    return std::nullopt;
}

void CodeHighlighter::recordSpan(HighlightType type, qint64 start, qint64 end)
{
    // A span that touches the last one and shares its category extends it: merging as the spans
    // come gives the same list as folding every chain afterwards, and a line of operators or
    // ideographs takes one span instead of one per code unit.
    if (!m_spans.empty() && m_spans.back().type == type && m_spans.back().end == start) {
        m_spans.back().end = end;
        return;
    }
    // Spans never overlap and only the stall's can be empty, so there are at most one more than
    // code units. Claiming that at once spares copying a list that can grow by one span per code
    // unit; the memory is only touched as far as it is used.
    if (m_spans.empty())
        m_spans.reserve(std::size_t(m_source.size()) + 1);
    m_spans.push_back(HighlightSpan{type, start, end});
}

bool CodeHighlighter::firstLetterIsUpperCase(QStringView word)
{
    if (word.isEmpty())
        return false;
    // Words are ASCII, where only a to z change; Qt's full case table is asked for the rest.
    const char16_t first = unitAt(word, 0);
    if (first < 0x80)
        return first < u'a' || first > u'z';
    return word.front().toUpper() == word.front();
}

StyledRun CodeHighlighter::buildRuns() const
{
    // The runs are stretches of the source that share its text and one style per category, so a
    // block of many short tokens costs little more than its text.
    StretchedRunBuilder runs(m_source, m_style.baseStyle);
    std::array<StretchedRunBuilder::StyleId, categoryCount> categoryStyles{};
    for (std::size_t type = 0; type < categoryCount; ++type) {
        const HighlightSpan ofCategory{HighlightType(type), 0, 0};
        categoryStyles[type] = runs.shareStyle(ofCategory.textStyle(m_style));
    }
    // At most one plain run before each span and one after the last; and every run but the stall's
    // empty span holds a code unit. The tighter bound spares claiming twice the memory the densest
    // blocks need, which for a long block is enough to be handed fresh pages on every call.
    const qsizetype spanCount = qsizetype(m_spans.size());
    runs.reserve(std::min(2 * spanCount + 1, m_source.size() + 1));
    qint64 position = 0;
    for (const HighlightSpan &span : m_spans) {
        if (position != span.start)
            runs.appendStretch(span.start - position);
        runs.appendStretch(span.end - span.start, categoryStyles[std::size_t(span.type)]);
        position = span.end;
    }
    if (position != m_source.size())
        runs.appendStretch(m_source.size() - position);
    return runs.take();
}
