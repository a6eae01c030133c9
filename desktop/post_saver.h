#pragma once

#include "platform/text_holder.h"

#include <QObject>
#include <QPointer>

class QWidget;

// One save of the editor's text as a post: asks for the name, checks the folder, asks before
// replacing an existing post, writes, and reports the outcome in a toast. It deletes itself when
// done, whatever the outcome.
class PostSaver : public QObject
{
    Q_OBJECT

public:
    // Shows the name dialog over `window` and returns at once. `text` is read only when the post
    // is written, so edits made meanwhile are saved too.
    static PostSaver *start(QWidget *window, const TextHolder *text);

signals:
    // The save has ended, whatever its outcome; its dialogs are closed.
    void finished();

private:
    PostSaver(QWidget *window, const TextHolder *text);
    void askForName();
    void takeName();
    void saveInto(const QString &folder, const QString &name);
    void askBeforeReplacing(const QString &path);
    void writePost(const QString &path);
    void finish(const QString &message);
    void end();

    QWidget *m_window;
    QPointer<const TextHolder> m_text;
    TextHolder *_nameController;
};
