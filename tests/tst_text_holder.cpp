#include "ui/text_holder.h"

#include <QTest>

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
};

void TestTextHolder::notifiesListenersInRegistrationOrder()
{
    TextHolder holder;
    QStringList heard;
    QObject::connect(&holder, &TextHolder::changed, [&] { heard << "first:" + holder.text(); });
    QObject::connect(&holder, &TextHolder::changed, [&] { heard << "second:" + holder.text(); });
    holder.setText(QStringLiteral("a"));
    QCOMPARE(heard, QStringList({"first:a", "second:a"}));
}

void TestTextHolder::equalValueNotifiesNobody()
{
    TextHolder holder;
    int calls = 0;
    QObject::connect(&holder, &TextHolder::changed, [&] { ++calls; });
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

void TestTextHolder::disconnectedListenerHearsNothing()
{
    TextHolder holder;
    int calls = 0;
    const auto connection = QObject::connect(&holder, &TextHolder::changed, [&] { ++calls; });
    QObject::disconnect(connection);
    holder.setText(QStringLiteral("x"));
    QCOMPARE(calls, 0);
}

void TestTextHolder::listenerMayDisconnectItselfWhileNotified()
{
    TextHolder holder;
    int later = 0;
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
    QObject::connect(&holder, &TextHolder::changed, [&] { delete screen; });
    QObject::connect(&holder, &TextHolder::changed, screen, [&] { ++screenCalls; });
    holder.setText(QStringLiteral("x"));
    QCOMPARE(screenCalls, 0);
}

QTEST_GUILESS_MAIN(TestTextHolder)
#include "tst_text_holder.moc"
