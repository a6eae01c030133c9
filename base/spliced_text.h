#pragma once

#include <QString>
#include <QStringView>

// A long text changed by small edits while readers hold the text handed out last, so an edit
// copies it. The copy is made into the other of two buffers that take turns rather than into a
// fresh one: a fresh buffer of a long text's size comes as fresh pages from the system on every
// edit, and touching them costs more than the copy itself. A buffer a reader still holds is let
// go, and the one made instead is sized to the text with room to grow, not to the next power of
// two.
class SplicedText
{
public:
    [[nodiscard]] const QString &text() const { return m_text; }
    void assign(const QString &text) { m_text = text; }
    // [from, from + length) of the text becomes `replacement`.
    void replace(qsizetype from, qsizetype length, QStringView replacement);

private:
    QString m_text;
    QString m_spare; // the buffer the next edit is made in
};
