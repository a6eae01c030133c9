#pragma once

#include "ui/text_holder.h"

#include <QObject>
#include <QPointer>

class PostSession;
class QWidget;

// One save of the editor's text as a post: asks for the name (the open post's, to start with),
// checks the folder, asks before replacing an existing post (the open post only if it changed on
// disk since), writes, remembers the post as the open one and reports the outcome in a toast. It
// deletes itself when done, whatever the outcome.
class PostSaver : public QObject
{
    Q_OBJECT

public:
    // Shows the name dialog over `window` and returns at once. `text` is read only when the post
    // is written, so edits made meanwhile are saved too.
    // `session` knows the open post; the save makes its post the open one.
    static PostSaver *start(QWidget *window, const TextHolder *text, PostSession *session);

signals:
    // The save has ended, whatever its outcome; its dialogs are closed.
    void finished();

private:
    PostSaver(QWidget *window, const TextHolder *text, PostSession *session);
    void offerOpenPostName();
    void askForName();
    void takeName();
    void saveInto(const QString &folder, const QString &name);
    [[nodiscard]] QString fileNameFor(const QString &folder, const QString &name) const;
    [[nodiscard]] bool isOpenPost(const QString &folder, const QString &fileName) const;
    void askBeforeReplacing(const QString &folder, const QString &fileName,
                            const QString &question);
    void writePost(const QString &folder, const QString &fileName);
    void finish(const QString &message);
    void end();

    QWidget *m_window;
    QPointer<const TextHolder> m_text;
    QPointer<PostSession> m_session;
    TextHolder *m_nameHolder;
};
