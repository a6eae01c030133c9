/*
 * Keeps a list of the blog folder's posts in step with the folder and shows the chosen one beside
 * it. Listing, reading and moving to the trash run as background tasks whose outcomes come back to
 * the browser. A listing goes through showNames to showList, which sorts it and rebuilds the rows;
 * the indexer then supplies their second lines. m_listed holds the listing as it came, m_posts the
 * same posts row by row, so m_posts and the list widget must change together. A chosen row goes
 * through readPost to showPost, and a running number drops reads that were overtaken.
 */
#include "posts/post_browser.h"

#include "base/background_task.h"
#include "base/report_unhandled.h"
#include "base/settings_store.h"
#include "posts/post_file.h"
#include "posts/post_indexer.h"
#include "posts/post_row_delegate.h"
#include "preview/preview_pane.h"
#include "ui/alert_dialog.h"
#include "ui/app_bar.h"
#include "ui/icons.h"
#include "ui/toast.h"

#include <QAction>
#include <QComboBox>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr int defaultColumnWidth = 200;
// Both the list's minimum width and the least stored width that takeSettings accepts.
constexpr int narrowestColumn = 120;
const QString pathKey = QStringLiteral("kest_path");
const QString orderKey = QStringLiteral("kest_browser_order");
const QString columnWidthKey = QStringLiteral("kest_browser_width");
// How each order is stored, by its place in the chooser.
const QStringList orderNames{QStringLiteral("name"), QStringLiteral("date"),
                             QStringLiteral("modified")};

// `text` as Markdown that shows it as it is: a name like "_draft_.md" is not emphasis.
QString literalMarkdown(const QString &text)
{
    // The backslash is in the set too, so one in a name is escaped like the rest and cannot
    // swallow the character after it.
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
    // Both places are filled by one arg() call, so a "%2" inside a file name is not taken for the
    // second place. The escaping comes after it and covers the failure text as well.
    return QStringLiteral("> ") +
           literalMarkdown(QStringLiteral("无法读取「%1」：%2").arg(post.name, failure));
}

} // namespace

// Everything is built and connected before loadData at the end, so the settings find the widgets
// and slots ready however soon the store answers.
PostBrowser::PostBrowser(QWidget *parent)
    : QWidget(parent), m_columnWidth(defaultColumnWidth), m_list(new QListWidget(this)),
      m_preview(new PreviewPane(this)), m_search(new QLineEdit(this)), m_order(new QComboBox(this)),
      m_splitter(new QSplitter(Qt::Horizontal, this)),
      m_edit(new QAction(Icons::icon(Icons::Glyph::edit, Qt::white), QStringLiteral("编辑"), this)),
      m_new(new QAction(Icons::icon(Icons::Glyph::add, Qt::white), QStringLiteral("新建"), this)),
      m_delete(new QAction(Icons::icon(Icons::Glyph::deleteOutline, Qt::white),
                           QStringLiteral("删除"), this)),
      m_folderWatcher(new QFileSystemWatcher(this)), m_indexer(new PostIndexer(this))
{
    m_list->setMinimumWidth(narrowestColumn);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new PostRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMouseTracking(true);
    m_list->setCursor(Qt::PointingHandCursor);
    // Hands the list's key presses to eventFilter, which opens a post on Enter.
    m_list->installEventFilter(this);
    // The arrow keys show the next post as a tap would.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means that no post is current: deleting is switched off, and readFile ignores the
        // row.
        m_delete->setEnabled(row >= 0);
        readFile(row);
    });
    connect(m_list, &QListWidget::clicked, this, [this](const QModelIndex &index) {
        // A tap on another row has already been read through currentRowChanged and stops here. A
        // tap on the current row gives no such signal, so it is read here if that post was not the
        // last one asked for.
        if (m_requested != m_posts.value(index.row()))
            readFile(index.row());
    });
    connect(m_list, &QListWidget::doubleClicked, this,
            [this](const QModelIndex &index) { requestOpen(index.row()); });
    setFocusProxy(m_list);
    connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, this, &PostBrowser::listFolder);
    connect(m_indexer, &PostIndexer::indexed, this, &PostBrowser::showSummaries);
    connect(m_indexer, &PostIndexer::finished, this, [this] {
        // Order by name needs no summaries. The other orders rest on them, so the rows are sorted
        // again once the index is complete rather than jump about with each batch.
        if (m_orderChosen != Order::name)
            showList();
        emit indexed();
    });

    m_preview->setLook(previewLookForTheme());
    setUpActions();
    auto *bar = new AppBar(QStringLiteral("我的博客"), this);
    bar->addTrailingAction(m_new)->setObjectName(QStringLiteral("new_post_button"));
    bar->addTrailingAction(m_delete)->setObjectName(QStringLiteral("delete_post_button"));
    bar->addTrailingAction(m_edit)->setObjectName(QStringLiteral("edit_post_button"));

    // The preview stands at the top centre of the area beside the list.
    auto *previewArea = new QWidget(m_splitter);
    auto *previewBox = new QVBoxLayout(previewArea);
    previewBox->setContentsMargins(0, 0, 0, 0);
    previewBox->addWidget(m_preview, 1, Qt::AlignTop | Qt::AlignHCenter);
    m_splitter->addWidget(m_list);
    m_splitter->addWidget(previewArea);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Dragging the handle cannot fold the list away, so its minimum width holds.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(3);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        m_columnWidth = m_splitter->sizes().constFirst();
        // The width is taken from the member when the store answers, so a late write still saves
        // the newest one.
        SettingsStore::obtain(this, [this](SettingsStore &store) {
            store.setValue(columnWidthKey, QString::number(m_columnWidth));
        });
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(searchRow());
    layout->addWidget(m_splitter, 1);

    loadData();
}

void PostBrowser::setUpActions()
{
    m_edit->setObjectName(QStringLiteral("edit_post_action"));
    m_edit->setToolTip(QStringLiteral("编辑这篇文章 (Enter)"));
    m_edit->setEnabled(false);
    connect(m_edit, &QAction::triggered, this, [this] {
        // Editing goes by the post in the preview, not by the selected row; the two differ while a
        // newly chosen post is still being read.
        if (m_shown)
            emit openRequested(*m_shown);
    });
    // The app's own keys rest while a page covers the editor; these act on the browser.
    const auto addKey = [this](QAction *action, QKeySequence::StandardKey key) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // An action answers its key only through a widget that holds it, and the search action
        // stands in no bar. The context set above limits the keys to times when the focus is in
        // the browser.
        addAction(action);
    };
    m_new->setObjectName(QStringLiteral("new_post_action"));
    addKey(m_new, QKeySequence::New);
    // Reads the shortcut back, so it has to follow addKey.
    m_new->setToolTip(
        QStringLiteral("新文章 (%1)").arg(m_new->shortcut().toString(QKeySequence::NativeText)));
    connect(m_new, &QAction::triggered, this, &PostBrowser::newPostRequested);
    m_delete->setObjectName(QStringLiteral("delete_post_action"));
    m_delete->setToolTip(QStringLiteral("把选中的文章移到回收站"));
    m_delete->setEnabled(false);
    connect(m_delete, &QAction::triggered, this, &PostBrowser::askToDelete);
    auto *find = new QAction(QStringLiteral("搜索文章"), this);
    find->setObjectName(QStringLiteral("search_posts_action"));
    addKey(find, QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
}

QWidget *PostBrowser::searchRow()
{
    m_search->setObjectName(QStringLiteral("search_field"));
    m_search->setPlaceholderText(QStringLiteral("搜索文章"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(Icons::icon(Icons::Glyph::search), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &PostBrowser::filter);
    m_order->setObjectName(QStringLiteral("order_chooser"));
    // The places of these items are the values of Order and the indexes of orderNames; all three
    // must change together.
    m_order->addItems(
        {QStringLiteral("按名称"), QStringLiteral("按日期"), QStringLiteral("按修改时间")});
    m_order->setToolTip(QStringLiteral("文章的顺序"));
    // Connected only after the items are in: the first item added makes itself current, and
    // chooseOrder would then save "name" over the stored order before it is read.
    connect(m_order, &QComboBox::currentIndexChanged, this, &PostBrowser::chooseOrder);

    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(m_search, 1);
    layout->addWidget(m_order);
    return row;
}

// Enter on a current row is consumed here, so the list does not handle it as well; other events
// take their usual way. The main Enter key and the one on the number pad have different codes,
// hence the two comparisons.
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

void PostBrowser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Before the first showing the splitter does not have its final width, so the edge is placed
    // again here.
    placeColumnEdge();
}

// The list keeps its width when the window grows; the preview takes the rest.
void PostBrowser::placeColumnEdge()
{
    const int total = m_splitter->width() - m_splitter->handleWidth();
    // With a splitter 503 wide, a handle of 3 and a column of 200, the preview gets 300. In a
    // window narrower than the column it gets 0, not a negative size.
    m_splitter->setSizes({m_columnWidth, std::max(0, total - m_columnWidth)});
}

void PostBrowser::requestOpen(int index)
{
    // Guards m_posts.at() against the row -1 of an invalid index.
    if (index >= 0 && index < m_posts.size())
        emit openRequested(m_posts.at(index));
}

void PostBrowser::loadData()
{
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        takeSettings(store);
        const auto folder = store.value(pathKey);
        // Without a stored folder nothing is watched or listed, and the browser stays empty.
        if (!folder)
            return;
        m_folder = *folder;
        // Watched from before the first listing, so that no change slips in between.
        m_folderWatcher->addPath(*folder);
        listFolder(*folder);
    });
}

void PostBrowser::takeSettings(SettingsStore &store)
{
    // An absent or unreadable width becomes 0, which is below the minimum, so the default stays.
    const int width = store.value(columnWidthKey).value_or(QString()).toInt();
    if (width >= narrowestColumn) {
        m_columnWidth = width;
        placeColumnEdge();
    }
    const qsizetype order = orderNames.indexOf(store.value(orderKey).value_or(QString()));
    // An unknown name gives -1 and "name" gives 0, which the chooser already shows. Any other
    // place set here runs chooseOrder through the chooser's signal, before the first listing has
    // started.
    if (order > 0)
        m_order->setCurrentIndex(int(order));
}

// One listing at a time; changes that come while it runs are taken up by one more after it.
void PostBrowser::listFolder(const QString &folder)
{
    if (m_listing) {
        // A flag, not a count: three changes during one listing bring one more listing, which sees
        // them all.
        m_listAgain = true;
        return;
    }
    m_listing = true;
    BackgroundTask::run<QList<PostFile::Entry>>(
        this, [folder] { return PostFile::listPosts(folder); },
        [this, folder](const BackgroundTask::Outcome<QList<PostFile::Entry>> &outcome) {
            // Cleared on failure too, or no later change would be listed. After a failure the old
            // rows stay.
            m_listing = false;
            if (outcome.result)
                showNames(*outcome.result);
            else
                reportUnhandled(outcome.failure);
            if (std::exchange(m_listAgain, false))
                listFolder(folder);
        });
}

// The index is updated even when the listing equals the last one, because equal names say nothing
// of the contents. Reading a vanished post again is meant to fail: the failure puts the notice in
// the preview. This is left out while another post has been asked for and is about to replace it.
void PostBrowser::showNames(const QList<PostFile::Entry> &posts)
{
    // An equal listing leaves the rows, the selection and the scroll position alone.
    if (posts != m_listed) {
        m_listed = posts;
        showList();
    }
    emit listShown();
    // A post rewritten under the same name is read again too.
    m_indexer->update(m_folder, posts);
    // The shown post was removed or renamed: the preview says so rather than show it still.
    if (m_shown && m_requested == m_shown && !m_posts.contains(*m_shown))
        readPost(*m_shown);
}

QList<PostFile::Entry> PostBrowser::inOrder(QList<PostFile::Entry> posts) const
{
    // The listing already comes sorted by name, greatest first.
    if (m_orderChosen == Order::name)
        return posts;
    // Posts not indexed yet go last, in the order of their names.
    const PostIndex &index = m_indexer->index();
    const auto key = [&index, this](const PostFile::Entry &post) -> qint64 {
        const PostSummary *summary = index.find(post);
        // The lowest key puts the post last, since greater keys go first. A null QDate has this
        // same lowest day number, so posts without a date end up there too.
        if (!summary)
            return std::numeric_limits<qint64>::min();
        return m_orderChosen == Order::date ? summary->date.toJulianDay()
                                            : summary->stamp.modifiedNs;
    };
    // Stable, so posts with equal keys keep the order of their names from the listing.
    std::stable_sort(
        posts.begin(), posts.end(),
        [&key](const PostFile::Entry &a, const PostFile::Entry &b) { return key(a) > key(b); });
    return posts;
}

// Listing again is not the user choosing a post: the selected one stays selected, and unread.
void PostBrowser::showList()
{
    const int row = m_list->currentRow();
    // Remembered as a post, not as a row number, and before m_posts is replaced: sorting may move
    // it, from row 2 to row 5 for instance.
    const std::optional<PostFile::Entry> selected =
        row >= 0 ? std::optional(m_posts.at(row)) : std::nullopt;
    m_posts = inOrder(m_listed);
    m_fileNames.clear();
    m_rowOf.clear();
    for (const PostFile::Entry &post : std::as_const(m_posts)) {
        // The size before the name is added is the row's number. The raw name is the key because
        // two names that are not valid UTF-8 may look alike once decoded.
        m_rowOf.insert(post.rawName, int(m_fileNames.size()));
        m_fileNames << post.name;
    }
    // Clearing the list and selecting again would report row changes, and each would start a read.
    // As the slot stays silent, the delete action is set by hand below.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    m_list->addItems(m_fileNames);
    for (int row = 0; row < m_posts.size(); ++row)
        showRow(row);
    // A post that is gone gives -1, which leaves no row selected.
    m_list->setCurrentRow(selected ? int(m_posts.indexOf(*selected)) : -1);
    m_delete->setEnabled(m_list->currentRow() >= 0);
}

void PostBrowser::showSummaries(const QList<PostFile::Entry> &posts)
{
    for (const PostFile::Entry &post : posts) {
        // The indexer may report a post that has since left the list; it has no row and is passed
        // over.
        if (const int row = m_rowOf.value(post.rawName, -1); row >= 0)
            showRow(row);
    }
}

// The row's second line: the post's summary, or where the search found it; a row the search does
// not find is hidden.
void PostBrowser::showRow(int row)
{
    const PostFile::Entry &post = m_posts.at(row);
    const PostSummary *summary = m_indexer->index().find(post);
    if (!summary && m_foldedQuery.isEmpty())
        return;
    QString line = summary ? summary->line() : QString();
    bool found = true;
    if (!m_foldedQuery.isEmpty()) {
        const std::optional<QString> match = m_indexer->index().match(post, m_foldedQuery);
        found = match.has_value();
        // The search has three answers: nothing hides the row, an empty text keeps the summary
        // line, and any other text takes its place.
        if (found && !match->isEmpty())
            line = *match;
    }
    // True only when the row's state is wrong: hidden though found, or visible though not found.
    if (m_list->isRowHidden(row) == found)
        m_list->setRowHidden(row, !found);
    QListWidgetItem *item = m_list->item(row);
    if (item->data(PostRowDelegate::lineRole).toString() != line) {
        item->setData(PostRowDelegate::lineRole, line);
        item->setToolTip(line);
    }
}

void PostBrowser::filter()
{
    const QString previous =
        std::exchange(m_foldedQuery, PostSummary::fold(m_search->text().trimmed()));
    // A query that holds the last one finds only among the rows that one found.
    const bool narrowing = !previous.isEmpty() && m_foldedQuery.contains(previous);
    for (int row = 0; row < m_posts.size(); ++row) {
        if (!narrowing || !m_list->isRowHidden(row))
            showRow(row);
    }
}

void PostBrowser::chooseOrder(int order)
{
    m_orderChosen = Order(order);
    SettingsStore::obtain(this, [this](SettingsStore &store) {
        store.setValue(orderKey, orderNames.at(int(m_orderChosen)));
    });
    // Sorts the last listing again without reading the folder; the selected post stays selected.
    showList();
}

void PostBrowser::readFile(int index)
{
    if (index >= 0 && index < m_posts.size())
        readPost(m_posts.at(index));
}

void PostBrowser::readPost(const PostFile::Entry &post)
{
    // If post A is asked for as 1 and B as 2, and A's text arrives last, 1 no longer equals 2 and
    // A is dropped.
    const int request = ++m_latestRead;
    // Set when the read is asked for, while m_shown follows in showPost; until then the preview
    // still holds the earlier post.
    m_requested = post;
    SettingsStore::obtain(this, [this, post, request](SettingsStore &store) {
        const auto folder = store.value(pathKey);
        if (!folder)
            return;
        // The task works on its own copies of the folder and the post, since m_posts may be
        // rebuilt while it runs.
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

// A notice takes the same way as a post's text: it becomes content() and is announced by
// postShown, but it cannot be opened for editing.
void PostBrowser::showPost(const PostFile::Entry &post, const QString &content, bool readable)
{
    m_content = content;
    m_shown = post;
    m_edit->setEnabled(readable);
    m_preview->setData(m_content);
    emit postShown();
}

void PostBrowser::askToDelete()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // A copy, because the list may be sorted or listed anew while the dialog is open, and the row
    // would then lead to another post.
    const PostFile::Entry post = m_posts.at(row);
    auto *dialog = new AlertDialog(QStringLiteral("确定删除「%1」？").arg(post.name), this);
    dialog->setObjectName(QStringLiteral("delete_post_dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addAction(QStringLiteral("取消"));
    dialog->addAction(QStringLiteral("删除"));
    connect(dialog, &AlertDialog::actionChosen, this, [this, post](int action) {
        // Actions are told apart by the order they were added in: 0 cancels and 1 deletes.
        if (action == 1)
            deletePost(post);
    });
    dialog->open();
}

// Into the desktop's trash, never gone for good; where there is no trash the file stays.
void PostBrowser::deletePost(const PostFile::Entry &post)
{
    BackgroundTask::run<bool>(
        this,
        [folder = m_folder, post] {
            PostFile::moveToTrash(folder, post);
            // moveToTrash returns nothing and throws when it fails, so reaching this line is the
            // success. The row is not removed here: the folder watcher notices the change and a
            // new listing drops it.
            return true;
        },
        [this, post, folder = m_folder](const BackgroundTask::Outcome<bool> &outcome) {
            // The folder is the one the move was started with, so the signal names the file's own
            // place.
            if (outcome.result)
                emit postDeleted(folder, post.name);
            else
                Toast::show(this,
                            QStringLiteral("%1，「%2」未删除").arg(outcome.failure, post.name));
        });
}
