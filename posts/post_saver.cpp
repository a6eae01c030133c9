#include "posts/post_saver.h"

#include "base/background_task.h"
#include "base/settings_store.h"
#include "posts/post_file.h"
#include "posts/post_session.h"
#include "ui/alert_dialog.h"
#include "ui/line_field.h"
#include "ui/toast.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {

enum Action { cancel = 0, confirm = 1 };

// The name the dialog offers for the open post: its file name as it is, without ".md" only when
// that is how it ends, since the name leads back to the same file either way.
QString offeredName(const QString &fileName)
{
    const QString extension = QStringLiteral(".md");
    return fileName.endsWith(extension) ? fileName.chopped(extension.size()) : fileName;
}

} // namespace

PostSaver *PostSaver::start(QWidget *window, const TextHolder *text, PostSession *session)
{
    auto *saver = new PostSaver(window, text, session);
    saver->askForName();
    return saver;
}

PostSaver::PostSaver(QWidget *window, const TextHolder *text, PostSession *session)
    : QObject(window), m_window(window), m_text(text), m_session(session),
      m_nameHolder(new TextHolder(this))
{
}

// The open post's name, selected so that typing replaces it.
void PostSaver::offerOpenPostName()
{
    if (!m_session || !m_session->post())
        return;
    const QString name = offeredName(m_session->post()->fileName);
    m_nameHolder->setValue({name, TextSelection{0, int(name.size())}, TextRange{}});
}

void PostSaver::askForName()
{
    auto *dialog = new AlertDialog(QStringLiteral("请输入文件名称"), m_window);
    dialog->setObjectName(QStringLiteral("save_dialog"));
    auto *field = new LineField(m_nameHolder);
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
    offerOpenPostName();
    dialog->open();
    field->lineEdit()->setFocus();
}

void PostSaver::takeName()
{
    const QString name = m_nameHolder->text();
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
    const QString fileName = fileNameFor(folder, name);
    const QString path = PostFile::path(folder, fileName);
    if (!QFileInfo::exists(path))
        writePost(folder, fileName);
    else if (!isOpenPost(folder, fileName))
        askBeforeReplacing(folder, fileName, QStringLiteral("文件已存在，是否覆盖？"));
    else if (m_session->fileChangedOnDisk())
        askBeforeReplacing(folder, fileName,
                           QStringLiteral("文件「%1」已在别处修改，是否覆盖？").arg(fileName));
    else
        writePost(folder, fileName);
}

// The name offered for the open post leads back to its own file, whatever its extension; any
// other name is a post of its own.
QString PostSaver::fileNameFor(const QString &folder, const QString &name) const
{
    const auto *post = m_session && m_session->post() ? &*m_session->post() : nullptr;
    if (post && post->folder == folder && offeredName(post->fileName) == name)
        return post->fileName;
    return PostFile::fileName(name);
}

// Saving the open post back replaces it without asking, unless someone else changed it.
bool PostSaver::isOpenPost(const QString &folder, const QString &fileName) const
{
    const auto *post = m_session && m_session->post() ? &*m_session->post() : nullptr;
    return post && post->folder == folder && post->fileName == fileName;
}

void PostSaver::askBeforeReplacing(const QString &folder, const QString &fileName,
                                   const QString &question)
{
    auto *dialog = new AlertDialog(question, m_window);
    dialog->setObjectName(QStringLiteral("overwrite_dialog"));
    dialog->addAction(QStringLiteral("取消"));
    dialog->addAction(QStringLiteral("覆盖"));
    connect(dialog, &AlertDialog::actionChosen, this, [this, folder, fileName](int action) {
        if (action == confirm)
            writePost(folder, fileName);
        else
            end();
    });
    dialog->open();
}

void PostSaver::writePost(const QString &folder, const QString &fileName)
{
    // The workspace is gone only while the app closes; then nothing is left to save.
    if (!m_text) {
        end();
        return;
    }
    // The open post goes back with its own line endings; a new one is written as typed.
    const PostFile::LineEndings lineEndings =
        isOpenPost(folder, fileName) ? m_session->post()->lineEndings : PostFile::LineEndings::lf;
    // The disk may be slow; the window is not kept waiting for it.
    struct Written {
        QString text;
        PostFile::Stamp stamp;
    };
    BackgroundTask::run<Written>(
        this,
        [path = PostFile::path(folder, fileName), text = m_text->text(), lineEndings] {
            return Written{text, PostFile::write(path, text, lineEndings)};
        },
        [this, folder, fileName, lineEndings](const BackgroundTask::Outcome<Written> &outcome) {
            if (outcome.result && m_session)
                m_session->remember(folder, fileName, outcome.result->stamp, outcome.result->text,
                                    lineEndings);
            finish(outcome.result ? QStringLiteral("保存成功！") : outcome.failure);
        });
}

void PostSaver::finish(const QString &message)
{
    Toast::show(m_window, message);
    end();
}

void PostSaver::end()
{
    emit finished();
    deleteLater();
}
