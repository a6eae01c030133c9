#include "app/settings_page.h"

#include "app/editor_styling_row.h"
#include "app/look_setting_row.h"
#include "app/spell_settings_row.h"
#include "editor/speller.h"

#include "base/report_unhandled.h"
#include "base/settings_store.h"
#include "posts/new_post_template.h"
#include "ui/app_bar.h"
#include "ui/icons.h"
#include "ui/line_field.h"
#include "ui/look_watcher.h"
#include "ui/page_stack.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/toast.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString pathKey = QStringLiteral("kest_path");
}

SettingsPage::SettingsPage(QWidget *parent)
    : QWidget(parent), m_pathHolder(new TextHolder(this)),
      m_field(new LineField(m_pathHolder, this)),
      m_save(new QPushButton(QStringLiteral("保存"), this)), m_templateHolder(new TextHolder(this)),
      m_templateField(new TextField(m_templateHolder, this))
{
    m_field->setObjectName(QStringLiteral("path_field"));
    m_field->setLabel(QStringLiteral("博客文档地址"));
    m_field->setHint(QStringLiteral("请输入文档地址"));
    m_field->setLeadingIcon(Icons::icon(Icons::Glyph::folderOpen));
    m_field->setUnderlined(true);

    m_save->setObjectName(QStringLiteral("save_path_button"));
    m_save->setFlat(true);
    m_save->setCursor(Qt::PointingHandCursor);
    styleSaveButton();
    connect(&LookWatcher::instance(), &LookWatcher::lookApplied, this,
            &SettingsPage::styleSaveButton);
    connect(m_save, &QPushButton::clicked, this, &SettingsPage::savePath);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(8, 8, 8, 8);
    content->addWidget(m_field);
    content->addWidget(templateRow());
    content->addWidget(m_save, 0, Qt::AlignHCenter);
    content->addWidget(new EditorStylingRow(this));
    content->addWidget(new LookSettingRow(this));
    content->addWidget(new SpellSettingsRow(Speller::languages(), this));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(QStringLiteral("应用设置"), this));
    layout->addLayout(content);
    layout->addStretch(1);

    loadPath();
}

// The text a new post starts with: "{{date}}" stands for the moment it is made.
QWidget *SettingsPage::templateRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 0);
    auto *label = new QLabel(QStringLiteral("新文章模板"), row);
    label->setToolTip(QStringLiteral("{{date}} 换成新建时的日期和时间"));
    m_templateField->setObjectName(QStringLiteral("template_field"));
    m_templateField->setFixedHeight(140);
    layout->addWidget(label);
    layout->addWidget(m_templateField);
    return row;
}

// A flat button in the look's accent colour.
void SettingsPage::styleSaveButton()
{
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; padding: 8px 16px; border: none; }"
                       "QPushButton:hover { background: rgba(103, 58, 183, 20); }")
            .arg(QColor::fromRgba(Theme::colours().accent).name()));
}

void SettingsPage::loadPath()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        if (const auto path = store.value(pathKey))
            m_pathHolder->setText(*path);
        m_templateHolder->setText(
            store.value(NewPostTemplate::settingsKey).value_or(NewPostTemplate::defaultText()));
    });
}

// A relative folder would be found from wherever the app happened to be started, and the posts
// with it; such a path is refused and the page stays open. An empty field stores "": no folder.
// The path is checked and stored exactly as typed, spaces and all, since that is how it is used.
void SettingsPage::savePath()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        const QString path = m_pathHolder->text();
        if (!path.isEmpty() && !QDir::isAbsolutePath(path)) {
            Toast::show(this, QStringLiteral("请填写完整路径"));
            return;
        }
        store.setValue(pathKey, path);
        store.setValue(NewPostTemplate::settingsKey, m_templateHolder->text());
        if (PageStack *stack = PageStack::of(this))
            stack->pop();
    });
}
