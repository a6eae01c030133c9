#pragma once

#include <QString>

#include <optional>

class SettingsStore;
class SpellChecker;

// The spelling settings in the settings store: whether to check (`kest_spell`, "true" or
// "false") and in which language (`kest_spell_lang`, a dictionary's tag such as "en_US"). A
// value that is neither reads as the default: checking on, in US English.
namespace SpellSettings {

inline const QString enabledKey = QStringLiteral("kest_spell");
inline const QString languageKey = QStringLiteral("kest_spell_lang");
inline const QString defaultLanguage = QStringLiteral("en_US");

[[nodiscard]] bool isEnabled(const std::optional<QString> &stored);
[[nodiscard]] QString language(const std::optional<QString> &stored);
[[nodiscard]] QString storedValue(bool enabled);
[[nodiscard]] bool isSpellKey(const QString &key);

// Turns `checker` off at once, or on in the stored language once its dictionary is loaded, off the
// UI thread. A language without a dictionary leaves it off with one line on standard error. A
// dictionary that arrives after the settings changed again is dropped.
void apply(const SettingsStore &store, SpellChecker &checker);

} // namespace SpellSettings
