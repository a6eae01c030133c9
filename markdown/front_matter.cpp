#include "markdown/front_matter.h"

#include <QChar>

#include <algorithm>
#include <vector>

namespace {

constexpr char16_t byteOrderMark = 0xFEFF;
constexpr char16_t ellipsis = 0x2026;

struct Line {
    QStringView text; // without its line break
    qsizetype next;   // where the following line starts
};

// The line that starts at `begin`; a line ends at "\n", "\r\n" or "\r".
Line lineAt(QStringView text, qsizetype begin)
{
    const qsizetype feed = text.indexOf(u'\n', begin);
    const QStringView line = text.sliced(begin, (feed < 0 ? text.size() : feed) - begin);
    const qsizetype ret = line.indexOf(u'\r');
    const qsizetype end = begin + (ret < 0 ? line.size() : ret);
    qsizetype next = end;
    if (next < text.size() && text[next] == u'\r')
        ++next;
    if (next < text.size() && text[next] == u'\n' && (next == end || text[next - 1] == u'\r'))
        ++next;
    return {text.sliced(begin, end - begin), next};
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

qsizetype indentation(QStringView line)
{
    qsizetype count = 0;
    while (count < line.size() && isSpace(line[count]))
        ++count;
    return count;
}

bool isBlankOrComment(QStringView line)
{
    const QStringView text = trimmed(line);
    return text.isEmpty() || text.front() == u'#';
}

QStringView unquoted(QStringView text)
{
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
        text.back() == text.front())
        return text.sliced(1, text.size() - 2);
    return text;
}

// A value built up to the length shown; what goes beyond is cut, and marked.
class CappedText
{
public:
    [[nodiscard]] bool full() const { return m_cut; }

    void append(QStringView piece)
    {
        if (m_cut)
            return;
        const qsizetype room = FrontMatter::maxValueLength - m_text.size();
        if (piece.size() <= room) {
            m_text += piece;
            return;
        }
        qsizetype kept = room;
        if (kept > 0 && QChar::isHighSurrogate(piece[kept - 1].unicode()))
            --kept;
        m_text += piece.first(kept);
        m_cut = true;
    }

    [[nodiscard]] QString text() const { return m_cut ? m_text + QChar(ellipsis) : m_text; }

private:
    QString m_text;
    bool m_cut = false;
};

// The items of a flow list without its brackets, split at the commas outside nested brackets and
// quotes, each trimmed and unquoted, joined by ", ".
void appendListItems(QStringView inner, CappedText &out)
{
    int depth = 0;
    QChar quote;
    qsizetype itemBegin = 0;
    bool first = true;
    const auto takeItem = [&](qsizetype end) {
        const QStringView item = unquoted(trimmed(inner.sliced(itemBegin, end - itemBegin)));
        if (item.isEmpty())
            return;
        if (!first)
            out.append(u", ");
        out.append(item);
        first = false;
    };
    for (qsizetype i = 0; i < inner.size() && !out.full(); ++i) {
        const QChar c = inner[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u']' || c == u'}') {
            --depth;
        } else if (c == u',' && depth == 0) {
            takeItem(i);
            itemBegin = i + 1;
        }
    }
    if (!out.full())
        takeItem(inner.size());
}

// A flow list "[a, b]" as "a, b".
QString listValue(QStringView list)
{
    list = trimmed(list);
    if (list.startsWith(u'['))
        list = list.sliced(1);
    if (list.endsWith(u']'))
        list.chop(1);
    CappedText value;
    appendListItems(list, value);
    return value.text();
}

// Lines joined by `separator`, less their common indentation.
QString rawText(const std::vector<QStringView> &lines, QStringView separator)
{
    qsizetype common = -1;
    for (QStringView line : lines) {
        if (!trimmed(line).isEmpty())
            common = common < 0 ? indentation(line) : std::min(common, indentation(line));
    }
    CappedText value;
    bool first = true;
    for (QStringView line : lines) {
        if (!first)
            value.append(separator);
        value.append(trimmed(line).isEmpty() ? QStringView()
                                             : line.sliced(std::max<qsizetype>(common, 0)));
        first = false;
        if (value.full())
            break;
    }
    return value.text();
}

class FrontMatterReader
{
public:
    FrontMatterReader(QStringView text, FrontMatter &result) : m_text(text), m_result(result) {}

    // The block's lines between its opening and closing lines; false when it is not closed in
    // time.
    bool findBody(qsizetype bodyBegin, QStringView closer, QStringView otherCloser)
    {
        qsizetype at = bodyBegin;
        for (qsizetype number = 2; number <= FrontMatter::maxLines && at < m_text.size();
             ++number) {
            const Line line = lineAt(m_text, at);
            const QStringView text = trimmed(line.text);
            if (indentation(line.text) == 0 &&
                (text == closer || (!otherCloser.isEmpty() && text == otherCloser))) {
                m_result.end = line.next;
                return true;
            }
            m_lines.push_back(line.text);
            at = line.next;
        }
        return false;
    }

    void readYaml()
    {
        for (size_t i = 0; i < m_lines.size();) {
            const QStringView line = m_lines[i];
            const qsizetype colon = yamlKeyEnd(line);
            if (colon < 0) {
                ++i;
                continue;
            }
            const QStringView key = unquoted(trimmed(line.first(colon)));
            const QStringView rest = trimmed(line.sliced(colon + 1));
            // What belongs to the key: indented lines, and list items when it has no value.
            size_t next = i + 1;
            while (next < m_lines.size() &&
                   (trimmed(m_lines[next]).isEmpty() || isSpace(m_lines[next].front()) ||
                    (rest.isEmpty() && isListItem(m_lines[next]))))
                ++next;
            size_t last = next;
            while (last > i + 1 && trimmed(m_lines[last - 1]).isEmpty())
                --last;
            const std::vector<QStringView> nested(m_lines.begin() + qsizetype(i + 1),
                                                  m_lines.begin() + qsizetype(last));
            if (!add(key, yamlValue(rest, nested)))
                return;
            i = next;
        }
    }

    void readToml()
    {
        for (size_t i = 0; i < m_lines.size();) {
            const QStringView text = trimmed(m_lines[i]);
            if (isBlankOrComment(text)) {
                ++i;
                continue;
            }
            if (isTomlTableHeader(text)) {
                size_t next = i + 1;
                std::vector<QStringView> body;
                for (; next < m_lines.size() && !isTomlTableHeader(trimmed(m_lines[next]));
                     ++next) {
                    if (!isBlankOrComment(m_lines[next]))
                        body.push_back(trimmed(m_lines[next]));
                }
                const QStringView name = trimmed(text.sliced(text.startsWith(u"[[") ? 2 : 1)
                                                     .chopped(text.endsWith(u"]]") ? 2 : 1));
                if (!add(name, rawText(body, u"\n")))
                    return;
                i = next;
                continue;
            }
            const qsizetype equals = text.indexOf(u'=');
            if (equals < 0) {
                ++i;
                continue;
            }
            const QStringView key = unquoted(trimmed(text.first(equals)));
            QStringView rest = trimmed(text.sliced(equals + 1));
            size_t next = i + 1;
            QString value;
            if (rest.startsWith(u"\"\"\"") || rest.startsWith(u"'''")) {
                value = tomlMultiLineString(rest, next);
            } else if (rest.startsWith(u'[')) {
                value = tomlArray(rest, next);
            } else {
                CappedText scalar;
                scalar.append(rest.startsWith(u'{') ? rest : unquoted(rest));
                value = scalar.text();
            }
            if (!add(key, value))
                return;
            i = next;
        }
    }

private:
    // Where a top-level "key:" ends (at its colon), or -1 for a line that is no such key.
    static qsizetype yamlKeyEnd(QStringView line)
    {
        if (line.isEmpty() || isSpace(line.front()) || line.front() == u'#' || isListItem(line))
            return -1;
        qsizetype from = 0;
        if (line.front() == u'"' || line.front() == u'\'') {
            const qsizetype close = line.indexOf(line.front(), 1);
            if (close < 0)
                return -1;
            from = close + 1;
        }
        for (qsizetype colon = line.indexOf(u':', from); colon >= 0;
             colon = line.indexOf(u':', colon + 1)) {
            if (colon + 1 == line.size() || isSpace(line[colon + 1]))
                return colon;
        }
        return -1;
    }

    static bool isListItem(QStringView line)
    {
        return line.startsWith(u'-') && (line.size() == 1 || isSpace(line[1]));
    }

    static bool isBlockScalarIndicator(QStringView value)
    {
        if (value.isEmpty() || (value.front() != u'|' && value.front() != u'>'))
            return false;
        return std::all_of(value.begin() + 1, value.end(),
                           [](QChar c) { return c == u'-' || c == u'+' || c.isDigit(); });
    }

    static QString yamlValue(QStringView rest, const std::vector<QStringView> &nested)
    {
        if (rest.isEmpty()) {
            const bool list =
                !nested.empty() && std::all_of(nested.begin(), nested.end(), [&](QStringView line) {
                    return trimmed(line).isEmpty() ||
                           (indentation(line) == indentation(nested.front()) &&
                            isListItem(line.sliced(indentation(line))));
                });
            if (!list)
                return rawText(nested, u"\n");
            CappedText items;
            bool first = true;
            for (QStringView line : nested) {
                if (trimmed(line).isEmpty())
                    continue;
                if (!first)
                    items.append(u", ");
                items.append(unquoted(trimmed(trimmed(line).sliced(1))));
                first = false;
            }
            return items.text();
        }
        if (isBlockScalarIndicator(rest))
            return rawText(nested, u"\n");
        std::vector<QStringView> pieces{rest};
        for (QStringView line : nested)
            pieces.push_back(trimmed(line));
        if (rest.startsWith(u'[')) {
            // A flow list may go on over the following lines.
            CappedText list;
            for (QStringView piece : pieces) {
                list.append(piece);
                list.append(u" ");
            }
            return listValue(list.full() ? rest : QStringView(list.text()));
        }
        CappedText value;
        bool first = true;
        for (QStringView piece : pieces) {
            if (!first)
                value.append(u" ");
            value.append(first && nested.empty() ? unquoted(piece) : piece);
            first = false;
        }
        return value.text();
    }

    static bool isTomlTableHeader(QStringView text)
    {
        return text.startsWith(u'[') && text.endsWith(u']') && !text.contains(u'=');
    }

    // A string between triple quotes that may go on over the following lines.
    QString tomlMultiLineString(QStringView rest, size_t &next)
    {
        const QStringView delimiter = rest.first(3);
        std::vector<QStringView> lines;
        QStringView line = rest.sliced(3);
        for (;;) {
            const qsizetype close = line.indexOf(delimiter);
            if (close >= 0) {
                lines.push_back(line.first(close));
                break;
            }
            lines.push_back(line);
            if (next >= m_lines.size())
                break;
            line = m_lines[next++];
        }
        CappedText value;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                value.append(u"\n");
            value.append(lines[i]);
        }
        return value.text();
    }

    // An array, which may go on over the following lines until its brackets balance.
    QString tomlArray(QStringView rest, size_t &next)
    {
        const auto balance = [](QStringView text) {
            int depth = 0;
            QChar quote;
            for (QChar c : text) {
                if (!quote.isNull())
                    quote = c == quote ? QChar() : quote;
                else if (c == u'"' || c == u'\'')
                    quote = c;
                else if (c == u'#')
                    break;
                else
                    depth += c == u'[' ? 1 : c == u']' ? -1 : 0;
            }
            return depth;
        };
        // An array that ends on its first line needs no count of its brackets.
        if (rest.endsWith(u']'))
            return listValue(rest);
        int depth = balance(rest);
        if (depth <= 0)
            return listValue(rest);
        CappedText list;
        list.append(rest);
        while (depth > 0 && next < m_lines.size()) {
            const QStringView line = trimmed(m_lines[next++]);
            depth += balance(line);
            list.append(u" ");
            list.append(line);
        }
        return listValue(list.full() ? rest : QStringView(list.text()));
    }

    // False once the entries are full.
    bool add(QStringView key, const QString &value)
    {
        if (m_result.entries.size() == FrontMatter::maxEntries) {
            m_result.moreEntries = true;
            return false;
        }
        CappedText shownKey;
        shownKey.append(key);
        m_result.entries.append({shownKey.text(), value});
        return true;
    }

    QStringView m_text;
    FrontMatter &m_result;
    std::vector<QStringView> m_lines;
};

} // namespace

std::optional<FrontMatter> parseFrontMatter(QStringView text)
{
    const qsizetype start = text.startsWith(QChar(byteOrderMark)) ? 1 : 0;
    const Line opening = lineAt(text, start);
    const QStringView marker = trimmed(opening.text);
    if (indentation(opening.text) > 0 || (marker != u"---" && marker != u"+++"))
        return std::nullopt;
    FrontMatter result;
    result.format = marker == u"---" ? FrontMatter::Format::yaml : FrontMatter::Format::toml;
    FrontMatterReader reader(text, result);
    const bool yaml = result.format == FrontMatter::Format::yaml;
    if (!reader.findBody(opening.next, marker, yaml ? QStringView(u"...") : QStringView()))
        return std::nullopt;
    if (yaml)
        reader.readYaml();
    else
        reader.readToml();
    return result;
}
