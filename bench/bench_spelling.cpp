// The speller's share of the UI thread: what a keystroke costs the spell checker in a 1 MB post,
// and how long a restored 100 KB draft waits for the words on screen to be checked.
#include "bench_support.h"
#include "editor/spell_checker.h"
#include "editor/speller.h"
#include "realistic_post.h"
#include "ui/text_field.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextBlock>

#include <memory>

namespace {

std::unique_ptr<Speller> usEnglish()
{
    QString failure;
    auto speller = Speller::open(QStringLiteral("en_US"), failure);
    if (!speller)
        qFatal("%s", qPrintable(failure));
    return speller;
}

struct CheckedField {
    TextHolder holder;
    TextField field{&holder};
    SpellChecker *checker = nullptr;
    QElapsedTimer clock;
    qint64 handled = 0; // time spent in the checker's own handling of the document's changes

    CheckedField()
    {
        field.resize(700, 700);
        field.show();
        // The clock starts after the field's own handler and stops after the checker's.
        QObject::connect(field.document(), &QTextDocument::contentsChange,
                         [this] { clock.start(); });
        checker = new SpellChecker(&field);
        QObject::connect(field.document(), &QTextDocument::contentsChange,
                         [this] { handled += clock.nsecsElapsed(); });
    }

    bool allVisibleChecked() const
    {
        const QList<QTextBlock> shown = checker->visibleBlocks();
        return std::all_of(shown.cbegin(), shown.cend(),
                           [this](const QTextBlock &block) { return checker->hasChecked(block); });
    }
};

// A restored draft: the text is put in whole, then the dictionary arrives from the pool thread
// that loaded it; until every word on screen has been checked.
double firstScreen(int bytes)
{
    CheckedField checked;
    checked.holder.setText(RealisticPost::post(bytes));
    QCoreApplication::processEvents();
    std::shared_ptr<Speller> speller = usEnglish();
    return BenchSupport::millisecondsOf([&] {
        checked.checker->setSpeller(speller);
        while (!checked.allVisibleChecked())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    });
}

// Loading the dictionary, which the app does on a pool thread.
double dictionaryOpen()
{
    return BenchSupport::millisecondsOf([] { usEnglish(); });
}

// One key in the middle of a 1 MB post: the checker's handling of the change plus the idle turn
// that checks the touched block again. The speller is opened before and the text checked to the
// end, as after a while of writing.
double keystroke(int bytes)
{
    CheckedField checked;
    checked.holder.setText(RealisticPost::post(bytes));
    checked.checker->setSpeller(usEnglish());
    while (!checked.checker->isUpToDate())
        QCoreApplication::processEvents();
    QTextCursor cursor(checked.field.document());
    cursor.setPosition(checked.field.document()->characterCount() / 2);
    cursor.movePosition(QTextCursor::EndOfBlock);
    checked.field.setTextCursor(cursor);
    checked.field.ensureCursorVisible();
    QCoreApplication::processEvents();
    std::vector<double> samples;
    for (int i = 0; i < 60; ++i) {
        checked.handled = 0;
        QTextCursor typing = checked.field.textCursor();
        typing.insertText(i % 2 == 0 ? QStringLiteral(" wrod") : QStringLiteral(" word"));
        const double handler = checked.handled / 1e6;
        // The field's own repaint of the typed text is not the speller's: it goes first. The check
        // runs on the next idle turn, with the repaint of the marks it moved.
        QCoreApplication::sendPostedEvents();
        const double turn = BenchSupport::millisecondsOf([&] {
            while (!checked.checker->isUpToDate())
                QCoreApplication::processEvents();
        });
        samples.push_back(handler + turn);
    }
    return BenchSupport::median(samples);
}

} // namespace

int main(int argc, char *argv[])
{
    BenchSupport::useOffscreenPlatformUnlessSet();
    QTemporaryDir wordLists;
    qputenv("ENCHANT_CONFIG_DIR", wordLists.path().toLocal8Bit());
    QApplication app(argc, argv);
    BenchSupport::report("spell_dictionary_open_ms", dictionaryOpen(), "ms");
    BenchSupport::report("spell_first_screen_ms", firstScreen(100 * 1024), "ms");
    BenchSupport::report("spell_keystroke_1MB_ms", keystroke(1024 * 1024), "ms");
    BenchSupport::report("spell_memory_1MB_MB", BenchSupport::residentMegabytes(), "MB");
    return 0;
}
