#pragma once

#include <QString>

#include <exception>

// The one place that failures nobody handles end up: one line on standard error. The user is not
// told; the program goes on.
void reportUnhandled(const QString &description);
void reportUnhandled(const std::exception &failure);
