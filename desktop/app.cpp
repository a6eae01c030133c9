#include "app.h"

#include "desktop/app_commands.h"
#include "desktop/config_view.h"
#include "desktop/content_view.h"
#include "desktop/find_bar.h"
#include "desktop/home_window.h"
#include "desktop/kest_view.h"
#include "desktop/markdown_text_input.h"
#include "desktop/post_opener.h"
#include "desktop/post_saver.h"
#include "desktop/post_session.h"
#include "platform/page_stack.h"
#include "platform/report_unhandled.h"
#include "platform/settings_store.h"
#include "platform/theme.h"
#include "platform/toast.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QIcon>

MyApp::MyApp(QWidget *parent) : QWidget(parent)
{
    auto *app = qApp;
    Theme::apply(*app);
    Translations::install(*app,
                          Translations::resolve(QLocale::system().language(), supportedLocales()));
    nameApplication();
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
    m_commands = new AppCommands(this);
    setUpCommands();
    reportUnsavedDrafts();
    reportUnreadableSettings();
    // Typing goes into the text from the first key on.
    editor()->setFocus();
}

QList<Translations::AppLocale> MyApp::supportedLocales()
{
    return {{QLocale::Chinese, QStringLiteral("CH")}, {QLocale::English, QStringLiteral("US")}};
}

void MyApp::nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("tarn-kest"));
}

void MyApp::resizeEvent(QResizeEvent *)
{
    m_pages->setGeometry(rect());
}

// The draft is the one copy of unsaved work: the user hears once when the disk refuses it.
void MyApp::reportUnsavedDrafts()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        connect(&store, &SettingsStore::saveFailed, this, [this](const QString &reason) {
            Toast::show(this, QStringLiteral("草稿无法保存：") + reason);
        });
    });
}

// Settings that could not be read were set aside, and the app started without them: the user
// hears where the old file is, to recover what it held.
void MyApp::reportUnreadableSettings()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        if (const auto keptAs = store.takeUnreadableFileKeptAs())
            Toast::show(this, QStringLiteral("设置文件无法读取，已另存为：") +
                                  QDir::toNativeSeparators(*keptAs));
    });
}

ContentView *MyApp::workspace() const
{
    return m_home->contentView();
}

MarkdownTextInput *MyApp::editor() const
{
    return workspace()->editor();
}

void MyApp::setUpCommands()
{
    for (MarkdownType type : allMarkdownTypes) {
        const int levels = type == MarkdownType::title ? 6 : 1;
        for (int level = 1; level <= levels; ++level) {
            if (QAction *action = m_commands->action(type, level))
                connect(action, &QAction::triggered, this,
                        [this, type, level] { runCommand(type, level); });
        }
    }
    connect(m_commands->newPost(), &QAction::triggered, this,
            [this] { runCommand(MarkdownType::clean, 1); });
    connect(m_commands->find(), &QAction::triggered, this,
            [this] { editor()->findBar()->open(false); });
    connect(m_commands->replace(), &QAction::triggered, this,
            [this] { editor()->findBar()->open(true); });
    editor()->bindCommands(
        [this](MarkdownType type, int titleSize) { return m_commands->action(type, titleSize); });
    connect(editor(), &MarkdownTextInput::commandRequested, this,
            [this](MarkdownType type) { runCommand(type, 1); });
    // The commands act on the workspace; while a page covers it, their keys do nothing.
    connect(m_pages, &PageStack::pushed, this, [this] {
        for (QAction *action : m_commands->all())
            action->setEnabled(false);
    });
    connect(m_pages, &PageStack::popped, this, [this] {
        if (m_pages->depth() == 1)
            showWorkspace();
    });
}

void MyApp::runCommand(MarkdownType type, int titleSize)
{
    switch (type) {
    case MarkdownType::save:
        saveFile();
        return;
    case MarkdownType::files:
        openBrowser();
        return;
    case MarkdownType::config:
        openPage(new ConfigView);
        return;
    case MarkdownType::clean:
        // An empty text starts a new post: the next save asks for a new name.
        runInEditor(type, titleSize);
        workspace()->session().forget();
        return;
    default:
        runInEditor(type, titleSize);
    }
}

// The edge of event handling: an action the formatting engine refuses changes nothing and is only
// reported.
void MyApp::runInEditor(MarkdownType type, int titleSize)
{
    try {
        editor()->run(type, titleSize);
    } catch (const std::exception &failure) {
        reportUnhandled(failure);
    }
}

void MyApp::saveFile()
{
    PostSaver *saver = PostSaver::start(this, &workspace()->controller(), &workspace()->session());
    // Whatever the dialogs' outcome, the keyboard goes back to the text.
    connect(saver, &PostSaver::finished, this, [this] {
        activateWindow();
        editor()->setFocus();
    });
}

void MyApp::openBrowser()
{
    auto *browser = new KestView;
    connect(browser, &KestView::openRequested, this, [this](const PostFile::Entry &post) {
        PostOpener *opener = PostOpener::start(this, workspace(), post);
        connect(opener, &PostOpener::opened, this, [this] { m_pages->pop(); });
    });
    openPage(browser);
}

void MyApp::openPage(QWidget *page)
{
    m_pages->push(page);
}

void MyApp::showWorkspace()
{
    for (QAction *action : m_commands->all())
        action->setEnabled(true);
    editor()->setFocus();
}
