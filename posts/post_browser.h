#pragma once

#include "posts/post_file.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class PostIndexer;
class PreviewPane;
class QAction;
class QComboBox;
class QFileSystemWatcher;
class QLineEdit;
class QListWidget;
class QSplitter;
class SettingsStore;

// The post browser: the files of the blog folder, each with its title, date and tags under its
// name, searchable and in the order chosen, and a preview of the one tapped, or a notice of why it
// cannot be shown. The list and its index follow the folder while it is open. Opening a post for
// editing, starting a new one and forgetting a deleted one are asked of the app.
class PostBrowser : public QWidget
{
    Q_OBJECT

public:
    // The orders of the chooser, as they stand in it.
    enum class Order { name, date, modified };

    explicit PostBrowser(QWidget *parent = nullptr);

    [[nodiscard]] QListWidget *list() const { return m_list; }
    [[nodiscard]] PreviewPane *preview() const { return m_preview; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QComboBox *orderChooser() const { return m_order; }
    [[nodiscard]] QSplitter *splitter() const { return m_splitter; }
    [[nodiscard]] const QStringList &fileNames() const { return m_fileNames; }
    [[nodiscard]] const QString &content() const { return m_content; }

    [[nodiscard]] QAction *editAction() const { return m_edit; }
    [[nodiscard]] QAction *newAction() const { return m_new; }
    [[nodiscard]] QAction *deleteAction() const { return m_delete; }

    // Shows the post at `index` of the list once it has been read; the latest tap wins.
    void readFile(int index);

signals:
    // Emitted after the list shows the folder's files, and after a tapped post, or why it cannot
    // be read, is shown.
    void listShown();
    void postShown();
    // Every listed post that could be read has its title, date, tags and text in the index.
    void indexed();
    // The user asked to edit `post`: by "编辑" for the shown post, a double-click or Enter.
    void openRequested(const PostFile::Entry &post);
    // "新建" or Ctrl+N: a new post from the template.
    void newPostRequested();
    // The file `fileName` of `folder` was moved to the trash.
    void postDeleted(const QString &folder, const QString &fileName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setUpActions();
    QWidget *searchRow();
    void loadData();
    void takeSettings(SettingsStore &store);
    void listFolder(const QString &folder);
    void showNames(const QList<PostFile::Entry> &posts);
    void showList();
    void showSummaries(const QList<PostFile::Entry> &posts);
    void showRow(int row);
    void filter();
    void chooseOrder(int order);
    void readPost(const PostFile::Entry &post);
    void showPost(const PostFile::Entry &post, const QString &content, bool readable);
    void requestOpen(int index);
    void askToDelete();
    void deletePost(const PostFile::Entry &post);
    void placeColumnEdge();
    [[nodiscard]] QList<PostFile::Entry> inOrder(QList<PostFile::Entry> posts) const;

    QStringList m_fileNames;
    QList<PostFile::Entry> m_listed; // as listed: greatest name first
    QList<PostFile::Entry> m_posts;  // what each row of the list leads to
    QHash<QByteArray, int> m_rowOf;  // by raw name
    QString m_folder;
    QString m_content;
    QString m_foldedQuery;
    Order m_orderChosen = Order::name;
    int m_columnWidth;
    QListWidget *m_list;
    PreviewPane *m_preview;
    QLineEdit *m_search;
    QComboBox *m_order;
    QSplitter *m_splitter;
    QAction *m_edit;
    QAction *m_new;
    QAction *m_delete;
    QFileSystemWatcher *m_folderWatcher;
    PostIndexer *m_indexer;
    bool m_listing = false;
    bool m_listAgain = false;
    int m_latestRead = 0;
    std::optional<PostFile::Entry> m_requested;
    std::optional<PostFile::Entry> m_shown;
};
