#include "platform/text_holder.h"

#include <QTest>

class TestTextHolder : public QObject
{
    Q_OBJECT

private slots:
    void notifiesListenersInRegistrationOrder();
    void equalValueNotifiesNobody();
    void setTextInvalidatesSelectionAndComposing();
    void clearLeavesCursorAtZero();
    void removedListenerHearsNothing();
    void listenerMayRemoveItselfWhileNotified();
    void listenerRemovedByAnEarlierOneIsNotCalled();
};

void TestTextHolder::notifiesListenersInRegistrationOrder()
{
    TextHolder holder;
    QStringList heard;
    holder.addListener([&] { heard << "first:" + holder.text(); });
    holder.addListener([&] { heard << "second:" + holder.text(); });
    holder.setText(QStringLiteral("a"));
    QCOMPARE(heard, QStringList({"first:a", "second:a"}));
}

void TestTextHolder::equalValueNotifiesNobody()
{
    TextHolder holder;
    int calls = 0;
    holder.addListener([&] { ++calls; });
    holder.setText(QString()); // "" with invalid selection is the initial value
    QCOMPARE(calls, 0);
    holder.setValue({QStringLiteral("x"), TextSelection::collapsed(1), {}});
    holder.setValue({QStringLiteral("x"), TextSelection::collapsed(1), {}});
    QCOMPARE(calls, 1);
    holder.setSelection(TextSelection::collapsed(0));
    QCOMPARE(calls, 2);
}

void TestTextHolder::setTextInvalidatesSelectionAndComposing()
{
    TextHolder holder;
    holder.setValue({QStringLiteral("abc"), {1, 2}, {0, 1}});
    holder.setText(QStringLiteral("abcd"));
    QCOMPARE(holder.selection().baseOffset, -1);
    QCOMPARE(holder.selection().extentOffset, -1);
    QCOMPARE(holder.value().composing, TextRange{});
}

void TestTextHolder::clearLeavesCursorAtZero()
{
    TextHolder holder(QStringLiteral("text"));
    holder.clear();
    QCOMPARE(holder.text(), QString());
    QCOMPARE(holder.selection(), TextSelection::collapsed(0));
    QVERIFY(holder.selection().isValid());
}

void TestTextHolder::removedListenerHearsNothing()
{
    TextHolder holder;
    int calls = 0;
    const auto id = holder.addListener([&] { ++calls; });
    holder.removeListener(id);
    holder.setText(QStringLiteral("x"));
    QCOMPARE(calls, 0);
}

void TestTextHolder::listenerMayRemoveItselfWhileNotified()
{
    TextHolder holder;
    int later = 0;
    TextHolder::ListenerId self = -1;
    self = holder.addListener([&] { holder.removeListener(self); });
    holder.addListener([&] { ++later; });
    holder.setText(QStringLiteral("x"));
    holder.setText(QStringLiteral("y"));
    QCOMPARE(later, 2);
}

void TestTextHolder::listenerRemovedByAnEarlierOneIsNotCalled()
{
    // The later listener may belong to an object the earlier one has just closed.
    TextHolder holder;
    int laterCalls = 0;
    TextHolder::ListenerId later = -1;
    holder.addListener([&] { holder.removeListener(later); });
    later = holder.addListener([&] { ++laterCalls; });
    holder.setText(QStringLiteral("x"));
    QCOMPARE(laterCalls, 0);
}

QTEST_GUILESS_MAIN(TestTextHolder)
#include "tst_text_holder.moc"
