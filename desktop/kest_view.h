#pragma once

#include "desktop/post_file.h"

#include <QStringList>
#include <QWidget>

class MarkdownWidget;
class QListWidget;

// The post browser: the files of the blog folder, greatest name first, and a preview of the one
// tapped. It only reads.
class KestView : public QWidget
{
    Q_OBJECT

public:
    explicit KestView(QWidget *parent = nullptr);

    [[nodiscard]] QListWidget *list() const { return m_list; }
    [[nodiscard]] MarkdownWidget *preview() const { return m_preview; }
    [[nodiscard]] const QStringList &fileNames() const { return _fileNames; }
    [[nodiscard]] const QString &content() const { return _content; }

    // Shows the post at `index` of the list once it has been read; the latest tap wins.
    void readFile(int index);

signals:
    // Emitted after the list shows the folder's files, and after a tapped post is shown.
    void listShown();
    void postShown();

private:
    void loadData();
    void showNames(const QList<PostFile::Entry> &posts);
    void showPost(const QString &text);

    QStringList _fileNames;
    QList<PostFile::Entry> m_posts; // what each name of the list leads to
    QString _content;
    QListWidget *m_list;
    MarkdownWidget *m_preview;
    int m_latestRead = 0;
};
