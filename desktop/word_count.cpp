#include "word_count.h"

#include "platform/text_difference.h"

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

bool isWordCharacterAt(QStringView text, qsizetype at)
{
    qsizetype length;
    return kindOf(codePointAt(text, at, length)) == Kind::word;
}

// The start of the run of word characters that holds the code unit before `at`.
qsizetype runStart(QStringView text, qsizetype at)
{
    if (at > 0 && at < text.size() && text[at].isLowSurrogate())
        --at;
    while (at > 0) {
        qsizetype before = at - 1;
        if (text[before].isLowSurrogate() && before > 0 && text[before - 1].isHighSurrogate())
            --before;
        if (!isWordCharacterAt(text, before))
            break;
        at = before;
    }
    return at;
}

// The end of the run of word characters that starts at or goes on through `at`.
qsizetype runEnd(QStringView text, qsizetype at)
{
    if (at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate())
        ++at;
    while (at < text.size() && isWordCharacterAt(text, at)) {
        qsizetype length;
        codePointAt(text, at, length);
        at += length;
    }
    return at;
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

// Only the span around the change is counted again: it is widened to whole runs of word
// characters, and the text outside it counts the same before and after.
qsizetype RunningWordCount::update(const QString &text)
{
    const TextEdit edit = differenceOf(m_text, text);
    if (!edit.isEmpty()) {
        const qsizetype from = runStart(m_text, edit.start);
        const qsizetype oldTo = runEnd(m_text, edit.start + edit.removed);
        const qsizetype newTo = runEnd(text, edit.start + edit.added);
        m_count += WordCount::count(QStringView(text).sliced(from, newTo - from)) -
                   WordCount::count(QStringView(m_text).sliced(from, oldTo - from));
    }
    m_text = text;
    return m_count;
}
