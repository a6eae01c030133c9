#pragma once

#include "ui/text_holder.h"

#include <QWidget>

class LineField;
class QPushButton;
class TextField;

// The settings page: the blog folder's path and the template of a new post, stored under
// `kest_path` and `kest_template` when "保存" is pressed.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr);

    [[nodiscard]] LineField *pathField() const { return m_field; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] TextField *templateField() const { return m_templateField; }

private:
    QWidget *templateRow();
    void styleSaveButton();
    void loadPath();
    void savePath();

    TextHolder *m_pathHolder;
    LineField *m_field;
    QPushButton *m_save;
    TextHolder *m_templateHolder;
    TextField *m_templateField;
};
