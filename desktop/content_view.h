#pragma once

#include "platform/text_holder.h"

#include <QWidget>

class MarkdownTextInput;
class MarkdownWidget;

// The editing workspace: the editor on the left, a 1 px line, the preview on the right. It owns
// the text being edited and keeps it as a draft under `kest_tmp`, written after every change and
// read back once at start.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    explicit ContentView(QWidget *parent = nullptr);

    [[nodiscard]] TextHolder &controller() const { return *_controller; }
    [[nodiscard]] MarkdownTextInput *editor() const { return m_editor; }
    [[nodiscard]] QWidget *previewArea() const { return m_previewArea; }
    [[nodiscard]] MarkdownWidget *preview() const { return m_preview; }
    // The text the preview shows.
    [[nodiscard]] const QString &markdownText() const { return _markdownText; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _getData();
    void _saveData();
    void showText(const QString &text);

    QString _markdownText;
    TextHolder *_controller;
    MarkdownTextInput *m_editor;
    QWidget *m_divider;
    QWidget *m_previewArea;
    MarkdownWidget *m_preview;
};
