#include "syntax_high_lighter.h"

StyledRun Highlighter::format(const QString &code) const
{
    StyledRun run;
    run.text = code;
    run.style = TextStyle{.color = QColor::fromRgba(0xFFD4D4D4)};
    return run;
}
