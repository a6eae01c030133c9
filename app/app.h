#pragma once

#include "editor/formatting.h"
#include "ui/translations.h"

#include <QList>
#include <QWidget>

class AppCommands;
class Workspace;
class AppWindow;
class EditorPane;
class PageStack;
class Toast;

// The application frame: title, theme, translations, the page stack with the home screen at its
// bottom, the toast overlay above every page, and the app's commands: their keys, the pages they
// open and the save.
class App : public QWidget
{
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("Tarn Kest");

    explicit App(QWidget *parent = nullptr);

    [[nodiscard]] static QList<Translations::AppLocale> supportedLocales();
    // Names the application, and with it the folder its settings live in, whatever the binary is
    // called. The frame does it too; the entry point does it first, to find the settings file.
    static void nameApplication();

    [[nodiscard]] PageStack *pageStack() const { return m_pages; }
    [[nodiscard]] AppWindow *home() const { return m_home; }
    [[nodiscard]] Toast *toast() const { return m_toast; }
    [[nodiscard]] AppCommands *commands() const { return m_commands; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] Workspace *workspace() const;
    [[nodiscard]] EditorPane *editor() const;
    void setUpCommands();
    void reportUnsavedDrafts();
    void reportUnreadableSettings();
    void followStoredLook();
    void runCommand(EditorAction type, int headingLevel);
    void runInEditor(EditorAction type, int headingLevel);
    void saveFile();
    void openBrowser();
    void startNewPost();
    void forgetDeletedPost(const QString &folder, const QString &fileName);
    void openPage(QWidget *page);
    void showWorkspace();

    AppWindow *m_home;
    PageStack *m_pages;
    Toast *m_toast;
    AppCommands *m_commands;
};
