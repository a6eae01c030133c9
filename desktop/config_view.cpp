#include "config_view.h"

#include "platform/app_bar.h"
#include "platform/icons.h"
#include "platform/line_field.h"
#include "platform/page_stack.h"
#include "platform/report_unhandled.h"
#include "platform/settings_store.h"
#include "platform/theme.h"
#include "platform/toast.h"

#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString pathKey = QStringLiteral("kest_path");
}

ConfigView::ConfigView(QWidget *parent)
    : QWidget(parent), _pathController(new TextHolder(this)),
      m_field(new LineField(_pathController, this)),
      m_save(new QPushButton(QStringLiteral("保存"), this))
{
    m_field->setObjectName(QStringLiteral("path_field"));
    m_field->setLabel(QStringLiteral("博客文档地址"));
    m_field->setHint(QStringLiteral("请输入文档地址"));
    m_field->setLeadingIcon(Icons::icon(Icons::Glyph::folderOpen));
    m_field->setUnderlined(true);

    m_save->setObjectName(QStringLiteral("save_path_button"));
    m_save->setFlat(true);
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; padding: 8px 16px; border: none; }"
                       "QPushButton:hover { background: rgba(103, 58, 183, 20); }")
            .arg(QColor::fromRgba(Theme::primaryRgb).name()));
    connect(m_save, &QPushButton::clicked, this, &ConfigView::savePath);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(8, 8, 8, 8);
    content->addWidget(m_field);
    content->addWidget(m_save, 0, Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(QStringLiteral("应用设置"), this));
    layout->addLayout(content);
    layout->addStretch(1);

    loadPath();
}

void ConfigView::loadPath()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        if (const auto path = store.value(pathKey))
            _pathController->setText(*path);
    });
}

// A relative folder would be found from wherever the app happened to be started, and the posts
// with it; such a path is refused and the page stays open. An empty field stores "": no folder.
// The path is checked and stored exactly as typed, spaces and all, since that is how it is used.
void ConfigView::savePath()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        const QString path = _pathController->text();
        if (!path.isEmpty() && !QDir::isAbsolutePath(path)) {
            Toast::show(this, QStringLiteral("请填写完整路径"));
            return;
        }
        store.setValue(pathKey, path);
        if (PageStack *stack = PageStack::of(this))
            stack->pop();
    });
}
