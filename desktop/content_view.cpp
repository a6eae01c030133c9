#include "content_view.h"

#include "desktop/markdown_text_input.h"
#include "desktop/markdown_widget.h"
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
      m_previewArea(new QWidget(this)), m_preview(new MarkdownWidget(m_previewArea))
{
    _getData();
    connect(_controller, &TextHolder::changed, this, &ContentView::_saveData);

    m_editor = new MarkdownTextInput([this](const QString &text) { showText(text); }, _markdownText,
                                     Qt::LeftToRight, everyAction(), _controller, this);

    m_previewArea->setObjectName(QStringLiteral("preview_area"));
    m_preview->setStyleMode(0);
    auto *previewLayout = new QVBoxLayout(m_previewArea);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(m_preview, 0, Qt::AlignTop | Qt::AlignHCenter);
}

void ContentView::resizeEvent(QResizeEvent *)
{
    const int half = (width() - 1) / 2;
    m_editor->setGeometry(0, 0, half, height());
    m_divider->setGeometry(half, 0, 1, height());
    m_previewArea->setGeometry(half + 1, 0, width() - half - 1, height());
}

void ContentView::_getData()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        if (const auto draft = store.value(draftKey))
            _controller->setText(*draft);
    });
}

void ContentView::_saveData()
{
    SettingsStore::obtain(
        this, [this](SettingsStore &store) { store.setValue(draftKey, _controller->text()); });
}

void ContentView::showText(const QString &text)
{
    _markdownText = text;
    m_preview->setData(_markdownText);
}
