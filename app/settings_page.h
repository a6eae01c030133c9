#pragma once

#include "ui/text_holder.h"

#include <QWidget>

class LineField;
class QPushButton;

// The settings page: the blog folder's path, stored under `kest_path` when "保存" is pressed.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr);

    [[nodiscard]] LineField *pathField() const { return m_field; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }

private:
    void styleSaveButton();
    void loadPath();
    void savePath();

    TextHolder *m_pathHolder;
    LineField *m_field;
    QPushButton *m_save;
};
