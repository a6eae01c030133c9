#include "base/long_runs.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// A run shorter than this costs Qt's line breaking well under a millisecond.
constexpr qsizetype runLimit = 4096;
// Enough of a run to tell what it is ("data:image/png;base64,...").
constexpr qsizetype keptHead = 256;

// Runs of `text` longer than runLimit without white space: the only places where a run without a
// place to break can be, found without asking the line breaking rules about the whole text.
QList<LongRuns::Range> longRunsWithoutSpace(QStringView text)
{
    QList<LongRuns::Range> runs;
    qsizetype start = 0;
    for (qsizetype index = 0; index <= text.size(); ++index) {
        if (index < text.size() && !text[index].isSpace())
            continue;
        if (index - start > runLimit)
            runs.append({start, index});
        start = index + 1;
    }
    return runs;
}

bool isAsciiLetterOrDigit(QChar ch)
{
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9');
}

// Where Qt's line breaking may break a line inside `run`, then the run's end. Between ASCII
// letters and digits a line never breaks, and such a run is told without the rules' whole pass.
QList<qsizetype> breaksInside(QStringView run)
{
    if (std::all_of(run.cbegin(), run.cend(), isAsciiLetterOrDigit))
        return {run.size()};
    QList<qsizetype> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, run.data(), int(run.size()));
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < run.size();
         at = finder.toNextBoundary())
        breaks.append(at);
    breaks.append(run.size());
    return breaks;
}

} // namespace

namespace LongRuns {

QList<Range> hiddenParts(QStringView text)
{
    QList<Range> hidden;
    for (const Range &run : longRunsWithoutSpace(text)) {
        qsizetype start = 0;
        for (qsizetype at : breaksInside(text.mid(run.start, run.end - run.start))) {
            if (at - start > runLimit) {
                qsizetype from = run.start + start + keptHead;
                if (text[from].isLowSurrogate())
                    ++from;
                hidden.append({from, run.start + at});
            }
            start = at;
        }
    }
    return hidden;
}

} // namespace LongRuns
