#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class QTextDocument;

// Where a document shows its images, by the name of their image format, kept in step with the
// document's edits. An edit costs what it wrote plus a shift of the uses after it; finding the
// images of a name never walks the document.
class ImageUseIndex
{
public:
    // The names an edit brought into the document and those it took out of it entirely.
    struct Change {
        QStringList appeared;
        QStringList disappeared;
    };

    // Brings the index in line with `document` after the characters [position, position + removed)
    // became [position, position + added), as QTextDocument::contentsChange reports it (which a
    // document does only once it has a layout).
    Change update(const QTextDocument &document, int position, int removed, int added);

    [[nodiscard]] bool contains(const QString &name) const { return m_counts.contains(name); }
    // The positions of the images named in `names`, in document order.
    [[nodiscard]] std::vector<int> positionsOf(const QSet<QString> &names) const;

private:
    struct Use {
        int position;
        QString name;
    };

    void scan(const QTextDocument &document, int from, int to, std::vector<Use> &found) const;

    std::vector<Use> m_uses; // in document order
    QHash<QString, int> m_counts;
};
