/*
 * Parses a TOML body and flattens it into pairs of dotted path and one-line text. addTable
 * recurses into tables, lengthening the path, and hands other values to flowText, which recurses
 * through items for arrays nested in arrays. Both take keys through inWrittenOrder and stop early,
 * once the entries are full or the line is long enough.
 */
#include "markdown/toml_front_matter.h"

#include "markdown/front_matter_entries.h"

#include <toml++/toml.h>

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A table's keys in the order they were written: toml++ keeps them sorted.
std::vector<std::pair<std::string_view, const toml::node *>>
inWrittenOrder(const toml::table &table)
{
    std::vector<std::pair<std::string_view, const toml::node *>> keys;
    for (const auto &[key, node] : table)
        keys.emplace_back(key.str(), &node);
    const auto place = [](const toml::node *node) {
        const toml::source_position begin = node->source().begin;
        return std::pair(begin.line, begin.column);
    };
    // Line decides first, then column, so keys sharing a line keep their order as well.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        return place(a.second) < place(b.second);
    });
    return keys;
}

QString flowText(const toml::node &node);

QString items(const toml::array &array)
{
    return FrontMatterEntries::joined(array, [](const toml::node &item) { return flowText(item); });
}

// A value in one line: a string as read, a nested array in brackets, a table in braces, anything
// else as TOML writes it.
QString flowText(const toml::node &node)
{
    if (const auto *string = node.as_string())
        return fromUtf8(string->get());
    if (const auto *array = node.as_array())
        return u'[' + items(*array) + u']';
    if (const auto *table = node.as_table()) {
        QString text;
        for (const auto &[key, value] : inWrittenOrder(*table)) {
            // Checked before each pair, so the text may pass the limit by one pair; the closing
            // brace is still added.
            if (FrontMatterEntries::isLongEnough(text))
                break;
            if (!text.isEmpty())
                text += QStringLiteral(", ");
            text += fromUtf8(key) + QStringLiteral(" = ") + flowText(*value);
        }
        return u'{' + text + u'}';
    }
    std::ostringstream written;
    node.visit([&written](const auto &value) { written << value; });
    return QString::fromStdString(written.str());
}

void addTable(const toml::table &table, const QString &prefix, FrontMatterEntries &entries)
{
    for (const auto &[key, node] : inWrittenOrder(table)) {
        if (entries.full())
            return;
        const QString path = prefix + fromUtf8(key);
        // An empty table has no keys to list, so it falls through to flowText and shows as "{}"
        // under its own path. A top-level array goes to items directly and thus gets no brackets.
        if (const auto *nested = node->as_table(); nested && !nested->empty())
            addTable(*nested, path + u'.', entries);
        else if (const auto *array = node->as_array())
            entries.add(path, items(*array));
        else
            entries.add(path, flowText(*node));
    }
}

} // namespace

void readTomlFrontMatter(const std::string &body, FrontMatterEntries &entries)
{
    // The parsed table is a temporary that lives until addTable returns, which keeps the key views
    // and node pointers valid during the walk.
    addTable(toml::parse(body), QString(), entries);
}
