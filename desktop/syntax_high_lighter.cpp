#include "syntax_high_lighter.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <iostream>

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
class LastBeforeStop
{
public:
    LastBeforeStop(QStringView needle, bool (*isStop)(char16_t))
        : m_needle(needle), m_isStop(isStop)
    {
    }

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
        for (; i < text.size() && !m_isStop(unitAt(text, i)); ++i) {
            if (text.sliced(i).startsWith(m_needle))
                m_last = i;
        }
        m_stop = i;
    }

    QStringView m_needle;
    bool (*m_isStop)(char16_t);
    qsizetype m_from = 0;
    qsizetype m_stop = -1;
    qsizetype m_last = -1;
};

bool isCommentStop(char16_t c)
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
        if (!text.sliced(at).startsWith(u"/*"))
            return std::nullopt;
        const std::optional<qsizetype> closer = m_closers.find(text, at + 2);
        if (!closer)
            return std::nullopt;
        return *closer + 2 - at;
    }

private:
    LastBeforeStop m_closers{u"*/", isCommentStop};
};

// `r".*"` and `r'.*'`: `.*` runs to the end of the line and gives back to the line's last quote.
class RawString
{
public:
    explicit RawString(const char16_t *quote)
        : m_quote(quote), m_quotes(m_quote, EcmaClass::isLineTerminator)
    {
    }

    std::optional<qsizetype> operator()(QStringView text, qsizetype at)
    {
        if (!hasAt(text, at, u'r') || !text.sliced(at + 1).startsWith(m_quote))
            return std::nullopt;
        const std::optional<qsizetype> closer = m_quotes.find(text, at + 2);
        if (!closer)
            return std::nullopt;
        return *closer + 1 - at;
    }

private:
    QStringView m_quote;
    LastBeforeStop m_quotes;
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
    static constexpr QStringView members = u"[]{}().!=<>&|?+-*/%^~;:,";
    if (at < text.size() && members.contains(text[at]))
        return 1;
    return std::nullopt;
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

void reportCaughtFailure(const std::exception &failure)
{
    std::cout << failure.what() << std::endl;
}

} // namespace

// The patterns that remember what they read ahead; one set serves one scan of one text.
class DartSyntaxHighlighter::CodePatterns
{
public:
    BlockComment blockComment;
    RawString rawDoubleQuoted{u"\""};
    RawString rawSingleQuoted{u"'"};
};

const std::array<QStringView, 68> DartSyntaxHighlighter::_keywordList{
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

const std::array<QStringView, 4> DartSyntaxHighlighter::_builtInTypeList{u"int", u"double", u"num",
                                                                         u"bool"};

StyledRun Highlighter::format(const QString &code) const
{
    QString text = code;
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return DartSyntaxHighlighter().format(text);
}

SyntaxHighlighterStyle SyntaxHighlighterStyle::defaultStyle()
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

QString DartSyntaxHighlighter::toString(HighlightType type)
{
    static const std::array<QString, 7> names{
        QStringLiteral("number"),   QStringLiteral("comment"),     QStringLiteral("keyword"),
        QStringLiteral("string"),   QStringLiteral("punctuation"), QStringLiteral("klass"),
        QStringLiteral("constant"),
    };
    return QStringLiteral("_HighlightType.") + names.at(static_cast<std::size_t>(type));
}

const TextStyle &
DartSyntaxHighlighter::HighlightSpan::textStyle(const SyntaxHighlighterStyle &style) const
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

DartSyntaxHighlighter::DartSyntaxHighlighter(std::optional<SyntaxHighlighterStyle> style)
    : _style(style ? std::move(*style) : SyntaxHighlighterStyle::defaultStyle())
{
}

StyledRun DartSyntaxHighlighter::format(const QString &source)
{
    _source = source;
    _scanner.emplace(_source);
    _spans.clear();
    if (_generateSpans())
        return buildRuns();
    return StyledRun{.text = _source, .style = _style.baseStyle, .children = {}};
}

bool DartSyntaxHighlighter::_generateSpans()
{
    CodePatterns patterns;
    qsizetype lastProgress = _scanner.value().position();
    CycleEnd end = CycleEnd::scanOn;
    while (end == CycleEnd::scanOn && !_scanner.value().isDone()) {
        try {
            end = runCycle(patterns, lastProgress);
        } catch (const std::exception &failure) {
            reportCaughtFailure(failure);
            end = CycleEnd::stop;
        }
    }
    if (end == CycleEnd::giveUp)
        return false;
    _simplify();
    return true;
}

DartSyntaxHighlighter::CycleEnd DartSyntaxHighlighter::runCycle(CodePatterns &patterns,
                                                                qsizetype &lastProgress)
{
    _scanner.value().scan(whiteSpaceRun);
    if (const std::optional<CycleEnd> end = scanToken(patterns))
        return *end;
    scanWord();
    return checkProgress(lastProgress);
}

std::optional<DartSyntaxHighlighter::CycleEnd>
DartSyntaxHighlighter::scanToken(CodePatterns &patterns)
{
    using enum HighlightType;
    if (scanSpan(patterns.blockComment, comment))
        return CycleEnd::scanOn;
    for (const QStringView marker : {QStringView(u"//"), QStringView(u"#")}) {
        if (_scanner.value().scan(marker))
            return scanLineComment();
    }
    const bool matched =
        scanSpan(patterns.rawDoubleQuoted, string) || scanSpan(patterns.rawSingleQuoted, string) ||
        scanSpan(TripleQuoted{u'"'}, string) || scanSpan(TripleQuoted{u'\''}, string) ||
        scanSpan(Quoted{u'"'}, string) || scanSpan(Quoted{u'\''}, string) ||
        scanSpan(decimalWithFraction, number) || scanSpan(digitRun, number) ||
        scanSpan(punctuationCharacter, punctuation) || scanSpan(ideograph, punctuation) ||
        scanSpan(annotation, keyword);
    if (matched)
        return CycleEnd::scanOn;
    return std::nullopt;
}

template <typename Pattern>
bool DartSyntaxHighlighter::scanSpan(Pattern &&pattern, HighlightType type)
{
    StringScanner &scanner = _scanner.value();
    if (!scanner.scan(std::forward<Pattern>(pattern)))
        return false;
    recordSpan(type, scanner.lastMatch().start, scanner.lastMatch().end);
    return true;
}

DartSyntaxHighlighter::CycleEnd DartSyntaxHighlighter::scanLineComment()
{
    StringScanner &scanner = _scanner.value();
    const qsizetype start = scanner.lastMatch().start;
    if (scanner.scan(restOfLine)) {
        recordSpan(HighlightType::comment, start, scanner.lastMatch().end);
        return CycleEnd::scanOn;
    }
    // A comment line that ends in anything but a line feed swallows the rest of the text.
    recordSpan(HighlightType::comment, start, _source.size());
    return CycleEnd::stop;
}

void DartSyntaxHighlighter::scanWord()
{
    StringScanner &scanner = _scanner.value();
    if (!scanner.scan(wordRun))
        return;
    const ScanMatch &match = scanner.lastMatch();
    if (const std::optional<HighlightType> type = classifyWord(match.text))
        recordSpan(*type, match.start, match.end);
}

DartSyntaxHighlighter::CycleEnd DartSyntaxHighlighter::checkProgress(qsizetype &lastProgress)
{
    const qsizetype position = _scanner.value().position();
    if (position != lastProgress) {
        lastProgress = position;
        return CycleEnd::scanOn;
    }
    // Stuck on a character no rule knows: nothing recognised means nothing worth colouring;
    // otherwise the rest, but for its last code unit, is drawn like punctuation.
    if (_spans.empty())
        return CycleEnd::giveUp;
    recordSpan(HighlightType::punctuation, position, _source.size() - 1);
    return CycleEnd::stop;
}

std::optional<DartSyntaxHighlighter::HighlightType>
DartSyntaxHighlighter::classifyWord(QStringView word)
{
    static const QSet<QStringView> keywords(_keywordList.begin(), _keywordList.end());
    const QStringView name = word.startsWith(u'_') ? word.sliced(1) : word;
    if (keywords.contains(name) ||
        std::ranges::find(_builtInTypeList, name) != _builtInTypeList.end())
        return HighlightType::keyword;
    if (_firstLetterIsUpperCase(name))
        return HighlightType::klass;
    if (name.size() >= 2 && name.startsWith(u'k') && _firstLetterIsUpperCase(name.sliced(1)))
        return HighlightType::constant;
    return std::nullopt;
}

void DartSyntaxHighlighter::recordSpan(HighlightType type, qint64 start, qint64 end)
{
    // Spans never overlap and only the stall's can be empty, so there are at most one more than
    // code units. Claiming that at once spares copying a list that can grow by one span per code
    // unit; the memory is only touched as far as it is used.
    if (_spans.empty())
        _spans.reserve(std::size_t(_source.size()) + 1);
    _spans.push_back(HighlightSpan{type, start, end});
}

void DartSyntaxHighlighter::_simplify()
{
    // Folding each span into the last one kept gives the same chains as folding each span into its
    // successor from the back, without shifting the list's tail once per merge.
    if (_spans.empty())
        return;
    std::size_t kept = 0;
    for (std::size_t i = 1; i < _spans.size(); ++i) {
        const HighlightSpan next = _spans[i];
        const HighlightSpan last = _spans[kept];
        if (last.type == next.type && last.end == next.start)
            _spans[kept] = HighlightSpan{last.type, last.start, next.end};
        else
            _spans[++kept] = next;
    }
    _spans.erase(_spans.begin() + static_cast<std::ptrdiff_t>(kept + 1), _spans.end());
}

bool DartSyntaxHighlighter::_firstLetterIsUpperCase(QStringView word)
{
    return !word.isEmpty() && word.front().toUpper() == word.front();
}

StyledRun DartSyntaxHighlighter::buildRuns() const
{
    StyledRun root{.text = std::nullopt, .style = _style.baseStyle, .children = {}};
    root.children.reserve(2 * _spans.size() + 1);
    // Built in place: a block of many short tokens makes as many runs, and each run is large.
    const auto addRun = [&](qint64 from, qint64 to, const TextStyle *style) {
        StyledRun &run = root.children.emplace_back();
        run.text = _source.sliced(from, to - from);
        if (style)
            run.style = *style;
    };
    qint64 position = 0;
    for (const HighlightSpan &span : _spans) {
        if (position != span.start)
            addRun(position, span.start, nullptr);
        addRun(span.start, span.end, &span.textStyle(_style));
        position = span.end;
    }
    if (position != _source.size())
        addRun(position, _source.size(), nullptr);
    return root;
}
