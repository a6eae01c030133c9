#include "markdown/yaml_front_matter.h"

#include "markdown/front_matter_entries.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <sstream>
#include <stdexcept>

namespace {

// A front matter needs neither deep nesting nor many aliases; a block with more is built to
// expand (a "billion laughs") or to run the parser's stack down, and is refused before it is
// loaded.
constexpr int maxAliases = 16;
constexpr int maxDepth = 32;
// Nodes visited while walking the loaded block; aliases make a small document a large walk.
constexpr int maxVisitedNodes = 4096;

class BoundsCheck : public YAML::EventHandler
{
public:
    void OnDocumentStart(const YAML::Mark &) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark &, YAML::anchor_t) override {}
    void OnAlias(const YAML::Mark &, YAML::anchor_t) override
    {
        if (++m_aliases > maxAliases)
            throw std::invalid_argument("too many aliases in front matter");
    }
    void OnScalar(const YAML::Mark &, const std::string &, YAML::anchor_t,
                  const std::string &) override
    {
    }
    void OnSequenceStart(const YAML::Mark &, const std::string &, YAML::anchor_t,
                         YAML::EmitterStyle::value) override
    {
        enter();
    }
    void OnSequenceEnd() override { --m_depth; }
    void OnMapStart(const YAML::Mark &, const std::string &, YAML::anchor_t,
                    YAML::EmitterStyle::value) override
    {
        enter();
    }
    void OnMapEnd() override { --m_depth; }

private:
    void enter()
    {
        if (++m_depth > maxDepth)
            throw std::invalid_argument("front matter nested too deeply");
    }

    int m_aliases = 0;
    int m_depth = 0;
};

class Walk
{
public:
    explicit Walk(FrontMatterEntries &entries) : m_entries(entries) {}

    void addMap(const YAML::Node &map, const QString &prefix)
    {
        for (const auto &pair : map) {
            if (m_entries.full())
                return;
            visit();
            const QString key = prefix + flowText(pair.first);
            if (pair.second.IsMap() && pair.second.size() > 0)
                addMap(pair.second, key + u'.');
            else
                m_entries.add(key, listOrText(pair.second));
        }
    }

private:
    void visit()
    {
        if (++m_visited > maxVisitedNodes)
            throw std::invalid_argument("front matter expands too far");
    }

    // A list shown as its items joined by ", ", anything else as flowText.
    QString listOrText(const YAML::Node &node)
    {
        if (!node.IsSequence())
            return flowText(node);
        return items(node);
    }

    QString items(const YAML::Node &sequence)
    {
        return FrontMatterEntries::joined(
            sequence, [this](const YAML::Node &item) { return flowText(item); });
    }

    // A node in one line: a scalar as read, a nested list in brackets, a map in braces.
    QString flowText(const YAML::Node &node)
    {
        visit();
        switch (node.Type()) {
        case YAML::NodeType::Scalar:
            return QString::fromStdString(node.Scalar());
        case YAML::NodeType::Sequence:
            return u'[' + items(node) + u']';
        case YAML::NodeType::Map: {
            QString text;
            for (const auto &pair : node) {
                if (FrontMatterEntries::isLongEnough(text))
                    break;
                if (!text.isEmpty())
                    text += QStringLiteral(", ");
                text += flowText(pair.first) + QStringLiteral(": ") + flowText(pair.second);
            }
            return u'{' + text + u'}';
        }
        default:
            return QString();
        }
    }

    FrontMatterEntries &m_entries;
    int m_visited = 0;
};

} // namespace

void readYamlFrontMatter(const std::string &body, FrontMatterEntries &entries)
{
    {
        std::istringstream input(body);
        YAML::Parser parser(input);
        BoundsCheck bounds;
        while (parser.HandleNextDocument(bounds)) {
        }
    }
    const YAML::Node root = YAML::Load(body);
    if (root.IsNull())
        return;
    if (!root.IsMap())
        throw std::invalid_argument("front matter is no map");
    Walk(entries).addMap(root, QString());
}
