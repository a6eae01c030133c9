/*
 * Picks the app's locale from the system language and applies it to Qt's default locale and
 * built-in texts.
 */
#include "ui/translations.h"

#include "base/report_unhandled.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

Translations::AppLocale Translations::resolve(QLocale::Language system,
                                              const QList<AppLocale> &supported)
{
    // Only the language is compared, so the earliest entry wins among several countries. The list
    // must not be empty, as the fallback reads its first entry.
    for (const AppLocale &candidate : supported) {
        if (candidate.language == system)
            return candidate;
    }
    return supported.first();
}

void Translations::install(QCoreApplication &app, const AppLocale &locale)
{
    QLocale::setDefault(QLocale(locale.language));
    if (locale.language != QLocale::Chinese)
        return;
    // Installing does not transfer ownership; the application as parent keeps the translator alive
    // while in use.
    auto *translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), folder))
        app.installTranslator(translator);
    else
        reportUnhandled(QStringLiteral("Qt's Chinese translations were not found in ") + folder);
}
