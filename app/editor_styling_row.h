#pragma once

#include <QCheckBox>

class SettingsStore;

// The settings page's row "编辑器样式": whether the editor shows its Markdown with styles, kept
// under `kest_editor_styling` as soon as it is ticked or cleared. On unless stored as off.
class EditorStylingRow : public QCheckBox
{
    Q_OBJECT

public:
    explicit EditorStylingRow(QWidget *parent = nullptr);

    [[nodiscard]] static const QString &key();
    [[nodiscard]] static bool isOn(const SettingsStore &store);

private:
    void store(bool on);
};
