#pragma once

#include "markdown/string_scanner.h"
#include "markdown/styled_run.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

// The looks of highlighted code: one style for the block and one per category. Each style sets
// only a colour, so everything else comes from where the renderer places the code.
struct CodeHighlighterStyle {
    TextStyle baseStyle;
    TextStyle numberStyle;
    TextStyle commentStyle;
    TextStyle keywordStyle;
    TextStyle stringStyle;
    TextStyle punctuationStyle;
    TextStyle klassStyle;
    TextStyle constantStyle;

    // Light colours for the dark code-block box.
    [[nodiscard]] static CodeHighlighterStyle defaultStyle();

    bool operator==(const CodeHighlighterStyle &) const = default;
};

// Colours code of any language with one fixed set of Dart-like rules.
class CodeHighlighter
{
public:
    explicit CodeHighlighter(std::optional<CodeHighlighterStyle> style = std::nullopt);

    // A run in the base style whose children are the recognised ranges, each in its category's
    // style, and plain runs for the text between them. When the rules recognise nothing before
    // they get stuck, the run holds the whole source as its own text instead.
    [[nodiscard]] StyledRun format(const QString &source);

    // The styled form of one code block's text as the preview holds it (its final line feed
    // already removed): "&lt;" and "&gt;" are turned back into "<" and ">" first; every other
    // character reference stays.
    [[nodiscard]] static StyledRun formatCodeBlock(const QString &code);

private:
    // The tests read the spans: colours alone cannot tell every category apart.
    friend class TestCodeHighlighter;

    enum class HighlightType { number, comment, keyword, string, punctuation, klass, constant };
    static constexpr std::size_t categoryCount = std::size_t(HighlightType::constant) + 1;
    // "_HighlightType.klass" and so on.
    [[nodiscard]] static QString toString(HighlightType type);

    struct HighlightSpan {
        HighlightType type;
        qint64 start;
        qint64 end;

        // The style of `style` that belongs to this span's category.
        [[nodiscard]] const TextStyle &textStyle(const CodeHighlighterStyle &style) const;
    };

    // How a cycle of the scan ended. One byte wide, so that the optional form a token scan returns
    // for nearly every token is handed back in a register rather than pieced together in memory.
    enum class CycleEnd : quint8 { scanOn, stop, giveUp };

    class CodePatterns;

    static const std::array<QStringView, 68> keywordList;
    static const std::array<QStringView, 4> builtInTypeList;

    // Fills `m_spans`; false when highlighting gives up and the source is to be shown plain.
    bool generateSpans();
    CycleEnd runCycle(CodePatterns &patterns, qsizetype &lastProgress);
    // Tries the token rules in their order. Nothing when none matched; otherwise `stop` when a
    // line comment ran to the end of the text, `scanOn` for any other token.
    std::optional<CycleEnd> scanToken(CodePatterns &patterns);
    template <typename Pattern> bool scanSpan(Pattern &&pattern, HighlightType type);
    // Right after a comment marker: the comment runs through the line feed ending its line.
    CycleEnd scanLineComment();
    void scanWord();
    // `scanOn` when the cycle moved; on a stall, `giveUp` without spans, otherwise `stop` after
    // covering the rest but its last code unit with punctuation.
    CycleEnd checkProgress(qsizetype &lastProgress);
    [[nodiscard]] static std::optional<HighlightType> classifyWord(QStringView word);
    // Appends a span, or lengthens the last one when it touches it in the same category, so that
    // no chain of touching spans of one category ever stands in `m_spans`.
    void recordSpan(HighlightType type, qint64 start, qint64 end);

    // True when the first code unit is unchanged by upper-casing: A to Z, digits and "_".
    [[nodiscard]] static bool firstLetterIsUpperCase(QStringView word);

    [[nodiscard]] StyledRun buildRuns() const;

    CodeHighlighterStyle m_style;
    QString m_source;
    std::optional<StringScanner> m_scanner;
    std::vector<HighlightSpan> m_spans;
};
