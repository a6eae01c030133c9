/*
 * Checks that ElementLengths turns a changing list of lengths into start offsets, by making the
 * same random replacements in it and in a plain vector, then comparing each start with a sum
 * counted afresh.
 */
#include "markdown/element_lengths.h"

#include <QRandomGenerator>
#include <QTest>

#include <numeric>

class TestElementLengths : public QObject
{
    Q_OBJECT

private slots:
    void emptyStartsAtZero()
    {
        ElementLengths lengths;
        QCOMPARE(lengths.size(), size_t(0));
        QCOMPARE(lengths.startOf(0), 0);
        lengths.clear();
        QCOMPARE(lengths.startOf(0), 0);
    }

    // Replacements of every shape keep each start equal to the sum of the lengths before it.
    void startsFollowReplacements_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 5; ++seed)
            QTest::addRow("replacement sequence %u", seed) << seed;
    }

    void startsFollowReplacements()
    {
        QFETCH(quint32, seed);
        // The seed is fixed by the row, so a failing sequence comes out the same on the next run.
        QRandomGenerator random(seed);
        ElementLengths lengths;
        std::vector<int> plain;
        for (int step = 0; step < 500; ++step) {
            // The upper bound is left out by bounded(), so the + 1 lets `first` be the size
            // itself, which appends.
            const size_t first = random.bounded(int(plain.size()) + 1);
            const size_t removed =
                random.bounded(int(std::min<size_t>(plain.size() - first, 4)) + 1);
            // Often as many as removed (one element for one), sometimes more or fewer.
            const size_t count = random.bounded(3) == 0 ? random.bounded(6) : removed;
            std::vector<int> added(count);
            for (int &length : added)
                length = int(random.bounded(1, 100));
            lengths.replace(first, removed, added);
            plain.erase(plain.begin() + std::ptrdiff_t(first),
                        plain.begin() + std::ptrdiff_t(first + removed));
            plain.insert(plain.begin() + std::ptrdiff_t(first), added.begin(), added.end());
            QCOMPARE(lengths.size(), plain.size());
            // Runs one past the last element: startOf(size()) is the total length. For lengths 3
            // and 5 the starts are 0, 3 and 8.
            for (size_t i = 0; i <= plain.size(); ++i)
                QCOMPARE(lengths.startOf(i),
                         std::accumulate(plain.begin(), plain.begin() + std::ptrdiff_t(i), 0));
        }
    }
};

QTEST_GUILESS_MAIN(TestElementLengths)
#include "tst_element_lengths.moc"
