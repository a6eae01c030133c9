/*
 * Ties the text holder, editor, preview, status line and post session together around one text. A
 * change in the holder reaches takeChange, which stores the draft, then hands the new text and its
 * edit to the preview and the status line. The status line asks back through standingOf, which
 * compares the text with what the session knows of its post. Settings reach the editor through
 * followSetting, both at start and on later changes.
 */
#include "app/workspace.h"

#include "app/editor_styling_row.h"
#include "base/line_breaks.h"
#include "base/settings_store.h"
#include "editor/editor_pane.h"
#include "editor/editor_styler.h"
#include "editor/spell_settings.h"
#include "editor/status_line.h"
#include "posts/post_session.h"
#include "preview/preview_pane.h"
#include "preview/scroll_sync.h"
#include "ui/look_watcher.h"
#include "ui/theme.h"

#include <QVBoxLayout>

namespace {

const QString draftKey = QStringLiteral("kest_tmp");

QList<EditorAction> everyAction()
{
    return QList<EditorAction>(std::begin(allEditorActions), std::end(allEditorActions));
}

} // namespace

// Members are built in the order the header declares them: m_previewArea before m_preview, whose
// parent it is, and m_session before m_status, whose function reads the session through
// standingOf. m_editor is not in this list and holds no usable pointer until the body creates it.
Workspace::Workspace(QWidget *parent)
    : QWidget(parent), m_holder(new TextHolder(this)), m_divider(Theme::hairline(this)),
      m_previewArea(new QWidget(this)), m_preview(new PreviewPane(m_previewArea)),
      m_session(new PostSession(this)),
      m_status(new StatusLine([this](const QString &text) { return standingOf(text); }, this))
{
    restoreDraft();
    // Connected before the editor's own listener and the field's, so the draft is stored first.
    connect(m_holder, &TextHolder::changed, this, &Workspace::takeChange);

    m_editor = new EditorPane(m_markdownText, Qt::LeftToRight, everyAction(), m_holder, this);
    connect(m_session, &PostSession::changed, m_status, &StatusLine::refresh);
    new ScrollSync(m_editor->textField(), m_preview);
    connect(m_status, &StatusLine::outlineRequested, m_editor, &EditorPane::showOutline);
    followSetting([](const QString &key) { return key == EditorStylingRow::key(); },
                  [this](SettingsStore &store) {
                      m_editor->styler()->setEnabled(EditorStylingRow::isOn(store));
                  });
    followSetting(&SpellSettings::isSpellKey, [this](SettingsStore &store) {
        SpellSettings::apply(store, *m_editor->spellChecker());
    });

    m_previewArea->setObjectName(QStringLiteral("preview_area"));
    m_preview->setLook(previewLookForTheme());
    connect(&LookWatcher::instance(), &LookWatcher::lookApplied, this, [this] {
        // A look change that leaves the preview's look the same does not set it again.
        if (m_preview->look() != previewLookForTheme())
            m_preview->setLook(previewLookForTheme());
    });
    auto *previewLayout = new QVBoxLayout(m_previewArea);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(m_preview, 0, Qt::AlignTop | Qt::AlignHCenter);
}

StatusLine::Standing Workspace::standingOf(const QString &text) const
{
    const auto &post = m_session->post();
    return {post ? post->fileName : QString(), m_session->isSaved(text)};
}

bool Workspace::holdsUnsavedText() const
{
    const QString &text = m_holder->text();
    // Empty text never counts as unsaved, even when the post it came from had content.
    return !text.isEmpty() && !m_session->isSaved(text);
}

void Workspace::resizeEvent(QResizeEvent *)
{
    // One pixel is set aside for the divider and an odd one left over goes to the preview: at
    // width 1000 the editor gets 499, the divider stands at 499 and the preview takes 500 from
    // there on.
    const int half = (width() - 1) / 2;
    m_editor->setGeometry(0, 0, half, height() - StatusLine::height);
    m_status->setGeometry(0, height() - StatusLine::height, half, StatusLine::height);
    m_divider->setGeometry(half, 0, 1, height());
    m_previewArea->setGeometry(half + 1, 0, width() - half - 1, height());
}

void Workspace::restoreDraft()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        // The editor works in line feeds; a draft written with other breaks is taken in that form.
        if (const auto draft = store.value(draftKey))
            m_holder->setText(LineBreaks::toLineFeeds(*draft));
        // The session gets the holder's text, not the stored draft, so it compares the line-feed
        // form that the editor works on.
        m_session->restore(store, m_holder->text());
    });
}

// Every part takes the change's edit, so none of them compares the texts again. A moved
// selection alone changes nothing any of them shows.
void Workspace::takeChange(const TextChange &change)
{
    if (change.kind == TextChange::Kind::selectionOnly)
        return;
    saveDraft();
    m_markdownText = m_holder->text();
    m_preview->setData(m_markdownText, change);
    m_status->showText(m_markdownText, change.edit);
}

// The settings page changes these settings while the editor is open: they apply at once.
void Workspace::followSetting(const std::function<bool(const QString &)> &concerns,
                              const std::function<void(SettingsStore &)> &apply)
{
    // Both functions are captured by value because the connection made here outlives this call and
    // its reference parameters. With this as its context, the connection ends with the workspace.
    SettingsStore::obtain(this, [this, concerns, apply](SettingsStore &store) {
        apply(store);
        connect(&store, &SettingsStore::valueSet, this,
                [concerns, apply, &store](const QString &key) {
                    if (concerns(key))
                        apply(store);
                });
    });
}

void Workspace::saveDraft()
{
    // The text is read inside the callback, so what is stored is the holder's text at the moment
    // of writing.
    SettingsStore::obtain(
        this, [this](SettingsStore &store) { store.setValue(draftKey, m_holder->text()); });
}

void Workspace::openPost(const QString &folder, const QString &fileName, const PostFile::Post &post)
{
    // The editor works in line feeds; the file's own line endings go back with it.
    m_session->remember(folder, fileName, post.stamp, post.text, post.lineEndings);
    // Set only after the session remembers the post, so that standingOf, when this change leads to
    // it, answers for the new post and not the one before.
    m_holder->setText(post.text, TextSelection::collapsed(0));
    m_preview->scrollToTop();
}
