/*
 * Checks when a TextHolder emits changed and what the TextChange sent with it says. Each test
 * builds a holder of its own, connects lambdas to changed, alters the holder and then compares
 * what the lambdas recorded, so no state passes from one test to the next. The last two tests are
 * driven by tables: the function ending in _data fills the rows, and its partner runs once for
 * each row, starting from a known value set before it connects. The TextEdit triples in the rows
 * read as start, end in the old text and end in the new text.
 */
#include "edit_fixtures.h"
#include "ui/text_holder.h"

#include <QTest>

#include <functional>

// addColumn and QFETCH carry the cells of a table by their meta type, so a type of the project's
// own that serves as a column is declared here first.
Q_DECLARE_METATYPE(TextChange::Kind)

class TestTextHolder : public QObject
{
    Q_OBJECT

private slots:
    void notifiesListenersInRegistrationOrder();
    void equalValueNotifiesNobody();
    void setTextInvalidatesSelectionAndComposing();
    void clearLeavesCursorAtZero();
    void disconnectedListenerHearsNothing();
    void listenerMayDisconnectItselfWhileNotified();
    void listenerDeletedByAnEarlierOneIsNotCalled();
    void changeTellsWhatItDid_data();
    void changeTellsWhatItDid();
    void appliedEditTravelsAsGiven_data();
    void appliedEditTravelsAsGiven();
};

namespace {

// One change of a holder that holds "hello" with the caret at its end.
using Change = std::function<void(TextHolder &holder)>;

} // namespace

// The macro specialises a template of the global namespace, so it has to stand outside the
// anonymous namespace that holds the alias.
Q_DECLARE_METATYPE(Change)

void TestTextHolder::notifiesListenersInRegistrationOrder()
{
    TextHolder holder;
    QStringList heard;
    // Both lambdas read holder.text() when they are called and not when they are connected, so the
    // expected "first:a" also shows that the new text is in place before anyone is notified.
    QObject::connect(&holder, &TextHolder::changed, [&] { heard << "first:" + holder.text(); });
    QObject::connect(&holder, &TextHolder::changed, [&] { heard << "second:" + holder.text(); });
    holder.setText(QStringLiteral("a"));
    QCOMPARE(heard, QStringList({"first:a", "second:a"}));
}

// The holder compares whole values: text, selection and composing range together. A change of one
// of them is enough to notify, and setting all three to what they were is not.
void TestTextHolder::equalValueNotifiesNobody()
{
    TextHolder holder;
    int calls = 0;
    QObject::connect(&holder, &TextHolder::changed, [&] { ++calls; });
    holder.setText(QString()); // "" with invalid selection is the initial value
    QCOMPARE(calls, 0);
    holder.setValue({QStringLiteral("x"), TextSelection::collapsed(1), {}});
    // Equal to the value set just above, so the count stays at 1.
    holder.setValue({QStringLiteral("x"), TextSelection::collapsed(1), {}});
    QCOMPARE(calls, 1);
    // The text stays "x" and the caret alone goes from 1 to 0, which counts as a change and brings
    // the count to 2.
    holder.setSelection(TextSelection::collapsed(0));
    QCOMPARE(calls, 2);
}

void TestTextHolder::setTextInvalidatesSelectionAndComposing()
{
    TextHolder holder;
    // Selection and composing range both start out set; otherwise the checks below would pass even
    // if setText left them alone.
    holder.setValue({QStringLiteral("abc"), {1, 2}, {0, 1}});
    holder.setText(QStringLiteral("abcd"));
    // Offsets of -1 mean that no caret is placed. The old offsets spoke of the old text and are
    // dropped, even though 1 and 2 would still fit into "abcd".
    QCOMPARE(holder.selection().baseOffset, -1);
    QCOMPARE(holder.selection().extentOffset, -1);
    QCOMPARE(holder.value().composing, TextRange{});
}

// Unlike setText without a selection, which leaves the offsets at -1, clear places a valid caret,
// so typing can go on at offset 0.
void TestTextHolder::clearLeavesCursorAtZero()
{
    TextHolder holder(QStringLiteral("text"));
    holder.clear();
    QCOMPARE(holder.text(), QString());
    QCOMPARE(holder.selection(), TextSelection::collapsed(0));
    QVERIFY(holder.selection().isValid());
}

void TestTextHolder::disconnectedListenerHearsNothing()
{
    TextHolder holder;
    int calls = 0;
    const auto connection = QObject::connect(&holder, &TextHolder::changed, [&] { ++calls; });
    QObject::disconnect(connection);
    holder.setText(QStringLiteral("x"));
    QCOMPARE(calls, 0);
}

// A listener that goes away during the notification must not make the holder skip the one
// registered after it. Two changes are made, so the later listener has to be called once while the
// first one disconnects and once after it has gone.
void TestTextHolder::listenerMayDisconnectItselfWhileNotified()
{
    TextHolder holder;
    int later = 0;
    // Declared before the lambda and captured by reference, because the handle is assigned only
    // after connect has returned. A copy taken in the capture would still be the empty handle and
    // would disconnect nothing.
    QMetaObject::Connection self;
    self = QObject::connect(&holder, &TextHolder::changed, [&] { QObject::disconnect(self); });
    QObject::connect(&holder, &TextHolder::changed, [&] { ++later; });
    holder.setText(QStringLiteral("x"));
    holder.setText(QStringLiteral("y"));
    QCOMPARE(later, 2);
}

void TestTextHolder::listenerDeletedByAnEarlierOneIsNotCalled()
{
    // The later listener may belong to an object the earlier one has just closed.
    TextHolder holder;
    auto *screen = new QObject;
    int screenCalls = 0;
    // Runs first because it was connected first. One change is all this test may make: the lambda
    // keeps the pointer, and a second call would delete the same object again.
    QObject::connect(&holder, &TextHolder::changed, [&] { delete screen; });
    // Passing screen as the context ties the connection to its lifetime, so Qt drops it when
    // screen is deleted, even in the middle of the same notification.
    QObject::connect(&holder, &TextHolder::changed, screen, [&] { ++screenCalls; });
    holder.setText(QStringLiteral("x"));
    QCOMPARE(screenCalls, 0);
}

// Receivers take the edit from the change instead of comparing the texts; a whole text put in is
// told apart from an edit, and a moved selection from both.
void TestTextHolder::changeTellsWhatItDid_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextChange::Kind>("kind");
    QTest::addColumn<TextEdit>("edit");
    // Two asterisks go in at offset 2 of "hello": nothing of the old text is replaced (2 to 2) and
    // the new characters lie from 2 to 4.
    QTest::newRow("an action's value") << Change([](TextHolder &h) {
        h.setValue({"he**llo", TextSelection::collapsed(4), {}});
    }) << "he**llo" << TextChange::Kind::typed
                                       << TextEdit{2, 2, 4};
    // setText is given no edit, yet the change carries the smallest one: "h" (0 to 1) gives way to
    // "j" (0 to 1).
    QTest::newRow("a whole text") << Change([](TextHolder &h) { h.setText("jello"); }) << "jello"
                                  << TextChange::Kind::wholeText << TextEdit{0, 1, 1};
    // "hello" and "help" share "hel", so the edit starts at 3 and replaces "lo" (3 to 5) with "p"
    // (3 to 4). Giving a caret does not turn the kind into typed.
    QTest::newRow("a whole text with its caret")
        << Change([](TextHolder &h) { h.setText("help", TextSelection::collapsed(0)); }) << "help"
        << TextChange::Kind::wholeText << TextEdit{3, 5, 4};
    QTest::newRow("cleared") << Change([](TextHolder &h) { h.clear(); }) << ""
                             << TextChange::Kind::typed << TextEdit{0, 5, 0};
    QTest::newRow("a moved selection") << Change([](TextHolder &h) {
        h.setSelection({1, 3});
    }) << "hello" << TextChange::Kind::selectionOnly
                                       << TextEdit{};
    // The text is equal, but the caret goes from 5 to unplaced, so there is still one change to
    // tell. With no text altered it is selectionOnly and its edit is a default one.
    QTest::newRow("the same text put in whole, caret unplaced")
        << Change([](TextHolder &h) { h.setText("hello"); }) << "hello"
        << TextChange::Kind::selectionOnly << TextEdit{};
}

void TestTextHolder::changeTellsWhatItDid()
{
    QFETCH(Change, change);
    QFETCH(QString, text);
    QFETCH(TextChange::Kind, kind);
    QFETCH(TextEdit, edit);
    TextHolder holder;
    // Set before the listener is connected, so this first change is not among those heard.
    holder.setValue({QStringLiteral("hello"), TextSelection::collapsed(5), {}});
    QList<TextChange> heard;
    QObject::connect(&holder, &TextHolder::changed, [&](const TextChange &told) { heard << told; });
    change(holder);
    QCOMPARE(holder.text(), text);
    // One call on the holder gives one notification, also where both text and selection change.
    QCOMPARE(heard.size(), 1);
    QCOMPARE(heard[0].kind, kind);
    QCOMPARE(heard[0].edit, edit);
}

// A widget's edit is passed on as the widget told it, wider than the smallest one or not; one that
// puts back what it took away changes no text.
void TestTextHolder::appliedEditTravelsAsGiven_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<TextEdit>("edit");
    QTest::addColumn<int>("caret");
    QTest::addColumn<TextChange::Kind>("kind");
    QTest::addColumn<TextEdit>("told");
    QTest::newRow("the smallest edit")
        << "hello"
        << "hexllo" << TextEdit{2, 2, 3} << 3 << TextChange::Kind::typed << TextEdit{2, 2, 3};
    // The smallest edit would be {1, 2, 2}, the "e" replaced by "a". The widget reported the whole
    // word and that is what receivers get.
    QTest::newRow("a word replaced by one alike but for a letter")
        << "hello"
        << "hallo" << TextEdit{0, 5, 5} << 5 << TextChange::Kind::typed << TextEdit{0, 5, 5};
    // The exception to passing the edit on unchanged. The old text ends in the first half of a
    // surrogate pair and the edit adds the second half at 2. Told like that it would begin inside
    // a character, so it is widened by one unit: the lone half (1 to 2) is replaced by the whole
    // pair (1 to 3).
    QTest::newRow("the second half of a pair typed")
        << "a" + QString(QChar(0xD83D)) << "a😀" << TextEdit{2, 2, 3} << 3 << TextChange::Kind::typed
        << TextEdit{1, 2, 3};
    // The edit claims five characters replaced, but before and after are equal, so the kind falls
    // back to selectionOnly and the edit given is dropped for a default one. The caret going from
    // 5 to 1 is what makes it a change at all.
    QTest::newRow("a word put back as it was, the caret moved")
        << "hello"
        << "hello" << TextEdit{0, 5, 5} << 1 << TextChange::Kind::selectionOnly << TextEdit{};
}

void TestTextHolder::appliedEditTravelsAsGiven()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(TextEdit, edit);
    QFETCH(int, caret);
    QFETCH(TextChange::Kind, kind);
    QFETCH(TextEdit, told);
    TextHolder holder;
    // The caret starts at the end of the old text, and in each row the new value differs from this
    // one in text or caret, so exactly one change is expected.
    holder.setValue({before, TextSelection::collapsed(int(before.size())), {}});
    QList<TextChange> heard;
    QObject::connect(&holder, &TextHolder::changed,
                     [&](const TextChange &change) { heard << change; });
    // The value holds the complete new text and the edit says which part of it is new; the two
    // have to describe the same step.
    holder.applyEdit({after, TextSelection::collapsed(caret), {}}, edit);
    QCOMPARE(holder.text(), after);
    QCOMPARE(heard.size(), 1);
    QCOMPARE(heard[0].kind, kind);
    QCOMPARE(heard[0].edit, told);
}

QTEST_GUILESS_MAIN(TestTextHolder)
#include "tst_text_holder.moc"
