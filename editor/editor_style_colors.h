#pragma once

#include "markdown/code_highlighter.h"

#include <QColor>

class QPalette;

// The colours the editor shows its Markdown in. Built from a palette, so that another look hands
// in other colours; code keeps the colours of the preview's code boxes, on the boxes' own ground.
struct EditorStyleColors {
    QColor marks;     // markup: heading marks, emphasis marks, fences, pipes, addresses
    QColor secondary; // block quotes, front-matter keys
    QColor primary;   // list markers and task boxes
    QColor link;
    QColor inlineCodeBackground;
    QColor codeBand;      // behind a code block's lines
    QColor codeBandMarks; // fences and indentation on that band
    CodeHighlighterStyle code;

    [[nodiscard]] static EditorStyleColors fromPalette(const QPalette &palette);
};
