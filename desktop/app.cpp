#include "app.h"

#include "desktop/home_window.h"
#include "platform/page_stack.h"
#include "platform/theme.h"
#include "platform/toast.h"

#include <QApplication>
#include <QIcon>

MyApp::MyApp(QWidget *parent) : QWidget(parent)
{
    auto *app = qApp;
    Theme::apply(*app);
    Translations::install(*app,
                          Translations::resolve(QLocale::system().language(), supportedLocales()));
    // Names the folder the settings live in, whatever the binary is called.
    QCoreApplication::setApplicationName(QStringLiteral("tarn-kest"));
    // Desktop shells match the window with the installed tarn-kest.desktop by this name; the
    // icon is built in, so the window has it even where the app was never installed.
    QGuiApplication::setDesktopFileName(QStringLiteral("tarn-kest"));
    Q_INIT_RESOURCE(app_icon);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tarn-kest.svg")));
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
