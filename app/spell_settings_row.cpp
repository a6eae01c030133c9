/*
 * Fills the spelling row from the languages given and ties its two boxes to the settings store.
 * The constructor builds the widgets and shows either the language box or the missing label; with
 * languages, load() first sets the boxes from the store and then connects them to write back.
 */
#include "app/spell_settings_row.h"

#include "base/settings_store.h"
#include "editor/spell_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

SpellSettingsRow::SpellSettingsRow(const QStringList &languages, QWidget *parent)
    : QWidget(parent), m_enabled(new QCheckBox(QStringLiteral("拼写检查"), this)),
      m_language(new QComboBox(this)), m_missing(new QLabel(QStringLiteral("未找到拼写词典"), this))
{
    m_enabled->setObjectName(QStringLiteral("spell_check_box"));
    m_language->setObjectName(QStringLiteral("spell_language"));
    m_missing->setObjectName(QStringLiteral("spell_missing"));
    m_language->addItems(languages);
    const bool found = !languages.isEmpty();
    m_enabled->setEnabled(found);
    m_language->setVisible(found);
    m_missing->setVisible(!found);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_enabled);
    layout->addWidget(m_language);
    layout->addWidget(m_missing);
    layout->addStretch(1);
    // Without languages nothing is loaded or connected, so the stored choice stays untouched.
    if (found)
        load();
}

// The boxes show what is stored before they store what they are changed to.
void SpellSettingsRow::load()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        m_enabled->setChecked(SpellSettings::isEnabled(store.value(SpellSettings::enabledKey)));
        const int stored =
            m_language->findText(SpellSettings::language(store.value(SpellSettings::languageKey)));
        // findText answers -1 for a stored language not in the list; the box then shows no
        // selection, and the stored value stays until the user picks another.
        m_language->setCurrentIndex(stored);
        m_language->setEnabled(m_enabled->isChecked());
        // Connected only after the boxes are set, or loading would itself write to the store.
        connect(m_enabled, &QCheckBox::toggled, this, [this, &store](bool enabled) {
            m_language->setEnabled(enabled);
            store.setValue(SpellSettings::enabledKey, SpellSettings::storedValue(enabled));
        });
        connect(m_language, &QComboBox::currentTextChanged, this,
                [&store](const QString &language) {
                    store.setValue(SpellSettings::languageKey, language);
                });
    });
}
