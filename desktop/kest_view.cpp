/*
 * Shows the files of the blog folder in a list beside a preview of the one clicked. The
 * constructor builds the widgets and starts the listing. Both listing and reading first get the
 * folder from the settings store, then do the disk work in a background task whose result comes
 * back to this widget. The row number links the two halves: a click passes it to readFile, which
 * looks it up in the entries showNames kept.
 */
#include "kest_view.h"

#include "desktop/markdown_widget.h"
#include "desktop/post_file.h"
#include "platform/app_bar.h"
#include "platform/background_task.h"
#include "platform/settings_store.h"
#include "platform/theme.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int listWidth = 200;
constexpr int itemHeight = 48;
constexpr int separatorIndent = 16;
const QString pathKey = QStringLiteral("kest_path");

// Draws a hairline under every item but the last, from the indent to the trailing edge.
class SeparatedItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem item = option;
        // The base class paints a copy of the option without selection and focus, so a clicked row
        // looks like its neighbours. Just the copy is indented; the hairline below is measured
        // from the untouched rectangle.
        item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        item.rect.adjust(separatorIndent, 0, 0, 0);
        QStyledItemDelegate::paint(painter, item, index);
        // Rows count from 0: of three items, row 2 gives 2 + 1 == 3 and gets no line.
        if (index.row() + 1 == index.model()->rowCount())
            return;
        painter->save();
        // Width 0 makes the pen cosmetic: one device pixel wide whatever the painter's scale.
        painter->setPen(QPen(QColor::fromRgba(Theme::hairlineRgb), 0));
        const int y = option.rect.bottom();
        painter->drawLine(option.rect.left() + separatorIndent, y, option.rect.right(), y);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), itemHeight};
    }
};

} // namespace

KestView::KestView(QWidget *parent)
    : QWidget(parent), m_list(new QListWidget(this)), m_preview(new MarkdownWidget(this))
{
    m_list->setFixedWidth(listWidth);
    m_list->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one item and reuse the result, which holds for the heights because the
    // delegate gives every row the same one.
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new SeparatedItemDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setCursor(Qt::PointingHandCursor);
    connect(m_list, &QListWidget::clicked, this,
            [this](const QModelIndex &index) { readFile(index.row()); });

    m_preview->setStyleMode(0);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_list);
    row->addWidget(m_preview, 1, Qt::AlignTop | Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(QStringLiteral("我的博客"), this));
    layout->addLayout(row, 1);

    loadData();
}

void KestView::loadData()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        const auto folder = store.value(pathKey);
        if (!folder)
            return;
        BackgroundTask::runOrReport<QList<PostFile::Entry>>(
            this, [folder = *folder] { return PostFile::listPosts(folder); },
            [this](const QList<PostFile::Entry> &posts) { showNames(posts); });
    });
}

void KestView::showNames(const QList<PostFile::Entry> &posts)
{
    // Entries and shown names are replaced together and in the same order, so a row of the list is
    // also an index into m_posts.
    m_posts = posts;
    _fileNames.clear();
    for (const PostFile::Entry &post : posts)
        _fileNames << post.name;
    m_list->clear();
    m_list->addItems(_fileNames);
    emit listShown();
}

void KestView::readFile(int index)
{
    // Two quick clicks take numbers 1 and 2. If the first read ends last, 1 no longer equals
    // m_latestRead and its text is dropped.
    const int request = ++m_latestRead;
    SettingsStore::obtain(this, [this, index, request](SettingsStore &store) {
        const auto folder = store.value(pathKey);
        if (!folder || index < 0 || index >= m_posts.size())
            return;
        BackgroundTask::runOrReport<QString>(
            this,
            [folder = *folder, post = m_posts.at(index)] { return PostFile::read(folder, post); },
            [this, request](const QString &text) {
                if (request == m_latestRead)
                    showPost(text);
            });
    });
}

void KestView::showPost(const QString &text)
{
    _content = text;
    m_preview->setData(_content);
    emit postShown();
}
