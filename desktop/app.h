#pragma once

#include "platform/translations.h"

#include <QList>
#include <QWidget>

class HomeWindow;
class PageStack;
class Toast;

// The application frame: title, theme, translations, the page stack with the home screen at its
// bottom, and the toast overlay above every page.
class MyApp : public QWidget
{
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("Tarn Kest");

    explicit MyApp(QWidget *parent = nullptr);

    [[nodiscard]] static QList<Translations::AppLocale> supportedLocales();

    [[nodiscard]] PageStack *pageStack() const { return m_pages; }
    [[nodiscard]] HomeWindow *home() const { return m_home; }
    [[nodiscard]] Toast *toast() const { return m_toast; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    HomeWindow *m_home;
    PageStack *m_pages;
    Toast *m_toast;
};
