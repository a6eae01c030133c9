#pragma once

#include <QList>
#include <QLocale>
#include <QString>

class QCoreApplication;

namespace Translations {

// A locale as the app declares it: a language and a country code kept exactly as written, even
// where Qt has no locale data for the pair.
struct AppLocale {
    QLocale::Language language;
    QString countryCode;
    bool operator==(const AppLocale &) const = default;
};

// Resolves the system's language against `supported`; the first supported locale is the fallback.
[[nodiscard]] AppLocale resolve(QLocale::Language system, const QList<AppLocale> &supported);

// Makes Qt's own texts (context menus, dialog buttons) follow `locale`: Chinese loads Qt's
// Chinese catalogue, English needs nothing.
void install(QCoreApplication &app, const AppLocale &locale);

} // namespace Translations
