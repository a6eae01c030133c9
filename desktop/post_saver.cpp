/*
 * Takes one save through a chain of steps: name, folder, question before overwriting, write. Each
 * step calls the next or leaves through end, directly when the user cancels and by way of finish
 * when there is a message to show. Between steps the object waits for a dialog, the settings store
 * or the background task, owned by the window meanwhile.
 */
#include "post_saver.h"

#include "desktop/post_file.h"
#include "platform/alert_dialog.h"
#include "platform/background_task.h"
#include "platform/line_field.h"
#include "platform/settings_store.h"
#include "platform/toast.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {
// The values follow the order of the addAction calls in both dialogs, where the cancelling button
// comes first.
enum Action { cancel = 0, confirm = 1 };
}

PostSaver *PostSaver::start(QWidget *window, const TextHolder *text)
{
    auto *saver = new PostSaver(window, text);
    saver->askForName();
    return saver;
}

PostSaver::PostSaver(QWidget *window, const TextHolder *text)
    : QObject(window), m_window(window), m_text(text), _nameController(new TextHolder(this))
{
}

void PostSaver::askForName()
{
    auto *dialog = new AlertDialog(QStringLiteral("请输入文件名称"), m_window);
    dialog->setObjectName(QStringLiteral("save_dialog"));
    auto *field = new LineField(_nameController);
    field->setObjectName(QStringLiteral("name_field"));
    dialog->setContent(field);
    dialog->addAction(QStringLiteral("取消"));
    dialog->addAction(QStringLiteral("确定"));
    // Enter in the field confirms, though neither button is drawn as the default.
    connect(field->lineEdit(), &QLineEdit::returnPressed, dialog,
            [dialog] { dialog->choose(confirm); });
    connect(dialog, &AlertDialog::actionChosen, this, [this](int action) {
        if (action == confirm)
            takeName();
        else
            end();
    });
    dialog->open();
    field->lineEdit()->setFocus();
}

void PostSaver::takeName()
{
    const QString name = _nameController->text();
    // A bad name ends the whole save with a toast; the user has to start again to enter another.
    if (const auto problem = PostFile::nameProblem(name)) {
        finish(*problem);
        return;
    }
    SettingsStore::obtain(this, [this, name](SettingsStore &store) {
        const auto folder = store.value(QStringLiteral("kest_path"));
        if (!folder) {
            finish(QStringLiteral("尚未设置博客文档地址，请先在应用设置中填写"));
            return;
        }
        saveInto(*folder, name);
    });
}

void PostSaver::saveInto(const QString &folder, const QString &name)
{
    // Checked before the path, since in a missing folder no file exists and the save would go on
    // to a write that must fail.
    if (const auto problem = PostFile::folderProblem(folder)) {
        finish(*problem);
        return;
    }
    // The extension is added before the existence test, so entering "note" asks about "note.md",
    // the file that would really be replaced.
    const QString path = PostFile::path(folder, name);
    if (QFileInfo::exists(path))
        askBeforeReplacing(path);
    else
        writePost(path);
}

void PostSaver::askBeforeReplacing(const QString &path)
{
    auto *dialog = new AlertDialog(QStringLiteral("文件已存在，是否覆盖？"), m_window);
    dialog->setObjectName(QStringLiteral("overwrite_dialog"));
    dialog->addAction(QStringLiteral("取消"));
    dialog->addAction(QStringLiteral("覆盖"));
    connect(dialog, &AlertDialog::actionChosen, this, [this, path](int action) {
        if (action == confirm)
            writePost(path);
        else
            end();
    });
    dialog->open();
}

void PostSaver::writePost(const QString &path)
{
    // The workspace is gone only while the app closes; then nothing is left to save.
    if (!m_text) {
        end();
        return;
    }
    // The disk may be slow; the window is not kept waiting for it.
    struct Done {
    };
    // The text is copied into the task here, at the moment of writing, so later edits cannot
    // change it while the background work uses it. Done carries no data: a present result simply
    // means that write did not throw.
    BackgroundTask::run<Done>(
        this,
        [path, text = m_text->text()] {
            PostFile::write(path, text);
            return Done{};
        },
        [this](const BackgroundTask::Outcome<Done> &outcome) {
            finish(outcome.result ? QStringLiteral("保存成功！") : outcome.failure);
        });
}

void PostSaver::finish(const QString &message)
{
    // The toast is given the window rather than this object, which is about to go.
    Toast::show(m_window, message);
    end();
}

void PostSaver::end()
{
    // Emitted while the saver still exists. The deletion is deferred because end runs inside
    // callbacks that belong to this object.
    emit finished();
    deleteLater();
}
