/*
 * Checks that a text edited in place gives the right result and leaves alone the texts handed out
 * earlier. Every edit is made both on the SplicedText and on a plain QString, which serves as the
 * model. Before an edit the current text is taken as a reader would hold it, and after it the
 * readers still kept are compared with their deep copies.
 */
#include "base/spliced_text.h"

#include <QTest>

// An edit, and who still reads the text before it when it is made.
struct Splice {
    qsizetype from;
    qsizetype length;
    QString replacement;
};
Q_DECLARE_METATYPE(QList<Splice>)

class TestSplicedText : public QObject
{
    Q_OBJECT

private slots:
    void editsLeaveTheTextsReadersHoldAsTheyWere_data();
    void editsLeaveTheTextsReadersHoldAsTheyWere();
};

void TestSplicedText::editsLeaveTheTextsReadersHoldAsTheyWere_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QList<Splice>>("splices");
    QTest::addColumn<int>("readersKept"); // how many of the latest texts are still being read
    const QString text = QStringLiteral("line one\nline two 中文\nline three\n");
    // Offsets refer to the text as the earlier edits left it. It starts with 32 units and has 35
    // before the last edit, so the insertion at 34 lands just before the final line break.
    const QList<Splice> typing{{5, 0, QStringLiteral("x")},
                               {6, 0, QStringLiteral("y")},
                               {6, 1, QString()},
                               {0, 0, QStringLiteral("# ")},
                               {text.size() + 2, 0, QStringLiteral("end")}};
    for (int readers : {0, 1, 2, 3}) {
        const QByteArray kept = QByteArray::number(readers);
        QTest::newRow("typing, readers: " + kept) << text << typing << readers;
        QTest::newRow("grows past its room, readers: " + kept)
            << text
            << QList<Splice>{{0, 0, QString(200, u'a')}, {3, 0, QString(4000, u'b')}, {0, 1, "c"}}
            << readers;
        QTest::newRow("shrinks to nothing and grows, readers: " + kept)
            << text << QList<Splice>{{0, text.size(), QString()}, {0, 0, QStringLiteral("new")}}
            << readers;
    }
    QTest::newRow("from nothing") << QString() << QList<Splice>{{0, 0, QStringLiteral("a")}} << 1;
}

void TestSplicedText::editsLeaveTheTextsReadersHoldAsTheyWere()
{
    QFETCH(QString, start);
    QFETCH(QList<Splice>, splices);
    QFETCH(int, readersKept);
    SplicedText spliced;
    spliced.assign(start);
    QString expected = start;
    QList<std::pair<QString, QString>> readers; // each read text, and a deep copy of it
    for (const Splice &splice : splices) {
        // The second string is built from raw characters because a plain QString copy would share
        // the buffer, and would then change together with it unnoticed.
        readers.append(
            {spliced.text(), QString(spliced.text().constData(), spliced.text().size())});
        // Dropping happens before the edit, so with readersKept at 0 even the text just taken is
        // released and nobody holds it during replace().
        while (readers.size() > readersKept)
            readers.removeFirst();
        spliced.replace(splice.from, splice.length, splice.replacement);
        expected.replace(splice.from, splice.length, splice.replacement);
        QCOMPARE(spliced.text(), expected);
        for (const auto &[read, asItWas] : readers)
            QCOMPARE(read, asItWas);
    }
}

QTEST_GUILESS_MAIN(TestSplicedText)
#include "tst_spliced_text.moc"
