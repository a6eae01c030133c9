#include "kest_view.h"

#include "desktop/markdown_widget.h"
#include "desktop/post_file.h"
#include "platform/app_bar.h"
#include "platform/report_unhandled.h"
#include "platform/settings_store.h"
#include "platform/theme.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <stdexcept>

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
        item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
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
};

// What a piece of background work came to: its result, or the description of its failure.
template <typename Result> struct Outcome {
    std::optional<Result> result;
    QString failure;
};

// Runs `work` off the UI thread and hands its result to `done` on it; nothing arrives once
// `owner` is gone. A failure is reported and `done` is not called.
template <typename Result>
void runInBackground(QObject *owner, std::function<Result()> work,
                     std::function<void(const Result &)> done)
{
    auto *watcher = new QFutureWatcher<Outcome<Result>>(owner);
    QObject::connect(watcher, &QFutureWatcher<Outcome<Result>>::finished, owner, [watcher, done] {
        watcher->deleteLater();
        const Outcome<Result> outcome = watcher->result();
        if (outcome.result)
            done(*outcome.result);
        else
            reportUnhandled(outcome.failure);
    });
    watcher->setFuture(QtConcurrent::run([work = std::move(work)]() -> Outcome<Result> {
        try {
            return {work(), {}};
        } catch (const std::exception &failure) {
            return {std::nullopt, QString::fromUtf8(failure.what())};
        }
    }));
}

} // namespace

KestView::KestView(QWidget *parent)
    : QWidget(parent), m_list(new QListWidget(this)), m_preview(new MarkdownWidget(this))
{
    m_list->setFixedWidth(listWidth);
    m_list->setFrameShape(QFrame::NoFrame);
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
        runInBackground<QStringList>(
            this, [folder = *folder] { return PostFile::listNames(folder); },
            [this](const QStringList &names) { showNames(names); });
    });
}

void KestView::showNames(const QStringList &names)
{
    _fileNames = names;
    m_list->clear();
    m_list->addItems(_fileNames);
    emit listShown();
}

void KestView::readFile(int index)
{
    const int request = ++m_latestRead;
    SettingsStore::obtain(this, [this, index, request](SettingsStore &store) {
        const auto folder = store.value(pathKey);
        if (!folder || index < 0 || index >= _fileNames.size())
            return;
        const QString path = *folder + QLatin1Char('/') + _fileNames.at(index);
        runInBackground<QString>(
            this, [path] { return PostFile::read(path); },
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
