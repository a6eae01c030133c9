#pragma once

#include "desktop/word_count.h"

#include <QLabel>

class PostSession;

// The line under the editor's field that says where the text stands: the open post's file name
// or "新草稿", "已保存" or "未保存", the length and the reading time.
class StatusLine : public QLabel
{
    Q_OBJECT

public:
    static constexpr int height = 24;

    // `session` must outlive the line.
    explicit StatusLine(const PostSession &session, QWidget *parent = nullptr);

    // Brings the line up to date with `text`; costs what changed since the last call.
    void showText(const QString &text);
    // Says it again for the text last shown, after the session changed.
    void refresh();

    // "b.md · 已保存 · 字数 12 · 约 1 分钟".
    [[nodiscard]] static QString describe(const QString &postName, bool saved, qsizetype units);

private:
    const PostSession &m_session;
    RunningWordCount m_count;
    QString m_text;
};
