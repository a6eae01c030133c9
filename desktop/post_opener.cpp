/*
 * Brings one post into the editor. The start function decides whether the user must first agree to
 * lose unsaved text; readPost then gets the folder from the settings and reads in a background
 * task. A good result goes to the workspace through takePost, a failed one into a toast. The
 * object belongs to the window while it waits and deletes itself on refusal, without a folder, or
 * after the read.
 */
#include "post_opener.h"

#include "desktop/content_view.h"
#include "desktop/post_session.h"
#include "platform/alert_dialog.h"
#include "platform/background_task.h"
#include "platform/settings_store.h"
#include "platform/toast.h"

namespace {

// The values follow the order of the addAction calls in askBeforeReplacing; keep the two in step.
enum Action { cancel = 0, replace = 1 };

} // namespace

PostOpener *PostOpener::start(QWidget *window, ContentView *workspace, const PostFile::Entry &post)
{
    auto *opener = new PostOpener(window, workspace, post);
    const QString &text = workspace->controller().text();
    if (!text.isEmpty() && !workspace->session().isSaved(text))
        opener->askBeforeReplacing();
    else
        opener->readPost();
    return opener;
}

PostOpener::PostOpener(QWidget *window, ContentView *workspace, PostFile::Entry post)
    : QObject(window), m_window(window), m_workspace(workspace), m_post(std::move(post))
{
}

void PostOpener::askBeforeReplacing()
{
    auto *dialog = new AlertDialog(QStringLiteral("当前内容尚未保存，是否替换？"), m_window);
    dialog->setObjectName(QStringLiteral("replace_text_dialog"));
    dialog->addAction(QStringLiteral("取消"));
    dialog->addAction(QStringLiteral("替换"));
    connect(dialog, &AlertDialog::actionChosen, this, [this](int action) {
        if (action == replace)
            readPost();
        else
            deleteLater();
    });
    dialog->open();
}

void PostOpener::readPost()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        const auto folder = store.value(QStringLiteral("kest_path"));
        if (!folder) {
            deleteLater();
            return;
        }
        // Folder and post are copied into the task, so the background work never touches this
        // object.
        BackgroundTask::run<PostFile::Post>(
            this, [folder = *folder, post = m_post] { return PostFile::read(folder, post); },
            [this, folder = *folder](const BackgroundTask::Outcome<PostFile::Post> &outcome) {
                if (outcome.result)
                    takePost(folder, *outcome.result);
                else
                    Toast::show(
                        m_window,
                        QStringLiteral("无法打开「%1」：%2").arg(m_post.name, outcome.failure));
                // Deferred, because this callback is still using the object's members.
                deleteLater();
            });
    });
}

void PostOpener::takePost(const QString &folder, const PostFile::Post &post)
{
    // The QPointer becomes null if the workspace is destroyed while the dialog or the read is
    // pending.
    if (!m_workspace)
        return;
    m_workspace->openPost(folder, m_post.name, post);
    // The editor has the text in LF; the file's own line endings go back with it.
    m_workspace->session().rememberLineEndings(post.lineEndings);
    // Sent last, so slots find both the text and the line endings in place.
    emit opened();
}
