#pragma once

#include "editor/word_count.h"

#include <QLabel>

#include <functional>
#include <optional>

class QToolButton;

// The line under the editor's field that says where the text stands: the open post's file name
// or "新草稿", "已保存" or "未保存", the length and the reading time. At its left end, "大纲"
// opens the outline of the text's headings.
class StatusLine : public QLabel
{
    Q_OBJECT

public:
    static constexpr int height = 24;

    // Where a text stands with its post: the post's file name (empty for a new draft) and whether
    // the text is saved.
    struct Standing {
        QString postName;
        bool saved = false;
    };
    using StandingOf = std::function<Standing(const QString &text)>;

    explicit StatusLine(StandingOf standingOf, QWidget *parent = nullptr);

    // Brings the line up to date with `text`, which `edit` made of the text shown before (found by
    // comparing the two when not given); costs what changed.
    void showText(const QString &text, const std::optional<TextEdit> &edit = std::nullopt);
    // Says it again for the text last shown, after its standing changed.
    void refresh();

    [[nodiscard]] QToolButton *outlineButton() const { return m_outlineButton; }

    // "b.md · 已保存 · 字数 12 · 约 1 分钟".
    [[nodiscard]] static QString describe(const QString &postName, bool saved, qsizetype units);

signals:
    void outlineRequested();

private:
    QToolButton *m_outlineButton;
    void takeLookColours();

    StandingOf m_standingOf;
    RunningWordCount m_count;
    QString m_text;
};
