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
enum Action { cancel = 0, confirm = 1 };
}

PostSaver *PostSaver::start(QWidget *editor, const TextHolder &text)
{
    auto *saver = new PostSaver(editor, text);
    saver->askForName();
    return saver;
}

PostSaver::PostSaver(QWidget *editor, const TextHolder &text)
    : QObject(editor), m_editor(editor), m_text(text)
{
}

PostSaver::~PostSaver()
{
    // The name dialog's field is bound to our name holder; it goes before the holder does.
    delete m_nameDialog;
    delete m_replaceDialog;
}

void PostSaver::askForName()
{
    m_nameDialog = new AlertDialog(QStringLiteral("请输入文件名称"), m_editor->window());
    m_nameDialog->setObjectName(QStringLiteral("save_dialog"));
    auto *field = new LineField(_nameController);
    field->setObjectName(QStringLiteral("name_field"));
    m_nameDialog->setContent(field);
    m_nameDialog->addAction(QStringLiteral("取消"));
    m_nameDialog->addAction(QStringLiteral("确定"));
    connect(m_nameDialog, &AlertDialog::actionChosen, this, [this](int action) {
        if (action == confirm)
            takeName();
        else
            deleteLater();
    });
    m_nameDialog->open();
    field->lineEdit()->setFocus();
}

void PostSaver::takeName()
{
    const QString name = _nameController.text();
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
    if (const auto problem = PostFile::folderProblem(folder)) {
        finish(*problem);
        return;
    }
    const QString path = PostFile::path(folder, name);
    if (QFileInfo::exists(path))
        askBeforeReplacing(path);
    else
        writePost(path);
}

void PostSaver::askBeforeReplacing(const QString &path)
{
    m_replaceDialog = new AlertDialog(QStringLiteral("文件已存在，是否覆盖？"), m_editor->window());
    m_replaceDialog->setObjectName(QStringLiteral("overwrite_dialog"));
    m_replaceDialog->addAction(QStringLiteral("取消"));
    m_replaceDialog->addAction(QStringLiteral("覆盖"));
    connect(m_replaceDialog, &AlertDialog::actionChosen, this, [this, path](int action) {
        if (action == confirm)
            writePost(path);
        else
            deleteLater();
    });
    m_replaceDialog->open();
}

void PostSaver::writePost(const QString &path)
{
    // The disk may be slow; the window is not kept waiting for it.
    struct Done {
    };
    BackgroundTask::run<Done>(
        this,
        [path, text = m_text.text()] {
            PostFile::write(path, text);
            return Done{};
        },
        [this](const BackgroundTask::Outcome<Done> &outcome) {
            finish(outcome.result ? QStringLiteral("保存成功！") : outcome.failure);
        });
}

void PostSaver::finish(const QString &message)
{
    Toast::show(m_editor, message);
    deleteLater();
}
