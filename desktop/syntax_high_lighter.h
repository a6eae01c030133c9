#pragma once

#include "platform/styled_run.h"

#include <QString>

// The code-block highlighter handed to the preview's renderer.
class Highlighter
{
public:
    // The styled form of one code block's text (its final line feed already removed).
    [[nodiscard]] StyledRun format(const QString &code) const;
};
