// Drives a settings store in a process of its own, for the store test.
//
//   settings_writer <file>
//       Writes ever-new drafts as fast as it can, announcing each one on standard output, until
//       it is killed.
//   settings_writer <file> --commands
//       Follows the commands given one a line on standard input, and announces each failure the
//       store reports as "not saved: <reason>" on standard output:
//         limit <bytes>  no file of this process may grow past <bytes> (SIGXFSZ is ignored, so a
//                        write past it fails with EFBIG instead of killing the process)
//         unlimit        lifts that limit
//         draft <chars>  stores <chars> times "x" as the draft
//         quit           ends the process the ordinary way, through the store's flush at exit
#include "base/settings_store.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString draftKey = QStringLiteral("kest_tmp");

[[noreturn]] void writeForEver(SettingsStore &store)
{
    const QString filler(64 * 1024, QLatin1Char('x'));
    for (long draft = 0;; ++draft) {
        const QString tag = QString::number(draft);
        store.setValue(draftKey, tag + QLatin1Char(':') + filler + QLatin1Char(':') + tag);
        std::printf("%ld\n", draft);
        std::fflush(stdout);
    }
}

void limitFileSize(rlim_t bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        std::perror("setrlimit");
}

void follow(SettingsStore &store, const QByteArray &line)
{
    const QList<QByteArray> words = line.trimmed().split(' ');
    const QByteArray &command = words.first();
    if (command == "limit" && words.size() == 2)
        limitFileSize(words[1].toULongLong());
    else if (command == "unlimit")
        limitFileSize(RLIM_INFINITY);
    else if (command == "draft" && words.size() == 2)
        store.setValue(draftKey, QString(words[1].toInt(), QLatin1Char('x')));
    else if (command == "quit")
        QCoreApplication::quit();
    else
        std::fprintf(stderr, "unknown command: %s\n", line.constData());
}

// Hands every complete line of standard input to `follow`; the end of the input ends the process.
void readCommands(SettingsStore &store, QByteArray &buffered)
{
    char chunk[4096];
    const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (count <= 0) {
        QCoreApplication::quit();
        return;
    }
    buffered.append(chunk, count);
    for (qsizetype end; (end = buffered.indexOf('\n')) >= 0; buffered.remove(0, end + 1))
        follow(store, buffered.left(end));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    std::signal(SIGXFSZ, SIG_IGN);
    SettingsStore store(QString::fromLocal8Bit(argv[1]));
    if (argc < 3 || std::strcmp(argv[2], "--commands") != 0)
        writeForEver(store);

    QObject::connect(&store, &SettingsStore::saveFailed, [](const QString &reason) {
        std::printf("not saved: %s\n", qUtf8Printable(reason));
        std::fflush(stdout);
    });
    QByteArray buffered;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated,
                     [&store, &buffered] { readCommands(store, buffered); });
    return app.exec();
}
