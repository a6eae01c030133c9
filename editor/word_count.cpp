#include "editor/word_count.h"

namespace {

enum class Kind { other, unit, word };

bool isUnitScript(QChar::Script script)
{
    return script == QChar::Script_Han || script == QChar::Script_Hiragana ||
           script == QChar::Script_Katakana || script == QChar::Script_Hangul;
}

Kind kindOf(char32_t codePoint)
{
    const QChar::Category category = QChar::category(codePoint);
    const bool letter = category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other;
    const bool digit = category >= QChar::Number_DecimalDigit && category <= QChar::Number_Other;
    const bool mark = category >= QChar::Mark_NonSpacing && category <= QChar::Mark_Enclosing;
    // The prolonged sound mark and the like are kana letters of no script of their own.
    if (letter && (isUnitScript(QChar::script(codePoint)) || codePoint == 0x30FC))
        return Kind::unit;
    return letter || digit || mark ? Kind::word : Kind::other;
}

// The code point at `at` (a low surrogate is read with its high one by the caller's walk) and its
// length in code units.
char32_t codePointAt(QStringView text, qsizetype at, qsizetype &length)
{
    const QChar high = text[at];
    if (high.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        length = 2;
        return QChar::surrogateToUcs4(high, text[at + 1]);
    }
    length = 1;
    return high.unicode();
}

// Whether `ch` ends any word before it, whatever stands around it: a character of its own (no
// half of a surrogate pair) that is no part of a word.
bool isSettled(QChar ch)
{
    return !ch.isSurrogate() && kindOf(ch.unicode()) != Kind::word;
}

// Where, going back from the end of `prefix`, the text both versions share before the change, the
// span to count again must start: just after a settled character, so the prefix counts alike.
qsizetype settledStart(QStringView prefix)
{
    qsizetype start = prefix.size();
    while (start > 0 && !isSettled(prefix[start - 1]))
        --start;
    return start;
}

// How far into `suffix`, the text both versions share after the change, the span to count again
// must reach: just past a settled character, so the rest counts alike.
qsizetype settledLength(QStringView suffix)
{
    qsizetype length = 0;
    while (length < suffix.size()) {
        if (isSettled(suffix[length++]))
            break;
    }
    return length;
}

} // namespace

qsizetype WordCount::count(QStringView text)
{
    qsizetype units = 0;
    bool inWord = false;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length;
        const Kind kind = kindOf(codePointAt(text, at, length));
        units += kind == Kind::unit || (kind == Kind::word && !inWord);
        inWord = kind == Kind::word;
        at += length;
    }
    return units;
}

qsizetype WordCount::readingMinutes(qsizetype units)
{
    constexpr qsizetype perMinute = 300;
    return std::max<qsizetype>(1, (units + perMinute - 1) / perMinute);
}

// Only the span around the change is counted again, widened on both sides until the text outside
// it counts the same before and after.
qsizetype RunningWordCount::update(const QString &text, const std::optional<TextEdit> &known)
{
    const TextEdit edit = known ? *known : findEdit(m_text, text);
    if (!edit.isEmpty()) {
        const qsizetype from = settledStart(QStringView(text).first(edit.begin));
        const qsizetype reach = settledLength(QStringView(text).sliced(edit.newEnd));
        m_count += WordCount::count(QStringView(text).sliced(from, edit.newEnd + reach - from)) -
                   WordCount::count(QStringView(m_text).sliced(from, edit.oldEnd + reach - from));
    }
    m_text = text;
    return m_count;
}
