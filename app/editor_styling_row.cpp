/*
 * A checkbox that reads its state from the settings store and writes each later change straight
 * back.
 */
#include "app/editor_styling_row.h"

#include "base/settings_store.h"

namespace {
const QString offValue = QStringLiteral("false");
}

EditorStylingRow::EditorStylingRow(QWidget *parent)
    : QCheckBox(QStringLiteral("编辑器样式"), parent)
{
    setObjectName(QStringLiteral("editor_styling_check"));
    setChecked(true);
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        setChecked(isOn(store));
        // Connected after the stored state is set, so loading it does not write it back.
        connect(this, &QCheckBox::toggled, this, &EditorStylingRow::store);
    });
}

const QString &EditorStylingRow::key()
{
    static const QString name = QStringLiteral("kest_editor_styling");
    return name;
}

bool EditorStylingRow::isOn(const SettingsStore &store)
{
    // Only an exact "false" turns styling off; a missing or unknown value counts as on.
    return store.value(key()) != offValue;
}

void EditorStylingRow::store(bool on)
{
    SettingsStore::obtain(this, [on](SettingsStore &store) {
        store.setValue(key(), on ? QStringLiteral("true") : offValue);
    });
}
