#include "posts/post_browser.h"

#include "base/background_task.h"
#include "base/report_unhandled.h"
#include "base/settings_store.h"
#include "posts/post_file.h"
#include "preview/preview_pane.h"
#include "ui/app_bar.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QAction>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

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
        const QColor primary = QColor::fromRgba(Theme::colours().accent);
        if (option.state & QStyle::State_Selected) {
            QColor tint = primary;
            tint.setAlpha(28);
            painter->fillRect(option.rect, tint);
            painter->fillRect(QRect(option.rect.topLeft(), QSize(3, option.rect.height())),
                              primary);
        } else if (option.state & QStyle::State_MouseOver) {
            QColor shade = QColor::fromRgba(Theme::colours().bodyText);
            shade.setAlpha(12);
            painter->fillRect(option.rect, shade);
        }
    }
};

// `text` as Markdown that shows it as it is: a name like "_draft_.md" is not emphasis.
QString literalMarkdown(const QString &text)
{
    const QString special = QStringLiteral("\\`*_[]<>!~&|");
    QString literal;
    literal.reserve(text.size());
    for (const QChar c : text) {
        if (special.contains(c))
            literal += QLatin1Char('\\');
        literal += c;
    }
    return literal;
}

// Shown in the preview for a post that cannot be read, so that no other post's text stands beside
// its row.
QString noticeFor(const PostFile::Entry &post, const QString &failure)
{
    return QStringLiteral("> ") +
           literalMarkdown(QStringLiteral("无法读取「%1」：%2").arg(post.name, failure));
}

} // namespace

PostBrowser::PostBrowser(QWidget *parent)
    : QWidget(parent), m_list(new QListWidget(this)), m_preview(new PreviewPane(this)),
      m_edit(new QAction(Icons::icon(Icons::Glyph::edit, Qt::white), QStringLiteral("编辑"), this)),
      m_folderWatcher(new QFileSystemWatcher(this))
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
        if (m_requested != m_posts.value(index.row()))
            readFile(index.row());
    });
    connect(m_list, &QListWidget::doubleClicked, this,
            [this](const QModelIndex &index) { requestOpen(index.row()); });
    setFocusProxy(m_list);
    connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, this, &PostBrowser::listFolder);

    m_preview->setLook(previewLookForTheme());

    m_edit->setObjectName(QStringLiteral("edit_post_action"));
    m_edit->setToolTip(QStringLiteral("编辑这篇文章 (Enter)"));
    m_edit->setEnabled(false);
    connect(m_edit, &QAction::triggered, this, [this] {
        if (m_shown)
            emit openRequested(*m_shown);
    });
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
        // Watched from before the first listing, so that no change slips in between.
        m_folderWatcher->addPath(*folder);
        listFolder(*folder);
    });
}

// One listing at a time; changes that come while it runs are taken up by one more after it.
void PostBrowser::listFolder(const QString &folder)
{
    if (m_listing) {
        m_listAgain = true;
        return;
    }
    m_listing = true;
    BackgroundTask::run<QList<PostFile::Entry>>(
        this, [folder] { return PostFile::listPosts(folder); },
        [this, folder](const BackgroundTask::Outcome<QList<PostFile::Entry>> &outcome) {
            m_listing = false;
            if (outcome.result)
                showNames(*outcome.result);
            else
                reportUnhandled(outcome.failure);
            if (std::exchange(m_listAgain, false))
                listFolder(folder);
        });
}

void PostBrowser::showNames(const QList<PostFile::Entry> &posts)
{
    if (posts != m_posts)
        showList(posts);
    emit listShown();
    // The shown post was removed or renamed: the preview says so rather than show it still.
    if (m_shown && m_requested == m_shown && !m_posts.contains(*m_shown))
        readPost(*m_shown);
}

// Listing again is not the user choosing a post: the selected one stays selected, and unread.
void PostBrowser::showList(const QList<PostFile::Entry> &posts)
{
    const int row = m_list->currentRow();
    const std::optional<PostFile::Entry> selected =
        row >= 0 ? std::optional(m_posts.at(row)) : std::nullopt;
    m_posts = posts;
    m_fileNames.clear();
    for (const PostFile::Entry &post : posts)
        m_fileNames << post.name;
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    m_list->addItems(m_fileNames);
    m_list->setCurrentRow(selected ? int(m_posts.indexOf(*selected)) : -1);
}

void PostBrowser::readFile(int index)
{
    if (index >= 0 && index < m_posts.size())
        readPost(m_posts.at(index));
}

void PostBrowser::readPost(const PostFile::Entry &post)
{
    const int request = ++m_latestRead;
    m_requested = post;
    SettingsStore::obtain(this, [this, post, request](SettingsStore &store) {
        const auto folder = store.value(pathKey);
        if (!folder)
            return;
        BackgroundTask::run<QString>(
            this, [folder = *folder, post] { return PostFile::read(folder, post).text; },
            [this, post, request](const BackgroundTask::Outcome<QString> &outcome) {
                if (request != m_latestRead)
                    return;
                if (outcome.result)
                    showPost(post, *outcome.result, true);
                else
                    showPost(post, noticeFor(post, outcome.failure), false);
            });
    });
}

void PostBrowser::showPost(const PostFile::Entry &post, const QString &content, bool readable)
{
    m_content = content;
    m_shown = post;
    m_edit->setEnabled(readable);
    m_preview->setData(m_content);
    emit postShown();
}
