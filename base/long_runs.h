#pragma once

#include <QList>
#include <QStringView>

// Qt wraps a run in which it finds no place to break a line by trying, for every line, the whole
// rest of the run first, and lays a paragraph out whole on every change in it: a pasted data:
// address or a minified file of 200 KB takes seconds a keystroke. The editor and the preview show
// such a run by its head only.
namespace LongRuns {

struct Range {
    qsizetype start;
    qsizetype end;
};

// The parts of `text` not to show: of every run longer than 4096 units in which a line cannot be
// broken, all but its first 256 units.
[[nodiscard]] QList<Range> hiddenParts(QStringView text);

} // namespace LongRuns
