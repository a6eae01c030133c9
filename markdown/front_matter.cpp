#include "markdown/front_matter.h"

#include "markdown/front_matter_entries.h"
#include "markdown/toml_front_matter.h"
#include "markdown/yaml_front_matter.h"

#include <QChar>

#include <exception>
#include <vector>

namespace {

constexpr char16_t byteOrderMark = 0xFEFF;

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

// The lines between the opening line and the closing one (`closer`, or `otherCloser` when there
// is one), which must come within FrontMatter::maxLines lines; nothing when it does not. Sets
// `end` after the closing line.
std::optional<std::vector<QStringView>> bodyLines(QStringView text, qsizetype bodyBegin,
                                                  QStringView closer, QStringView otherCloser,
                                                  qsizetype &end)
{
    std::vector<QStringView> lines;
    qsizetype at = bodyBegin;
    for (qsizetype number = 2; number <= FrontMatter::maxLines && at < text.size(); ++number) {
        const Line line = lineAt(text, at);
        const QStringView marker = trimmed(line.text);
        if (!line.text.startsWith(u' ') && !line.text.startsWith(u'\t') &&
            (marker == closer || (!otherCloser.isEmpty() && marker == otherCloser))) {
            end = line.next;
            return lines;
        }
        lines.push_back(line.text);
        at = line.next;
    }
    return std::nullopt;
}

// The block's lines as written, beside the note that says why they are not read.
void showUnparsed(const std::vector<QStringView> &lines, FrontMatter &result)
{
    result.parsed = false;
    result.entries.clear();
    result.moreEntries = false;
    for (QStringView line : lines) {
        if (result.entries.size() == FrontMatter::maxEntries) {
            result.moreEntries = true;
            return;
        }
        result.entries.append({result.entries.isEmpty() ? FrontMatter::unparsedNote : QString(),
                               FrontMatterEntries::shown(line)});
    }
    if (result.entries.isEmpty())
        result.entries.append({FrontMatter::unparsedNote, QString()});
}

// The parsers read UTF-8 with line feeds.
std::string utf8Body(const std::vector<QStringView> &lines)
{
    QString body;
    for (QStringView line : lines) {
        body += line;
        body += u'\n';
    }
    return body.toStdString();
}

void readBody(const std::vector<QStringView> &lines, qsizetype length, FrontMatter &result)
{
    if (length > FrontMatter::maxParsedLength) {
        showUnparsed(lines, result);
        return;
    }
    try {
        FrontMatterEntries entries(result);
        if (result.format == FrontMatter::Format::yaml)
            readYamlFrontMatter(utf8Body(lines), entries);
        else
            readTomlFrontMatter(utf8Body(lines), entries);
    } catch (const std::exception &) {
        // Not a failure of the app: the user sees the block as written, and why.
        showUnparsed(lines, result);
    }
}

} // namespace

std::optional<QString> FrontMatter::value(QStringView key) const
{
    if (!parsed)
        return std::nullopt;
    for (const Entry &entry : entries) {
        if (entry.key == key)
            return entry.value;
    }
    return std::nullopt;
}

std::optional<FrontMatter> parseFrontMatter(QStringView text)
{
    const qsizetype start = text.startsWith(QChar(byteOrderMark)) ? 1 : 0;
    const Line opening = lineAt(text, start);
    const QStringView marker = trimmed(opening.text);
    if (opening.text.startsWith(u' ') || opening.text.startsWith(u'\t') ||
        (marker != u"---" && marker != u"+++"))
        return std::nullopt;
    FrontMatter result;
    result.format = marker == u"---" ? FrontMatter::Format::yaml : FrontMatter::Format::toml;
    const bool yaml = result.format == FrontMatter::Format::yaml;
    const auto lines = bodyLines(text, opening.next, marker,
                                 yaml ? QStringView(u"...") : QStringView(), result.end);
    if (!lines)
        return std::nullopt;
    readBody(*lines, result.end - opening.next, result);
    return result;
}
