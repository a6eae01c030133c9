#pragma once

#include <QString>

#include <exception>

// The one place that caught failures end up: one line, and the program goes on. The user is not
// told.

// A failure nobody handles: one line on standard error.
void reportUnhandled(const QString &description);
void reportUnhandled(const std::exception &failure);

// A failure a pure engine (the image-link rewriting, the code highlighter) caught and gave up on
// its work for: its description alone, as one line on standard output, where those engines have
// always said it.
void reportGivenUp(const std::exception &failure);
