#pragma once

#include "desktop/post_file.h"
#include "platform/text_holder.h"

#include <QWidget>

#include <functional>

class MarkdownTextInput;
class MarkdownWidget;
class PostSession;
class StatusLine;

// The editing workspace: the editor on the left with the status line under it, a 1 px line, the
// preview on the right. It owns the text being edited and keeps it as a draft under `kest_tmp`,
// written after every change and read back once at start, and knows which post the text is.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    explicit ContentView(QWidget *parent = nullptr);

    [[nodiscard]] TextHolder &controller() const { return *_controller; }
    [[nodiscard]] MarkdownTextInput *editor() const { return m_editor; }
    [[nodiscard]] QWidget *previewArea() const { return m_previewArea; }
    [[nodiscard]] MarkdownWidget *preview() const { return m_preview; }
    [[nodiscard]] PostSession &session() const { return *m_session; }
    [[nodiscard]] StatusLine *statusLine() const { return m_status; }

    // Puts a post's text in the editor as one undoable change, the cursor at its start and the
    // preview at its top, and remembers where it came from.
    void openPost(const QString &folder, const QString &fileName, const PostFile::Post &post);
    // The text the preview shows.
    [[nodiscard]] const QString &markdownText() const { return _markdownText; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _getData();
    void _saveData();
    void showText(const QString &text);
    void showWholeText(const std::function<void()> &setText);

    QString _markdownText;
    TextHolder *_controller;
    MarkdownTextInput *m_editor;
    QWidget *m_divider;
    QWidget *m_previewArea;
    MarkdownWidget *m_preview;
    PostSession *m_session;
    StatusLine *m_status;
    bool m_settingWholeText = false;
};
