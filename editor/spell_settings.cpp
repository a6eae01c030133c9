/*
 * Turns two stored strings into a switch and a language, and brings a checker in line with them. A
 * missing or malformed value is settled by isEnabled and language, so apply compares finished
 * answers. apply works in two halves: the first switches off and starts the load, the second reads
 * the store again when the load has ended. The store is captured by reference and must still exist
 * then.
 */
#include "editor/spell_settings.h"

#include "base/background_task.h"
#include "base/report_unhandled.h"
#include "base/settings_store.h"
#include "editor/spell_checker.h"
#include "editor/speller.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

const QString enabledValue = QStringLiteral("true");
const QString disabledValue = QStringLiteral("false");

// A language tag as Enchant names its dictionaries: "en", "en_US", "de_DE_frami".
bool isLanguageTag(const QString &value)
{
    // The tag becomes part of a file name in Speller::wordListPath, and this pattern admits no
    // slash or dot. "en_US" passes; "en-US" does not and reads as the default.
    static const QRegularExpression tag(QStringLiteral("^[a-z]{2,3}(_[A-Za-z0-9]{2,8})*$"));
    return tag.match(value).hasMatch();
}

} // namespace

bool SpellSettings::isEnabled(const std::optional<QString> &stored)
{
    // An empty optional differs from any value, so a setting never stored means on, as does
    // "False".
    return stored != disabledValue;
}

QString SpellSettings::language(const std::optional<QString> &stored)
{
    return stored && isLanguageTag(*stored) ? *stored : defaultLanguage;
}

QString SpellSettings::storedValue(bool enabled)
{
    return enabled ? enabledValue : disabledValue;
}

bool SpellSettings::isSpellKey(const QString &key)
{
    return key == enabledKey || key == languageKey;
}

void SpellSettings::apply(const SettingsStore &store, SpellChecker &checker)
{
    if (!isEnabled(store.value(enabledKey))) {
        checker.setSpeller(nullptr);
        return;
    }
    const QString wanted = language(store.value(languageKey));
    // Keeping the open speller also keeps its remembered verdicts and ignored words.
    if (checker.speller() && checker.speller()->language() == wanted)
        return;
    // Switching off before the load keeps words from being judged in the old language meanwhile.
    checker.setSpeller(nullptr);
    BackgroundTask::run<std::shared_ptr<Speller>>(
        &checker,
        [wanted] {
            QString failure;
            std::shared_ptr<Speller> speller = Speller::open(wanted, failure);
            if (!speller)
                throw std::runtime_error(failure.toStdString());
            return speller;
        },
        [&store, &checker,
         wanted](const BackgroundTask::Outcome<std::shared_ptr<Speller>> &opened) {
            // If en_US is loading when the setting becomes de_DE, the en_US result stops here and
            // the later load delivers.
            if (!isEnabled(store.value(enabledKey)) || language(store.value(languageKey)) != wanted)
                return;
            if (opened.result)
                checker.setSpeller(*opened.result);
            else
                reportUnhandled(opened.failure);
        });
}
