/*
 * Two exclusive radio buttons that show the stored look and write a new choice to the settings
 * store, from where App's listener applies it.
 */
#include "app/look_setting_row.h"

#include "base/settings_store.h"
#include "ui/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

LookSettingRow::LookSettingRow(QWidget *parent)
    : QWidget(parent), m_light(new QRadioButton(QStringLiteral("浅色"), this)),
      m_dark(new QRadioButton(QStringLiteral("深色"), this))
{
    m_light->setObjectName(QStringLiteral("look_light"));
    m_dark->setObjectName(QStringLiteral("look_dark"));
    // Light stands until the stored look is read.
    m_light->setChecked(true);
    auto *group = new QButtonGroup(this);
    group->addButton(m_light);
    group->addButton(m_dark);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("外观"), this));
    layout->addWidget(m_light);
    layout->addWidget(m_dark);
    layout->addStretch(1);
    load();
}

void LookSettingRow::load()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        const bool dark = Theme::lookFromStored(store.value(Theme::lookKey)) == Theme::Look::dark;
        (dark ? m_dark : m_light)->setChecked(true);
        // Listening to the dark button alone is enough: the group is exclusive, so each switch
        // toggles it exactly once, to true or false. Connecting after the initial check keeps
        // loading from storing a value.
        connect(m_dark, &QRadioButton::toggled, this, [&store](bool dark) {
            store.setValue(Theme::lookKey,
                           Theme::storedName(dark ? Theme::Look::dark : Theme::Look::light));
        });
    });
}
