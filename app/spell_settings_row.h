#pragma once

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

// The settings page's spelling row: "拼写检查" on or off and the language, among the languages
// given (those Enchant has dictionaries for). Each choice is stored at once and applies at once.
// Without any dictionary the row says so and offers nothing to choose.
class SpellSettingsRow : public QWidget
{
    Q_OBJECT

public:
    SpellSettingsRow(const QStringList &languages, QWidget *parent = nullptr);

    [[nodiscard]] QCheckBox *enabledBox() const { return m_enabled; }
    [[nodiscard]] QComboBox *languageBox() const { return m_language; }

private:
    void load();

    QCheckBox *m_enabled;
    QComboBox *m_language;
    QLabel *m_missing;
};
