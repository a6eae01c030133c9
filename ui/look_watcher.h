#pragma once

#include <QObject>

// Tells of every look Theme::apply puts in place, at once: widgets that colour something
// themselves take the new look's colours from Theme::colours() when they hear of it. (Qt hands a
// new application palette on to the widgets only on a later turn of the event loop.)
class LookWatcher : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] static LookWatcher &instance();

signals:
    void lookApplied();
};
