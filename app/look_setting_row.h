#pragma once

#include <QWidget>

class QRadioButton;

// The settings page's "外观" row: "浅色" (the default) or "深色". The choice is stored under
// `kest_theme` at once; the app takes it from there and applies it at once.
class LookSettingRow : public QWidget
{
    Q_OBJECT

public:
    explicit LookSettingRow(QWidget *parent = nullptr);

    [[nodiscard]] QRadioButton *lightButton() const { return m_light; }
    [[nodiscard]] QRadioButton *darkButton() const { return m_dark; }

private:
    void load();

    QRadioButton *m_light;
    QRadioButton *m_dark;
};
