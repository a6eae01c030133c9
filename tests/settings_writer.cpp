// Writes ever-new drafts through the settings store as fast as it can, announcing each one on
// standard output, until it is killed. The store test kills it mid-stream.
#include "platform/settings_store.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    SettingsStore store(QString::fromLocal8Bit(argv[1]));
    const QString filler(64 * 1024, QLatin1Char('x'));
    for (long draft = 0;; ++draft) {
        const QString tag = QString::number(draft);
        store.setValue(QStringLiteral("kest_tmp"),
                       tag + QLatin1Char(':') + filler + QLatin1Char(':') + tag);
        std::printf("%ld\n", draft);
        std::fflush(stdout);
    }
}
