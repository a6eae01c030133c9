#pragma once

#include "posts/post_file.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class PreviewPane;
class QAction;
class QFileSystemWatcher;
class QListWidget;

// The post browser: the files of the blog folder, greatest name first, and a preview of the one
// tapped, or a notice of why it cannot be shown. The list follows the folder while it is open.
// It only reads; opening a post for editing is asked of the app.
class PostBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit PostBrowser(QWidget *parent = nullptr);

    [[nodiscard]] QListWidget *list() const { return m_list; }
    [[nodiscard]] PreviewPane *preview() const { return m_preview; }
    [[nodiscard]] const QStringList &fileNames() const { return m_fileNames; }
    [[nodiscard]] const QString &content() const { return m_content; }

    [[nodiscard]] QAction *editAction() const { return m_edit; }

    // Shows the post at `index` of the list once it has been read; the latest tap wins.
    void readFile(int index);

signals:
    // Emitted after the list shows the folder's files, and after a tapped post, or why it cannot
    // be read, is shown.
    void listShown();
    void postShown();
    // The user asked to edit `post`: by "编辑" for the shown post, a double-click or Enter.
    void openRequested(const PostFile::Entry &post);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadData();
    void listFolder(const QString &folder);
    void showNames(const QList<PostFile::Entry> &posts);
    void showList(const QList<PostFile::Entry> &posts);
    void readPost(const PostFile::Entry &post);
    void showPost(const PostFile::Entry &post, const QString &content, bool readable);
    void requestOpen(int index);

    QStringList m_fileNames;
    QList<PostFile::Entry> m_posts; // what each name of the list leads to
    QString m_content;
    QListWidget *m_list;
    PreviewPane *m_preview;
    QAction *m_edit;
    QFileSystemWatcher *m_folderWatcher;
    bool m_listing = false;
    bool m_listAgain = false;
    int m_latestRead = 0;
    std::optional<PostFile::Entry> m_requested;
    std::optional<PostFile::Entry> m_shown;
};
