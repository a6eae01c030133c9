#pragma once

#include "editor/status_line.h"
#include "posts/post_file.h"
#include "ui/text_holder.h"

#include <QWidget>

#include <functional>

class EditorPane;
class PreviewPane;
class PostSession;
class SettingsStore;

// The editing workspace: the editor on the left with the status line under it, a 1 px line, the
// preview on the right. It owns the text being edited and keeps it as a draft under `kest_tmp`,
// written after every change and read back once at start, and knows which post the text is.
class Workspace : public QWidget
{
    Q_OBJECT

public:
    explicit Workspace(QWidget *parent = nullptr);

    [[nodiscard]] TextHolder &holder() const { return *m_holder; }
    [[nodiscard]] EditorPane *editor() const { return m_editor; }
    [[nodiscard]] QWidget *previewArea() const { return m_previewArea; }
    [[nodiscard]] PreviewPane *preview() const { return m_preview; }
    [[nodiscard]] PostSession &session() const { return *m_session; }
    [[nodiscard]] StatusLine *statusLine() const { return m_status; }

    // Puts a post's text in the editor as one undoable change, the cursor at its start and the
    // preview at its top, and remembers where it came from.
    void openPost(const QString &folder, const QString &fileName, const PostFile::Post &post);
    // Whether the text is saved nowhere: neither empty nor as its post was opened or saved.
    [[nodiscard]] bool holdsUnsavedText() const;
    // The text the preview shows.
    [[nodiscard]] const QString &markdownText() const { return m_markdownText; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] StatusLine::Standing standingOf(const QString &text) const;
    void restoreDraft();
    // Applies the settings `concerns` picks now and whenever one of them changes.
    void followSetting(const std::function<bool(const QString &)> &concerns,
                       const std::function<void(SettingsStore &)> &apply);
    void takeChange(const TextChange &change);
    void saveDraft();

    QString m_markdownText;
    TextHolder *m_holder;
    EditorPane *m_editor;
    QWidget *m_divider;
    QWidget *m_previewArea;
    PreviewPane *m_preview;
    PostSession *m_session;
    StatusLine *m_status;
};
