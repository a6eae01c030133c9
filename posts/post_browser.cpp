#include "posts/post_browser.h"

#include "base/background_task.h"
#include "base/settings_store.h"
#include "posts/post_file.h"
#include "preview/preview_pane.h"
#include "ui/app_bar.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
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
        paintState(painter, option);
        QStyleOptionViewItem item = option;
        item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
        item.rect.adjust(separatorIndent, 0, 0, 0);
        QStyledItemDelegate::paint(painter, item, index);
        if (index.row() + 1 == index.model()->rowCount())
            return;
        painter->save();
        painter->setPen(QPen(QColor::fromRgba(Theme::hairlineRgb), 0));
        const int y = option.rect.bottom();
        painter->drawLine(option.rect.left() + separatorIndent, y, option.rect.right(), y);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), itemHeight};
    }

private:
    // The shown post is tinted in the primary colour, with a bar at its leading edge; the item
    // under the pointer is faintly shaded.
    static void paintState(QPainter *painter, const QStyleOptionViewItem &option)
    {
        const QColor primary = QColor::fromRgba(Theme::primaryRgb);
        if (option.state & QStyle::State_Selected) {
            QColor tint = primary;
            tint.setAlpha(28);
            painter->fillRect(option.rect, tint);
            painter->fillRect(QRect(option.rect.topLeft(), QSize(3, option.rect.height())),
                              primary);
        } else if (option.state & QStyle::State_MouseOver) {
            painter->fillRect(option.rect, QColor(0, 0, 0, 12));
        }
    }
};

// The post's text, or for a post too large to show, a note that says so.
QString previewText(const QString &folder, const PostFile::Entry &post)
{
    try {
        return PostFile::read(folder, post).text;
    } catch (const PostFile::TooLarge &large) {
        return QStringLiteral("> 文章过大（%1 MB），无法预览").arg(large.bytes >> 20);
    }
}

} // namespace

PostBrowser::PostBrowser(QWidget *parent)
    : QWidget(parent), m_list(new QListWidget(this)), m_preview(new PreviewPane(this)),
      m_edit(new QAction(Icons::icon(Icons::Glyph::edit, Qt::white), QStringLiteral("编辑"), this))
{
    m_list->setFixedWidth(listWidth);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new SeparatedItemDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMouseTracking(true);
    m_list->setCursor(Qt::PointingHandCursor);
    m_list->installEventFilter(this);
    // The arrow keys show the next post as a tap would.
    connect(m_list, &QListWidget::currentRowChanged, this, &PostBrowser::readFile);
    connect(m_list, &QListWidget::clicked, this, [this](const QModelIndex &index) {
        if (index.row() != m_requestedIndex)
            readFile(index.row());
    });
    connect(m_list, &QListWidget::doubleClicked, this,
            [this](const QModelIndex &index) { requestOpen(index.row()); });
    setFocusProxy(m_list);

    m_preview->setLook(PreviewLook::light);

    m_edit->setObjectName(QStringLiteral("edit_post_action"));
    m_edit->setToolTip(QStringLiteral("编辑这篇文章 (Enter)"));
    m_edit->setEnabled(false);
    connect(m_edit, &QAction::triggered, this, [this] { requestOpen(m_shownIndex); });
    auto *bar = new AppBar(QStringLiteral("我的博客"), this);
    bar->addTrailingAction(m_edit)->setObjectName(QStringLiteral("edit_post_button"));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_list);
    row->addWidget(m_preview, 1, Qt::AlignTop | Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addLayout(row, 1);

    loadData();
}

bool PostBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_list->currentRow() >= 0) {
            requestOpen(m_list->currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PostBrowser::requestOpen(int index)
{
    if (index >= 0 && index < m_posts.size())
        emit openRequested(m_posts.at(index));
}

void PostBrowser::loadData()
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

void PostBrowser::showNames(const QList<PostFile::Entry> &posts)
{
    m_posts = posts;
    m_fileNames.clear();
    for (const PostFile::Entry &post : posts)
        m_fileNames << post.name;
    m_list->clear();
    m_list->addItems(m_fileNames);
    emit listShown();
}

void PostBrowser::readFile(int index)
{
    const int request = ++m_latestRead;
    m_requestedIndex = index;
    SettingsStore::obtain(this, [this, index, request](SettingsStore &store) {
        const auto folder = store.value(pathKey);
        if (!folder || index < 0 || index >= m_posts.size())
            return;
        BackgroundTask::runOrReport<QString>(
            this,
            [folder = *folder, post = m_posts.at(index)] { return previewText(folder, post); },
            [this, request, index](const QString &text) {
                if (request == m_latestRead)
                    showPost(index, text);
            });
    });
}

void PostBrowser::showPost(int index, const QString &text)
{
    m_content = text;
    m_shownIndex = index;
    m_edit->setEnabled(true);
    m_preview->setData(m_content);
    emit postShown();
}
