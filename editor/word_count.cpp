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
    // Most of a post is ASCII, where only letters and digits make words: asked without Qt's tables.
    if (codePoint < 0x80) {
        const char32_t lower = codePoint | 0x20;
        const bool letter = lower >= 'a' && lower <= 'z';
        const bool digit = codePoint >= '0' && codePoint <= '9';
        return letter || digit ? Kind::word : Kind::other;
    }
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

// The kind of the code point that ends at `at`; other at the start.
Kind kindBefore(QStringView text, qsizetype at)
{
    if (at == 0)
        return Kind::other;
    const QChar last = text[at - 1];
    if (last.isLowSurrogate() && at >= 2 && text[at - 2].isHighSurrogate())
        return kindOf(QChar::surrogateToUcs4(text[at - 2], last));
    return kindOf(last.unicode());
}

// What the code points that start in [from, to) add to the count: a unit counts one, and so does
// the first code point of a word. Each one's share depends only on it and the one before it.
qsizetype shareOf(QStringView text, qsizetype from, qsizetype to)
{
    qsizetype units = 0;
    bool inWord = kindBefore(text, from) == Kind::word;
    for (qsizetype at = from; at < to;) {
        qsizetype length;
        const Kind kind = kindOf(codePointAt(text, at, length));
        units += kind == Kind::unit || (kind == Kind::word && !inWord);
        inWord = kind == Kind::word;
        at += length;
    }
    return units;
}

// `at`, and past the code point that starts there if there is one.
qsizetype throughCodePoint(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return at;
    qsizetype length;
    codePointAt(text, at, length);
    return at + length;
}

} // namespace

qsizetype WordCount::count(QStringView text)
{
    return shareOf(text, 0, text.size());
}

qsizetype WordCount::readingMinutes(qsizetype units)
{
    constexpr qsizetype perMinute = 300;
    return std::max<qsizetype>(1, (units + perMinute - 1) / perMinute);
}

// Only the changed code points are counted again, and the one after them, which may now start or
// go on a word: typing inside a word of 200 KB costs what one character does.
qsizetype RunningWordCount::update(const QString &text, const std::optional<TextEdit> &known)
{
    const TextEdit edit = known ? *known : findEdit(m_text, text);
    if (!edit.isEmpty()) {
        m_count += shareOf(text, edit.begin, throughCodePoint(text, edit.newEnd)) -
                   shareOf(m_text, edit.begin, throughCodePoint(m_text, edit.oldEnd));
    }
    m_text = text;
    return m_count;
}
