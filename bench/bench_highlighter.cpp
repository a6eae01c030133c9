// Speed of the code-block highlighter: throughput on ordinary code, and time on texts built to
// defeat naive matching (each must stay linear in the text's size).

#include "bench_support.h"
#include "markdown/code_highlighter.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr qsizetype kilobyte = 1024;
constexpr qsizetype megabyte = 1024 * kilobyte;
constexpr std::array<std::pair<const char *, qsizetype>, 2> sizes{
    {{"100KB", 100 * kilobyte}, {"1MB", megabyte}}};

// Code of the kind posts quote: Dart, JavaScript and shell-free Python, with line comments,
// strings of every kind, numbers, annotations, classes and constants. No block comment: the first
// one would run to the last "*/" of the whole text and leave little to scan.
QString codeSample(int variant)
{
    const QString n = QString::number(variant);
    return QStringLiteral(R"(/// A counter that remembers its history.
class Counter%1 extends ChangeNotifier {
  static const int kMaxHistory = 100;
  final List<int> _history = <int>[];
  int _value = %1;

  @override
  String toString() => 'Counter(value: ' + _value.toString() + ')';

  // Increments by [step]; the history is bounded
  // so that memory stays flat.
  void increment([int step = 1]) {
    if (_history.length >= kMaxHistory) {
      _history.removeAt(0);
    }
    _history.add(_value);
    _value += step * 2 - 1 % 3;
    final ratio = _value / 3.14159;
    print("ratio: " + ratio.toStringAsFixed(2)); // show it
    notifyListeners();
  }
}

const render%1 = (props) => {
  let total = 0;
  for (let i = 0; i < props.items.length; i++) {
    total += props.items[i].price * 1.25;
  }
  return total > 1000 ? r'big\n' : '''small''';
};

def area_%1(width, height=10):
    # Python comments use a hash.
    doc = """Area of a rectangle,
    in square units."""
    return width * height if width > 0 else 0.0

)")
        .arg(n);
}

QString realisticCode(qsizetype size)
{
    QString code;
    for (int variant = 0; code.size() < size; ++variant)
        code += codeSample(variant);
    return code;
}

QString repeated(const QString &unit, qsizetype size)
{
    return unit.repeated(size / unit.size() + 1).left(size);
}

// The processor time this thread has had. Unlike the wall clock it leaves out the turns other
// processes take: on a machine shared with other work, a call of 20 ms is interrupted and one of
// 1 ms mostly is not, so the wall clock alone can make ten times the text look like twenty.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Timing {
    double wallMs;
    double threadMs;
};

Timing medianTiming(const QString &code, int runs)
{
    // What the highlighter has to show, its two character references turned back.
    QString shown = code;
    shown.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    shown.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    std::vector<double> wallTimes;
    std::vector<double> threadTimes;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double threadStart = threadMilliseconds();
        const StyledRun run = CodeHighlighter::formatCodeBlock(code);
        threadTimes.push_back(threadMilliseconds() - threadStart);
        wallTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (run.plainText() != shown)
            std::fprintf(stderr, "highlighting changed the text\n");
    }
    return {BenchSupport::median(wallTimes), BenchSupport::median(threadTimes)};
}

double medianMilliseconds(const QString &code, int runs)
{
    return medianTiming(code, runs).wallMs;
}

void print(const QString &name, double value, const char *unit)
{
    std::printf("BENCH %s %.2f %s\n", qPrintable(name), value, unit);
}

} // namespace

int main()
{
    for (const auto &[name, size] : {std::pair{"highlight_code_mb_per_s", megabyte},
                                     {"highlight_code_100KB_mb_per_s", 100 * kilobyte}}) {
        const QString code = realisticCode(size);
        const double ms = medianMilliseconds(code, 9);
        print(QString::fromLatin1(name), (double(code.size()) / megabyte) / (ms / 1e3), "MB/s");
    }

    // Texts that would make naive matching rescan: each kind must stay linear.
    const std::vector<std::pair<const char *, QString>> adversarial{
        {"block_comment_openers", QStringLiteral("/*")},
        {"apostrophes", QStringLiteral("'")},
        {"quotes", QStringLiteral("\"")},
        {"triple_quotes", QStringLiteral("\"\"\"")},
        {"raw_string_openers", QStringLiteral("r'")},
        {"line_comment_openers", QStringLiteral("//")},
        {"constant_words", QStringLiteral("kX")},
        {"ideographs", QStringLiteral("中")},
        {"dollars", QStringLiteral("$")},
        {"angle_bracket_references", QStringLiteral("&lt;")},
        {"alternating_tokens", QStringLiteral("1+")},
    };
    double worst = 0;
    for (const auto &[kind, unit] : adversarial) {
        for (const auto &[label, size] : sizes) {
            const double ms = medianMilliseconds(repeated(unit, size), 5);
            print(QStringLiteral("highlight_adversarial_%1_%2_ms").arg(kind, label), ms, "ms");
            if (size == megabyte)
                worst = std::max(worst, ms);
        }
    }
    print(QStringLiteral("highlight_adversarial_1MB_ms"), worst, "ms");

    // Unclosed comment openers: every "/*" asks again for a closing "*/" further on, and the text
    // becomes two runs per three characters. Ten times the text should cost ten times as much;
    // more means something grows faster than the text, be it work or memory out of the caches.
    std::vector<Timing> dense;
    for (const auto &[label, size] : sizes) {
        dense.push_back(medianTiming(repeated(QStringLiteral("/* "), size), 9));
        print(QStringLiteral("highlight_dense_tokens_%1_ms").arg(label), dense.back().wallMs, "ms");
    }
    print(QStringLiteral("highlight_dense_tokens_1MB_over_100KB"),
          dense[1].wallMs / dense[0].wallMs, "x");
    print(QStringLiteral("highlight_dense_tokens_1MB_over_100KB_thread_time"),
          dense[1].threadMs / dense[0].threadMs, "x");
    return 0;
}
