/*
 * Checks that ImageUseIndex still knows where each image name stands after a text document has
 * been edited. IndexedDocument passes every contentsChange of its document to the index and
 * collects the names reported as appeared or disappeared. The tests write a document from a short
 * pattern, edit it through a cursor, and compare positions and collected names with what they
 * expect.
 */
#include "preview/image_use_index.h"

#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A document of text and images written from a pattern: a letter is an image of that name, any
// other character is text, "|" starts a new block.
void write(QTextCursor &cursor, const QString &pattern)
{
    // An image, a block break and a character of text each take one position in the document, so
    // an index into the pattern is also the document position: in "1a2b|a3" the images a stand at
    // 1 and 5.
    for (const QChar c : pattern) {
        if (c == u'|') {
            cursor.insertBlock();
        } else if (c.isLetter()) {
            QTextImageFormat format;
            format.setName(QString(c));
            cursor.insertImage(format);
        } else {
            cursor.insertText(QString(c));
        }
    }
}

// The index of a document that follows its edits.
class IndexedDocument
{
public:
    // A document reports its changes only once it has a layout.
    explicit IndexedDocument(const QString &pattern)
    {
        document.documentLayout();
        // Connected before the pattern is written, so the index learns even the first content from
        // change reports. The lambda uses this object's members, so the object has to stay in
        // place.
        QObject::connect(&document, &QTextDocument::contentsChange, &document,
                         [this](int position, int removed, int added) {
                             const ImageUseIndex::Change change =
                                 index.update(document, position, removed, added);
                             appeared += change.appeared;
                             disappeared += change.disappeared;
                         });
        QTextCursor cursor(&document);
        write(cursor, pattern);
        // Forgets the names the pattern itself brought in, so that a test sees only what its own
        // edit made appear.
        appeared.clear();
    }

    QTextDocument document;
    ImageUseIndex index;
    QStringList appeared;
    QStringList disappeared;
};

// Gives a braced list the vector type that positionsOf() is compared with and that the table
// column stores.
std::vector<int> positions(std::initializer_list<int> list)
{
    return list;
}

} // namespace

class TestImageUseIndex : public QObject
{
    Q_OBJECT

private slots:
    void findsTheImagesOfANameWhereverTheyAre()
    {
        IndexedDocument indexed(QStringLiteral("1a2b|a3aa"));
        QCOMPARE(indexed.index.positionsOf({QStringLiteral("a")}), positions({1, 5, 7, 8}));
        QCOMPARE(indexed.index.positionsOf({QStringLiteral("b")}), positions({3}));
        // The positions of several names come back as one ascending list, not grouped by name.
        QCOMPARE(indexed.index.positionsOf({QStringLiteral("a"), QStringLiteral("b")}),
                 positions({1, 3, 5, 7, 8}));
        QVERIFY(indexed.index.contains(QStringLiteral("a")));
        QVERIFY(!indexed.index.contains(QStringLiteral("c")));
    }

    // Each row edits "1a2b|a3" (images a at 1 and 5, b at 3) and names what follows.
    void followsEdits_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<std::vector<int>>("positionsOfA");
        QTest::addColumn<QStringList>("appeared");
        QTest::addColumn<QStringList>("disappeared");
        const QStringList none;
        // Three characters typed at 0 move both images by three, from 1 and 5 to 4 and 8.
        QTest::newRow("text typed before every image shifts them all")
            << 0 << 0 << QStringLiteral("789") << positions({4, 8}) << none << none;
        QTest::newRow("text typed after every image moves none")
            << 7 << 7 << QStringLiteral("789") << positions({1, 5}) << none << none;
        QTest::newRow("the only b removed")
            << 3 << 4 << QString() << positions({1, 4}) << none << QStringList{"b"};
        // A name disappears only with its last image: the a at 5 remains, moved to 4, so nothing
        // is reported.
        QTest::newRow("one of two a removed")
            << 1 << 2 << QString() << positions({4}) << none << none;
        QTest::newRow("a new image c typed")
            << 2 << 2 << QStringLiteral("c") << positions({1, 6}) << QStringList{"c"} << none;
        QTest::newRow("the block with b written again as it was")
            << 0 << 4 << QStringLiteral("1a2b") << positions({1, 5}) << none << none;
        QTest::newRow("everything removed")
            << 0 << 7 << QString() << positions({}) << none << QStringList{"a", "b"};
    }

    void followsEdits()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, inserted);
        QFETCH(std::vector<int>, positionsOfA);
        QFETCH(QStringList, appeared);
        QFETCH(QStringList, disappeared);
        IndexedDocument indexed(QStringLiteral("1a2b|a3"));
        QTextCursor cursor(&indexed.document);
        // The edit block joins removal and insertion into a single change report. Without it, the
        // row that writes b again as it was would report b as gone and then as new.
        cursor.beginEditBlock();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        write(cursor, inserted);
        cursor.endEditBlock();
        QCOMPARE(indexed.index.positionsOf({QStringLiteral("a")}), positionsOfA);
        // The expected lists are in alphabetical order, so the order in which an edit reports its
        // names does not matter.
        indexed.appeared.sort();
        indexed.disappeared.sort();
        QCOMPARE(indexed.appeared, appeared);
        QCOMPARE(indexed.disappeared, disappeared);
    }
};

QTEST_MAIN(TestImageUseIndex)
#include "tst_image_use_index.moc"
