#include "app/app.h"

#include "app/app_commands.h"
#include "app/app_window.h"
#include "app/settings_page.h"
#include "app/workspace.h"
#include "base/report_unhandled.h"
#include "base/settings_store.h"
#include "editor/editor_pane.h"
#include "editor/find_bar.h"
#include "posts/new_post_template.h"
#include "posts/post_browser.h"
#include "posts/post_opener.h"
#include "posts/post_saver.h"
#include "posts/post_session.h"
#include "ui/page_stack.h"
#include "ui/theme.h"
#include "ui/toast.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QToolButton>

App::App(QWidget *parent) : QWidget(parent)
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

    m_home = new AppWindow;
    m_pages = new PageStack(m_home, this);
    // Created after the pages, so it stays above them.
    m_toast = new Toast(this);
    m_commands = new AppCommands(this);
    setUpCommands();
    reportUnsavedDrafts();
    reportUnreadableSettings();
    followStoredLook();
    // Typing goes into the text from the first key on.
    editor()->setFocus();
}

QList<Translations::AppLocale> App::supportedLocales()
{
    return {{QLocale::Chinese, QStringLiteral("CH")}, {QLocale::English, QStringLiteral("US")}};
}

void App::nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("tarn-kest"));
}

void App::resizeEvent(QResizeEvent *)
{
    m_pages->setGeometry(rect());
}

// The draft is the one copy of unsaved work: the user hears once when the disk refuses it.
void App::reportUnsavedDrafts()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        connect(&store, &SettingsStore::saveFailed, this, [this](const QString &reason) {
            Toast::show(this, QStringLiteral("草稿无法保存：") + reason);
        });
    });
}

// Settings that could not be read were set aside, and the app started without them: the user
// hears where the old file is, to recover what it held.
void App::reportUnreadableSettings()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        if (const auto keptAs = store.takeUnreadableFileKeptAs())
            Toast::show(this, QStringLiteral("设置文件无法读取，已另存为：") +
                                  QDir::toNativeSeparators(*keptAs));
    });
}

// The settings page changes the look while the app runs: every window takes it at once.
void App::followStoredLook()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        const auto applyStored = [&store] {
            Theme::apply(*qApp, Theme::lookFromStored(store.value(Theme::lookKey)));
        };
        applyStored();
        connect(&store, &SettingsStore::valueSet, this, [applyStored](const QString &key) {
            if (key == Theme::lookKey)
                applyStored();
        });
    });
}

Workspace *App::workspace() const
{
    return m_home->workspace();
}

EditorPane *App::editor() const
{
    return workspace()->editor();
}

void App::setUpCommands()
{
    for (EditorAction type : allEditorActions) {
        const int levels = type == EditorAction::title ? headingLevels : 1;
        for (int level = 1; level <= levels; ++level) {
            if (QAction *action = m_commands->action(type, level))
                connect(action, &QAction::triggered, this,
                        [this, type, level] { runCommand(type, level); });
        }
    }
    connect(m_commands->newPost(), &QAction::triggered, this, &App::startNewPost);
    connect(m_commands->find(), &QAction::triggered, this,
            [this] { editor()->findBar()->open(false); });
    connect(m_commands->replace(), &QAction::triggered, this,
            [this] { editor()->findBar()->open(true); });
    connect(m_commands->outline(), &QAction::triggered, this, [this] { editor()->showOutline(); });
    workspace()->statusLine()->outlineButton()->setToolTip(m_commands->outline()->toolTip());
    editor()->bindCommands([this](EditorAction type, int headingLevel) {
        return m_commands->action(type, headingLevel);
    });
    connect(editor(), &EditorPane::commandRequested, this,
            [this](EditorAction type) { runCommand(type, 1); });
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

void App::runCommand(EditorAction type, int headingLevel)
{
    switch (type) {
    case EditorAction::save:
        saveFile();
        return;
    case EditorAction::files:
        openBrowser();
        return;
    case EditorAction::config:
        openPage(new SettingsPage);
        return;
    case EditorAction::clean:
        // An empty text starts a new post: the next save asks for a new name.
        runInEditor(type, headingLevel);
        workspace()->session().forget();
        return;
    default:
        runInEditor(type, headingLevel);
    }
}

// The edge of event handling: an action the formatting engine refuses changes nothing and is only
// reported.
void App::runInEditor(EditorAction type, int headingLevel)
{
    try {
        editor()->run(type, headingLevel);
    } catch (const std::exception &failure) {
        reportUnhandled(failure);
    }
}

void App::saveFile()
{
    PostSaver *saver = PostSaver::start(this, &workspace()->holder(), &workspace()->session());
    // Whatever the dialogs' outcome, the keyboard goes back to the text.
    connect(saver, &PostSaver::finished, this, [this] {
        activateWindow();
        editor()->setFocus();
    });
}

void App::openBrowser()
{
    auto *browser = new PostBrowser;
    connect(browser, &PostBrowser::openRequested, this, [this](const PostFile::Entry &post) {
        PostOpener *opener = PostOpener::start(this, workspace()->holdsUnsavedText(), post);
        connect(opener, &PostOpener::read, workspace(),
                [this](const QString &folder, const QString &fileName, const PostFile::Post &read) {
                    workspace()->openPost(folder, fileName, read);
                    m_pages->pop();
                });
    });
    connect(browser, &PostBrowser::newPostRequested, this, [this] {
        m_pages->pop();
        startNewPost();
    });
    connect(browser, &PostBrowser::postDeleted, this, &App::forgetDeletedPost);
    openPage(browser);
}

// A new post starts from the template as one undoable change; like clean, it belongs to no post,
// so the next save asks for a name.
void App::startNewPost()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        const NewPostTemplate::NewPost post = NewPostTemplate::expand(
            store.value(NewPostTemplate::settingsKey).value_or(NewPostTemplate::defaultText()),
            QDateTime::currentDateTime());
        if (post.cut)
            Toast::show(this, QStringLiteral("新文章模板过长，只用了前 64 KB"));
        workspace()->holder().setValue({post.text, TextSelection::collapsed(post.caret), {}});
        workspace()->session().forget();
        editor()->setFocus();
    });
}

// The text stays in the editor, unsaved: a save writes it anew under a name of the user's choice.
void App::forgetDeletedPost(const QString &folder, const QString &fileName)
{
    const std::optional<OpenPost> &open = workspace()->session().post();
    if (open && open->folder == folder && open->fileName == fileName)
        workspace()->session().forget();
}

void App::openPage(QWidget *page)
{
    m_pages->push(page);
}

void App::showWorkspace()
{
    for (QAction *action : m_commands->all())
        action->setEnabled(true);
    editor()->setFocus();
}
