#pragma once

#include "desktop/post_file.h"

#include <QObject>
#include <QPointer>

class ContentView;
class QWidget;

// One opening of a post for editing: asks before replacing text that is saved nowhere, reads the
// post in the background and hands it to the workspace. A post that cannot be read is not opened:
// a toast says why and the editor is left as it was. It deletes itself when done.
class PostOpener : public QObject
{
    Q_OBJECT

public:
    // Starts opening `post` of the blog folder into `workspace`, over `window`.
    static PostOpener *start(QWidget *window, ContentView *workspace, const PostFile::Entry &post);

signals:
    // The post's text is in the editor.
    void opened();

private:
    PostOpener(QWidget *window, ContentView *workspace, PostFile::Entry post);
    void askBeforeReplacing();
    void readPost();
    void takePost(const QString &folder, const PostFile::Post &post);

    QWidget *m_window;
    QPointer<ContentView> m_workspace;
    PostFile::Entry m_post;
};
