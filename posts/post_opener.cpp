#include "posts/post_opener.h"

#include "base/background_task.h"
#include "base/settings_store.h"
#include "ui/alert_dialog.h"
#include "ui/toast.h"

namespace {

enum Action { cancel = 0, replace = 1 };

// A post as read, or why it was not.
struct Reading {
    std::optional<PostFile::Post> post;
    QString failure;
};

Reading readForEditing(const QString &folder, const PostFile::Entry &entry)
{
    try {
        return {PostFile::read(folder, entry), {}};
    } catch (const PostFile::TooLarge &large) {
        return {std::nullopt, QStringLiteral("文章过大（%1 MB）").arg(large.bytes >> 20)};
    }
}

} // namespace

PostOpener *PostOpener::start(QWidget *window, bool unsavedText, const PostFile::Entry &post)
{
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
        BackgroundTask::run<Reading>(
            this, [folder = *folder, post = m_post] { return readForEditing(folder, post); },
            [this, folder = *folder](const BackgroundTask::Outcome<Reading> &outcome) {
                if (outcome.result && outcome.result->post)
                    emit read(folder, m_post.name, *outcome.result->post);
                else
                    Toast::show(m_window,
                                QStringLiteral("无法打开：") +
                                    (outcome.result ? outcome.result->failure : outcome.failure));
                deleteLater();
            });
    });
}
