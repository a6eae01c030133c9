#include "base/report_unhandled.h"

#include <cstdio>
#include <iostream>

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

// Allocates nothing: the failure given up on may be that memory ran out.
void reportGivenUp(const std::exception &failure)
{
    std::cout << failure.what() << std::endl;
}
