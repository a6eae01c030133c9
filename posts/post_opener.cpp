/*
 * Carries one opening from the request to the emitted text: start() goes to readPost() directly or
 * by way of the question, and readPost() obtains the folder setting, then reads the file in a
 * background task. Cancelling, a missing folder setting and the end of the read each lead to
 * deleteLater().
 */
#include "posts/post_opener.h"

#include "base/background_task.h"
#include "base/settings_store.h"
#include "ui/alert_dialog.h"
#include "ui/toast.h"

namespace {

// The values follow the order of the addAction() calls in askBeforeReplacing(); keep the two in
// step.
enum Action { cancel = 0, replace = 1 };

} // namespace

PostOpener *PostOpener::start(QWidget *window, bool unsavedText, const PostFile::Entry &post)
{
    // The window is the parent, so an opener still waiting goes when the window does.
    auto *opener = new PostOpener(window, post);
    if (unsavedText)
        opener->askBeforeReplacing();
    else
        opener->readPost();
    return opener;
}

PostOpener::PostOpener(QWidget *window, PostFile::Entry post)
    : QObject(window), m_window(window), m_post(std::move(post))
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
        // The task holds its own copies of the folder and the post, so it does not reach into the
        // opener.
        BackgroundTask::run<PostFile::Post>(
            this, [folder = *folder, post = m_post] { return PostFile::read(folder, post); },
            [this, folder = *folder](const BackgroundTask::Outcome<PostFile::Post> &outcome) {
                if (outcome.result)
                    emit read(folder, m_post.name, *outcome.result);
                else
                    Toast::show(
                        m_window,
                        QStringLiteral("无法打开「%1」：%2").arg(m_post.name, outcome.failure));
                // Deletion waits for the event loop, so the opener outlives the signal emitted
                // above.
                deleteLater();
            });
    });
}
