#include "app.h"

#include "desktop/home_window.h"
#include "platform/page_stack.h"
#include "platform/theme.h"
#include "platform/toast.h"

#include <QApplication>

MyApp::MyApp(QWidget *parent) : QWidget(parent)
{
    auto *app = qApp;
    Theme::apply(*app);
    Translations::install(*app,
                          Translations::resolve(QLocale::system().language(), supportedLocales()));
    // Names the folder the settings live in, whatever the binary is called.
    QCoreApplication::setApplicationName(QStringLiteral("tarn-kest"));
    setWindowTitle(title);
    QApplication::setApplicationDisplayName(title);

    m_home = new HomeWindow;
    m_pages = new PageStack(m_home, this);
    // Created after the pages, so it stays above them.
    m_toast = new Toast(this);
}

QList<Translations::AppLocale> MyApp::supportedLocales()
{
    return {{QLocale::Chinese, QStringLiteral("CH")}, {QLocale::English, QStringLiteral("US")}};
}

void MyApp::resizeEvent(QResizeEvent *)
{
    m_pages->setGeometry(rect());
}
