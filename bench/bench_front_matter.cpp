// Front-matter detection on blocks built to be expensive: 10,000 keys (a block that closes beyond
// the lines it may take), 150 keys (three times as many as are kept), a value line or a list of a
// megabyte, aliases that would expand a billion times, 10,000 nesting levels. Detection reads only
// the first lines of a post, hands the parsers only a bounded block and caps what it keeps.

#include "bench_support.h"
#include "markdown/front_matter.h"

#include <QElapsedTimer>
#include <QString>

#include <vector>

namespace {

double microsecondsToDetect(const QString &text, int repetitions)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        (void)parseFrontMatter(text);
        times.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    return BenchSupport::median(times);
}

QString keyLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("key%1: value %1\n").arg(i);
    return text;
}

} // namespace

int main()
{
    const QString body = QStringLiteral("\n# Post\n\nText.\n").repeated(1000);
    BenchSupport::report("front_matter_10000_keys_us",
                         microsecondsToDetect(QStringLiteral("---\n") + keyLines(10000) +
                                                  QStringLiteral("---\n") + body,
                                              21),
                         "us");
    BenchSupport::report("front_matter_150_keys_us",
                         microsecondsToDetect(QStringLiteral("---\n") + keyLines(150) +
                                                  QStringLiteral("---\n") + body,
                                              21),
                         "us");
    BenchSupport::report("front_matter_1MB_value_us",
                         microsecondsToDetect(QStringLiteral("---\ntitle: ") +
                                                  QString(1'000'000, u'x') +
                                                  QStringLiteral("\n---\n") + body,
                                              21),
                         "us");
    BenchSupport::report("front_matter_1MB_list_us",
                         microsecondsToDetect(QStringLiteral("+++\ntags = [") +
                                                  QStringLiteral("'tag', ").repeated(140000) +
                                                  QStringLiteral("]\n+++\n") + body,
                                              21),
                         "us");
    QString laughs = QStringLiteral("---\na0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n");
    for (int level = 1; level < 10; ++level)
        laughs += QStringLiteral("a%1: &a%1 [%2]\n")
                      .arg(level)
                      .arg(QStringLiteral("*a%1,").arg(level - 1).repeated(9).chopped(1));
    BenchSupport::report("front_matter_billion_laughs_us",
                         microsecondsToDetect(laughs + QStringLiteral("---\n") + body, 21), "us");
    BenchSupport::report("front_matter_10000_levels_us",
                         microsecondsToDetect(QStringLiteral("---\na: ") + QString(10000, u'[') +
                                                  QString(10000, u']') + QStringLiteral("\n---\n") +
                                                  body,
                                              21),
                         "us");
    return 0;
}
