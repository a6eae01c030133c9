/*
 * Carries text between the text holder, the preview, the status line and the stored draft. The
 * holder's change signal leads to `_saveData`, while the callback given to the editor leads to
 * `showText`, which updates the preview and the status line. Restored drafts and opened posts pass
 * through `showWholeText`, whose flag lets `showText` tell them from typing.
 */
#include "content_view.h"

#include "desktop/markdown_text_input.h"
#include "desktop/markdown_widget.h"
#include "desktop/post_session.h"
#include "desktop/scroll_sync.h"
#include "desktop/status_line.h"
#include "platform/line_breaks.h"
#include "platform/settings_store.h"
#include "platform/theme.h"

#include <QVBoxLayout>

namespace {

const QString draftKey = QStringLiteral("kest_tmp");

QList<MarkdownType> everyAction()
{
    return QList<MarkdownType>(std::begin(allMarkdownTypes), std::end(allMarkdownTypes));
}

} // namespace

ContentView::ContentView(QWidget *parent)
    : QWidget(parent), _controller(new TextHolder(this)), m_divider(Theme::hairline(this)),
      m_previewArea(new QWidget(this)), m_preview(new MarkdownWidget(m_previewArea)),
      m_session(new PostSession(this)), m_status(new StatusLine(*m_session, this))
{
    // Requested before `changed` is connected, so a draft delivered during this call is not
    // written straight back to the store.
    _getData();
    connect(_controller, &TextHolder::changed, this, &ContentView::_saveData);

    m_editor = new MarkdownTextInput([this](const QString &text) { showText(text); }, _markdownText,
                                     Qt::LeftToRight, everyAction(), _controller, this);
    connect(m_session, &PostSession::changed, m_status, &StatusLine::refresh);
    new ScrollSync(m_editor->textField(), m_preview);

    m_previewArea->setObjectName(QStringLiteral("preview_area"));
    m_preview->setStyleMode(0);
    auto *previewLayout = new QVBoxLayout(m_previewArea);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(m_preview, 0, Qt::AlignTop | Qt::AlignHCenter);
}

void ContentView::resizeEvent(QResizeEvent *)
{
    // One pixel is set aside for the divider before halving, and an odd remainder goes to the
    // preview: a width of 1000 gives 499 to the editor, 1 to the line and 500 to the preview.
    const int half = (width() - 1) / 2;
    m_editor->setGeometry(0, 0, half, height() - StatusLine::height);
    m_status->setGeometry(0, height() - StatusLine::height, half, StatusLine::height);
    m_divider->setGeometry(half, 0, 1, height());
    m_previewArea->setGeometry(half + 1, 0, width() - half - 1, height());
}

void ContentView::_getData()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        // The editor works in line feeds; a draft written with other breaks is taken in that form.
        if (const auto draft = store.value(draftKey))
            showWholeText(
                [this, &draft] { _controller->setText(LineBreaks::toLineFeeds(*draft)); });
        // Runs after any draft is in place, and also without one, since the session is restored
        // against the text the holder then has.
        m_session->restore(store, _controller->text());
    });
}

void ContentView::_saveData()
{
    // The text is read when the store is handed over, so a delayed write stores the newest text.
    SettingsStore::obtain(
        this, [this](SettingsStore &store) { store.setValue(draftKey, _controller->text()); });
}

// A restored or opened text shows its pictures at once; a typed one only once an address stands.
void ContentView::showWholeText(const std::function<void()> &setText)
{
    m_settingWholeText = true;
    setText();
    m_settingWholeText = false;
}

void ContentView::showText(const QString &text)
{
    if (!m_settingWholeText)
        m_preview->noteTypedChange();
    _markdownText = text;
    m_preview->setData(_markdownText);
    m_status->showText(_markdownText);
}

void ContentView::openPost(const QString &folder, const QString &fileName,
                           const PostFile::Post &post)
{
    // Recorded before the text is set, so whatever reacts to that change already finds this post
    // in the session.
    m_session->remember(folder, fileName, post.stamp, post.text);
    showWholeText([this, &post] {
        _controller->setValue({post.text, TextSelection::collapsed(0), TextRange{}});
    });
    m_preview->scrollToTop();
}
