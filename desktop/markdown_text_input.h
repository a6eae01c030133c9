#pragma once

#include "desktop/format_markdown.h"
#include "platform/text_holder.h"

#include <QList>
#include <QWidget>

#include <functional>

class HeadingChooser;
class TextField;

// The left half of the workspace: the formatting toolbar above the text field. It edits the
// holder the workspace hands in and reports every change of it, with the whole text.
class MarkdownTextInput : public QWidget
{
    Q_OBJECT

public:
    using ChangeCallback = std::function<void(const QString &text)>;

    // `controller` must outlive the editor. `initialText` is set as the holder's text once.
    MarkdownTextInput(ChangeCallback onTextChange, const QString &initialText,
                      Qt::LayoutDirection textDirection, const QList<MarkdownType> &actions,
                      TextHolder &controller, QWidget *parent = nullptr);
    ~MarkdownTextInput() override;

    // Runs one toolbar action; a formatting action works on the last valid selection. Throws
    // what the formatting engine throws, leaving the text as it was.
    void onTap(MarkdownType type, int titleSize = 1);

    [[nodiscard]] TextField *textField() const { return m_field; }
    // The last valid selection seen on the holder.
    [[nodiscard]] const TextSelection &lastSelection() const { return _selection; }

private:
    void rememberChange();
    void applyFormatting(MarkdownType type, int titleSize);
    void tapFromToolbar(MarkdownType type, int titleSize = 1);
    QWidget *buildToolbar(const QList<MarkdownType> &actions);
    QWidget *buildActionEntry(MarkdownType type);
    HeadingChooser *buildHeadingChooser();
    void buildTextField(Qt::LayoutDirection textDirection);
    void _saveFile();
    // Opens `page` on the stack the editor lives in, which takes it.
    void openPage(QWidget *page);

    ChangeCallback m_onTextChange;
    TextHolder &_controller;
    TextSelection _selection = TextSelection::collapsed(0);
    TextHolder::ListenerId m_listenerId;
    TextField *m_field = nullptr;
};
