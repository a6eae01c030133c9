/*
 * Turns line feeds into spaces so each report stays on one line, and flushes so it appears at
 * once.
 */
#include "report_unhandled.h"

#include <cstdio>

void reportUnhandled(const QString &description)
{
    QString line = description;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "Unhandled error: %s\n", qUtf8Printable(line));
    std::fflush(stderr);
}

void reportUnhandled(const std::exception &failure)
{
    reportUnhandled(QString::fromUtf8(failure.what()));
}
