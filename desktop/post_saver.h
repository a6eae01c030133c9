#pragma once

#include "platform/text_holder.h"

#include <QObject>
#include <QPointer>

class AlertDialog;
class QWidget;

// One save of the editor's text as a post: asks for the name, checks the folder, asks before
// replacing an existing post, writes, and reports the outcome in a toast. It deletes itself when
// done; it dies with the editor that started it.
class PostSaver : public QObject
{
    Q_OBJECT

public:
    // Shows the name dialog over `editor`'s window and returns at once. `text` is read only when
    // the post is written, so edits made meanwhile are saved too.
    static PostSaver *start(QWidget *editor, const TextHolder &text);
    ~PostSaver() override;

private:
    PostSaver(QWidget *editor, const TextHolder &text);
    void askForName();
    void takeName();
    void saveInto(const QString &folder, const QString &name);
    void askBeforeReplacing(const QString &path);
    void writePost(const QString &path);
    void finish(const QString &message);

    QWidget *m_editor;
    const TextHolder &m_text;
    TextHolder _nameController;
    QPointer<AlertDialog> m_nameDialog;
    QPointer<AlertDialog> m_replaceDialog;
};
