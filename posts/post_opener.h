#pragma once

#include "posts/post_file.h"

#include <QObject>

class QWidget;

// One opening of a post for editing: asks before replacing text that is saved nowhere, reads the
// post in the background and hands it on. A post that cannot be read is not opened: a toast says
// why and the editor is left as it was. It deletes itself when done.
class PostOpener : public QObject
{
    Q_OBJECT

public:
    // Starts opening `post` of the blog folder, over `window`; asks first when the editor holds
    // `unsavedText`.
    static PostOpener *start(QWidget *window, bool unsavedText, const PostFile::Entry &post);

signals:
    // The post named `fileName` in `folder` was read: it is for the editor to take.
    void read(const QString &folder, const QString &fileName, const PostFile::Post &post);

private:
    PostOpener(QWidget *window, PostFile::Entry post);
    void askBeforeReplacing();
    void readPost();

    QWidget *m_window;
    PostFile::Entry m_post;
};
