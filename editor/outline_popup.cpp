/*
 * Lists headings over the parent widget and reports the chosen one by its offset in the text. The
 * keyboard stays in the filter field: an event filter on it turns the arrow, Enter and Esc keys
 * into moves, a choice or a close, and passes other keys on as typing, which filters the rows
 * again. Rows that do not match are hidden, not removed, so moving and choosing have to pass over
 * them.
 */
#include "editor/outline_popup.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int offsetRole = Qt::UserRole;
constexpr int widest = 480;
constexpr int margin = 16;

QString indented(const OutlineHeading &heading)
{
    return QString(4 * (heading.level - 1), u' ') + heading.title;
}

} // namespace

OutlinePopup::OutlinePopup(QWidget *parent)
    : QFrame(parent), m_filter(new QLineEdit(this)), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("outline_popup"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_filter->setObjectName(QStringLiteral("outline_filter"));
    m_filter->setPlaceholderText(QStringLiteral("筛选标题"));
    m_list->setObjectName(QStringLiteral("outline_list"));
    m_list->setUniformItemSizes(true);
    m_list->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_filter);
    layout->addWidget(m_list);
    m_filter->installEventFilter(this);
    connect(m_filter, &QLineEdit::textChanged, this, &OutlinePopup::filter);
    connect(m_list, &QListWidget::itemClicked, this, &OutlinePopup::choose);
    hide();
}

void OutlinePopup::open(const std::vector<OutlineHeading> &headings, qsizetype caretOffset)
{
    // Clearing a filter left from the last time runs filter(), which shows all rows again; fill()
    // comes after it, so that its choice of row stands.
    m_filter->clear();
    fill(headings, caretOffset);
    placeOverParent();
    show();
    raise();
    m_filter->setFocus();
}

// The list is built again only when the headings changed since it was last shown.
void OutlinePopup::fill(const std::vector<OutlineHeading> &headings, qsizetype caretOffset)
{
    if (headings != m_headings) {
        m_headings = headings;
        m_list->setUpdatesEnabled(false);
        m_list->clear();
        for (const OutlineHeading &heading : headings)
            (new QListWidgetItem(indented(heading), m_list))->setData(offsetRole, heading.offset);
        m_list->setUpdatesEnabled(true);
    }
    // Needs the headings in order of offset. With offsets 0, 40 and 90 and the caret at 50 it
    // stops at index 2, so row 1 is marked. Before the first heading the row is -1, item() gives
    // null, and the first row is chosen unmarked.
    const auto after = std::partition_point(
        m_headings.cbegin(), m_headings.cend(),
        [caretOffset](const OutlineHeading &heading) { return heading.offset <= caretOffset; });
    if (QListWidgetItem *marked = m_list->item(m_markedRow))
        marked->setFont(m_list->font());
    m_markedRow = -1;
    const int currentRow = int(after - m_headings.cbegin()) - 1;
    QListWidgetItem *current = m_list->item(currentRow);
    if (current) {
        QFont font = current->font();
        font.setBold(true);
        current->setFont(font);
        m_markedRow = currentRow;
    }
    m_list->setCurrentItem(current ? current : m_list->item(0));
}

void OutlinePopup::placeOverParent()
{
    const QWidget *over = parentWidget();
    // A parent 400 wide gives a width of 368; one 1000 wide gives 480, starting at 260.
    const int width = std::min(widest, over->width() - 2 * margin);
    setGeometry((over->width() - width) / 2, margin, width, over->height() * 2 / 3);
}

// Case is ignored, and a Chinese title is found by any of its characters in a row.
void OutlinePopup::filter(const QString &text)
{
    QListWidgetItem *firstShown = nullptr;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        // Untrimmed, a leading space would be matched against the rows' indent; an empty filter
        // matches every row.
        const bool shown = item->text().contains(text.trimmed(), Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !firstShown)
            firstShown = item;
    }
    // A choice that is still shown is kept. With no match the current item becomes null, which
    // choose() ignores.
    if (!m_list->currentItem() || m_list->currentItem()->isHidden())
        m_list->setCurrentItem(firstShown);
}

void OutlinePopup::moveChoice(int step)
{
    // With no current row, currentRow() is -1, so a step down starts at row 0 and a step up ends
    // at once. Past the last shown row the choice stays.
    for (int row = m_list->currentRow() + step; row >= 0 && row < m_list->count(); row += step) {
        if (!m_list->item(row)->isHidden()) {
            m_list->setCurrentRow(row);
            return;
        }
    }
}

void OutlinePopup::choose(const QListWidgetItem *item)
{
    if (!item || item->isHidden())
        return;
    // Read before closing: a listener to closed() could fill the list anew and delete the item.
    const auto offset = item->data(offsetRole).value<qsizetype>();
    closeList();
    emit headingChosen(offset);
}

void OutlinePopup::closeList()
{
    hide();
    emit closed();
}

bool OutlinePopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_filter || event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Up:
        moveChoice(-1);
        return true;
    case Qt::Key_Down:
        moveChoice(1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(m_list->currentItem());
        return true;
    case Qt::Key_Escape:
        closeList();
        return true;
    default:
        return false;
    }
}
