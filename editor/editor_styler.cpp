#include "editor/editor_styler.h"

#include "ui/link_opener.h"
#include "ui/text_field.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// A change that reaches farther than this is styled where it shows, the rest on idle turns.
constexpr qsizetype styledAtOnce = 16 * 1024;
// What one idle step styles, at the least.
constexpr qsizetype idleStep = 8 * 1024;
constexpr int idleMilliseconds = 5;
// Typing inside an element too long to read is read again once the keys pause this long.
constexpr int pauseMilliseconds = 400;
// A text put in at least this long (an opened post, a restored draft) is read whole on the next
// turn: its first screen is styled first from a reading of its head alone.
constexpr qsizetype readFirstScreenAlone = 256 * 1024;
// How far past the first screen that head reaches, to a blank line.
constexpr qsizetype firstScreenMargin = 4 * 1024;
// An element longer than this is not read on a keystroke (a paragraph of a megabyte takes md4c
// tens of milliseconds); it shows by the lines of its kind only.
constexpr qsizetype longestReadElement = 64 * 1024;
// Marks a line on a code block's band (QTextBlock::userState).
constexpr int codeBandState = 1;

constexpr qreal headingScales[] = {1.5, 1.3, 1.15, 1.0, 1.0, 1.0};

using Kind = SourceStretch::Kind;

// The text with the front matter's lines made blank, as the preview reads it.
QString withoutFrontMatter(QString text, qsizetype end)
{
    QChar *chars = text.data();
    for (qsizetype i = 0; i < end; ++i) {
        if (chars[i] != u'\n')
            chars[i] = u' ';
    }
    return text;
}

} // namespace

// The document's lines that a range of the text lies on.
struct EditorStyler::BlockSpan {
    QTextBlock first;
    QTextBlock last;
    Range text;
};

EditorStyler::EditorStyler(TextField *field, EditorStyleColors colors)
    : QObject(field), m_field(field), m_viewport(field->viewport()), m_colors(std::move(colors)),
      m_idle(new QTimer(this)), m_pause(new QTimer(this)),
      m_monospace(QFontDatabase::systemFont(QFontDatabase::FixedFont).families())
{
    m_idle->setInterval(0);
    connect(m_idle, &QTimer::timeout, this, [this] { styleWaiting(idleMilliseconds); });
    m_pause->setSingleShot(true);
    m_pause->setInterval(pauseMilliseconds);
    connect(m_pause, &QTimer::timeout, this, &EditorStyler::readAfterPause);
    connect(m_field, &TextField::shownTextChanged, this, &EditorStyler::takeEdit);
    m_viewport->installEventFilter(this);
    if (!m_field->shownText().isEmpty())
        takeEdit({0, 0, m_field->shownText().size()});
}

void EditorStyler::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (m_enabled) {
        keepingCaretInView([this] { restyle({0, m_field->shownText().size()}); });
    } else {
        m_waiting.clear();
        m_idle->stop();
        clearStyles();
    }
}

void EditorStyler::setColors(EditorStyleColors colors)
{
    m_colors = std::move(colors);
    if (m_enabled)
        keepingCaretInView([this] { restyle({0, m_field->shownText().size()}); });
}

std::optional<QString> EditorStyler::linkAddressAt(qsizetype offset) const
{
    const std::vector<SourceRange> &sources = m_recording.parsed().sources;
    const auto element =
        std::partition_point(sources.cbegin(), sources.cend(),
                             [offset](const SourceRange &source) { return source.end < offset; });
    if (element == sources.cend() || element->begin > offset || isTooLongToRead(*element))
        return std::nullopt;
    const QString &text = m_recording.text();
    const SourceReading reading =
        readSource(QStringView(text).mid(element->begin, element->end - element->begin),
                   element->begin, m_colors.code);
    for (const SourceLink &link : reading.links) {
        if (link.begin <= offset && offset < link.end)
            return link.address;
    }
    return std::nullopt;
}

// An edit inside an element too long to read changes none of its styles, and reading it again
// costs md4c a pass over the whole element (one that the preview pays too): it is read once the
// keys pause, the edits in between found by comparing the texts.
void EditorStyler::takeEdit(const TextEdit &edit)
{
    shiftWaiting(edit);
    if (m_pause->isActive() || insideElementTooLongToRead(edit)) {
        m_pause->start(pauseMilliseconds);
        return;
    }
    if (edit.newEnd - edit.begin >= readFirstScreenAlone) {
        styleFirstScreenAlone();
        m_pause->start(0);
        return;
    }
    restyleChange(edit, updateReading(edit));
}

// The head's reading agrees with the whole's up to where the head stops, but for an element
// that the cut ends early: the margin keeps that one below the screen.
void EditorStyler::styleFirstScreenAlone()
{
    if (!m_enabled)
        return;
    const QString &text = m_field->shownText();
    const Range visible = visibleRange();
    const qsizetype blankLine =
        text.indexOf(QStringLiteral("\n\n"), visible.to + firstScreenMargin);
    const QString head = text.first(blankLine < 0 ? text.size() : blankLine + 1);
    m_frontMatter = parseFrontMatter(head);
    MarkdownRecording headReading;
    headReading.update(m_frontMatter ? withoutFrontMatter(head, m_frontMatter->end) : head);
    const BlockSpan span = blockSpanOf(visible);
    layStretches(span, stretchesIn(span.text, headReading));
}

void EditorStyler::readAfterPause()
{
    // The recording holds the front matter blanked: an edit found from its start reads it again.
    const TextEdit edit = findEdit(m_recording.text(), m_field->shownText());
    keepingCaretInView([&] { restyleChange(edit, updateReading(edit)); });
}

bool EditorStyler::insideElementTooLongToRead(const TextEdit &edit) const
{
    const std::vector<SourceRange> &sources = m_recording.parsed().sources;
    const auto element =
        std::partition_point(sources.cbegin(), sources.cend(),
                             [&](const SourceRange &source) { return source.end < edit.begin; });
    return element != sources.cend() && element->begin < edit.begin &&
           edit.oldEnd <= element->end && isTooLongToRead(*element);
}

void EditorStyler::restyleChange(const TextEdit &edit, const ParseChange &change)
{
    if (!m_enabled)
        return;
    Range range{edit.begin, edit.newEnd};
    const std::vector<SourceRange> &sources = m_recording.parsed().sources;
    if (change.first < change.newEnd) {
        range.from = std::min(range.from, sources[change.first].begin);
        range.to = std::max(range.to, sources[change.newEnd - 1].end);
    }
    restyle(range);
}

// The recording reads the front matter's lines as blank, as the preview does; an edit that
// touches them is found again by comparing, since it may change where the block ends.
ParseChange EditorStyler::updateReading(const TextEdit &edit)
{
    const QString &text = m_field->shownText();
    const qsizetype blankedBefore = m_frontMatter ? m_frontMatter->end : 0;
    m_frontMatter = parseFrontMatter(text);
    if (!m_frontMatter)
        return blankedBefore > 0 ? m_recording.update(text) : m_recording.update(text, edit);
    const QString reading = withoutFrontMatter(text, m_frontMatter->end);
    if (edit.begin <= std::max(blankedBefore, m_frontMatter->end))
        return m_recording.update(reading);
    return m_recording.update(reading, edit);
}

void EditorStyler::restyle(Range range)
{
    if (range.to - range.from <= styledAtOnce) {
        styleNow(range);
        return;
    }
    const Range visible = visibleRange();
    const Range shown{std::max(range.from, visible.from), std::min(range.to, visible.to)};
    if (shown.from > shown.to) {
        waitToStyle(range);
        return;
    }
    const Range styled = styleNow(shown);
    if (range.from < styled.from)
        waitToStyle({range.from, styled.from - 1});
    if (styled.to < range.to)
        waitToStyle({styled.to + 1, range.to});
}

// Styles the lines of the elements that `range` reaches, and returns which lines they are.
EditorStyler::Range EditorStyler::styleNow(Range range)
{
    const BlockSpan span = blockSpanOf(wholeElements(range));
    layStretches(span, stretchesIn(span.text, m_recording));
    return span.text;
}

// Styles make headings taller, and lines styled above the caret push it down: a caret in view
// stays in view. (A key brings its caret into view itself once its edit is styled.)
void EditorStyler::keepingCaretInView(const std::function<void()> &styling)
{
    const bool caretInView = m_field->isCaretInView();
    styling();
    if (caretInView && !m_field->isCaretInView())
        m_field->ensureCursorVisible();
}

EditorStyler::Range EditorStyler::visibleRange() const
{
    const QTextCursor top = m_field->cursorForPosition(QPoint(0, 0));
    const QTextCursor bottom = m_field->cursorForPosition(QPoint(0, m_field->viewport()->height()));
    return {m_field->textOffset(top.block().position()),
            m_field->textOffset(bottom.block().position() + bottom.block().length() - 1)};
}

void EditorStyler::waitToStyle(Range range)
{
    m_waiting.push_back(range);
    m_idle->start();
}

const MarkdownRecording &EditorStyler::reading()
{
    readWaitingText();
    return m_recording;
}

void EditorStyler::readWaitingText()
{
    if (!m_pause->isActive())
        return;
    m_pause->stop();
    readAfterPause();
}

bool EditorStyler::hasWaitingLines() const
{
    return !m_waiting.empty() || m_pause->isActive();
}

void EditorStyler::styleWaiting(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    readWaitingText();
    keepingCaretInView([&] {
        while (!m_waiting.empty()) {
            Range &waiting = m_waiting.front();
            const Range styled =
                styleNow({waiting.from, std::min(waiting.to, waiting.from + idleStep)});
            waiting.from = styled.to + 1;
            if (waiting.from > waiting.to)
                m_waiting.erase(m_waiting.begin());
            if (clock.elapsed() >= milliseconds)
                break;
        }
    });
    if (m_waiting.empty())
        m_idle->stop();
}

// Waiting lines move with the text; those an edit reached wait from its start to its end. Text
// put in where waiting lines end is styled as a change of its own: were it taken into them, a text
// that grows at its end part by part would have every part styled again with each later one.
void EditorStyler::shiftWaiting(const TextEdit &edit)
{
    const qsizetype shift = edit.newEnd - edit.oldEnd;
    const qsizetype last = m_field->shownText().size();
    const bool insertion = edit.oldEnd == edit.begin;
    for (Range &waiting : m_waiting) {
        if (waiting.to < edit.begin || (insertion && waiting.to == edit.begin))
            continue;
        if (waiting.from > edit.oldEnd)
            waiting = {waiting.from + shift, waiting.to + shift};
        else
            waiting = {std::min(waiting.from, edit.begin),
                       std::max(waiting.to + shift, edit.newEnd)};
        waiting.to = std::min(waiting.to, last);
    }
}

// The range grown to the whole elements it reaches (but elements too long to read), the front
// matter whole, and whole lines.
EditorStyler::Range EditorStyler::wholeElements(Range range) const
{
    const std::vector<SourceRange> &sources = m_recording.parsed().sources;
    auto element =
        std::partition_point(sources.cbegin(), sources.cend(),
                             [&](const SourceRange &source) { return source.end < range.from; });
    const Range asked = range;
    for (; element != sources.cend() && element->begin <= asked.to; ++element) {
        if (isTooLongToRead(*element))
            continue;
        range.from = std::min(range.from, element->begin);
        range.to = std::max(range.to, element->end);
    }
    if (m_frontMatter && range.from < m_frontMatter->end)
        range = {0, std::max(range.to, m_frontMatter->end)};
    return range;
}

EditorStyler::BlockSpan EditorStyler::blockSpanOf(Range range) const
{
    const QTextDocument *document = m_field->document();
    QTextBlock first = document->findBlock(m_field->documentPosition(range.from));
    QTextBlock last = document->findBlock(m_field->documentPosition(range.to, true));
    if (!first.isValid())
        first = document->lastBlock();
    if (!last.isValid())
        last = document->lastBlock();
    return {first, last,
            Range{m_field->textOffset(first.position()),
                  m_field->textOffset(last.position() + last.length() - 1)}};
}

std::vector<SourceStretch> EditorStyler::stretchesIn(Range range,
                                                     const MarkdownRecording &reading) const
{
    const QString &text = reading.text();
    std::vector<SourceStretch> stretches;
    if (m_frontMatter && range.from < m_frontMatter->end)
        stretches = readFrontMatter(m_field->shownText(), *m_frontMatter);
    const ParsedText &parsed = reading.parsed();
    const std::vector<SourceRange> &sources = parsed.sources;
    auto source =
        std::partition_point(sources.cbegin(), sources.cend(),
                             [&](const SourceRange &source) { return source.end < range.from; });
    for (; source != sources.cend() && source->begin <= range.to; ++source) {
        if (isTooLongToRead(*source)) {
            if (const auto kind =
                    recordedLineKind(parsed.element(size_t(source - sources.begin()))))
                stretches.push_back({std::max(source->begin, range.from),
                                     std::min(source->end, range.to),
                                     *kind,
                                     0,
                                     {}});
            continue;
        }
        const SourceReading element =
            readSource(QStringView(text).mid(source->begin, source->end - source->begin),
                       source->begin, m_colors.code);
        stretches.insert(stretches.end(), element.stretches.begin(), element.stretches.end());
    }
    return stretches;
}

// Lays the stretches on the lines of `span`, replacing what lay there; a line whose styles stay
// is not laid out again.
void EditorStyler::layStretches(const BlockSpan &span, const std::vector<SourceStretch> &stretches)
{
    QTextDocument *document = m_field->document();
    const int firstNumber = span.first.blockNumber();
    const int count = span.last.blockNumber() - firstNumber + 1;
    std::vector<QList<QTextLayout::FormatRange>> formats(size_t(std::max(count, 0)));
    std::vector<bool> banded(formats.size(), false);
    const int spanEnd = span.last.position() + span.last.length() - 1;
    for (const SourceStretch &stretch : stretches) {
        const int from = std::max(m_field->documentPosition(stretch.begin), span.first.position());
        const int to = std::min(m_field->documentPosition(stretch.end, true), spanEnd);
        const QTextCharFormat format = formatOf(stretch);
        for (QTextBlock block = document->findBlock(from);
             block.isValid() && block.position() <= to; block = block.next()) {
            const auto index = size_t(block.blockNumber() - firstNumber);
            if (index >= formats.size())
                break;
            const int start = std::max(from, block.position());
            const int end = std::min(to, block.position() + block.length() - 1);
            if (stretch.kind == Kind::codeBlockLine)
                banded[index] = true;
            if (end > start)
                formats[index].append({start - block.position(), end - start, format});
        }
    }
    bool bandsMoved = false;
    QTextBlock block = span.first;
    for (size_t i = 0; i < formats.size() && block.isValid(); ++i, block = block.next()) {
        if (block.layout()->formats() != formats[i]) {
            block.layout()->setFormats(formats[i]);
            document->markContentsDirty(block.position(), block.length());
        }
        if ((block.userState() == codeBandState) != banded[i]) {
            block.setUserState(banded[i] ? codeBandState : -1);
            bandsMoved = true;
        }
    }
    if (bandsMoved)
        m_field->viewport()->update();
}

QTextCharFormat EditorStyler::formatOf(const SourceStretch &stretch) const
{
    QTextCharFormat format;
    const auto monospace = [&] { format.setFontFamilies(m_monospace); };
    switch (stretch.kind) {
    case Kind::heading: {
        format.setFontWeight(QFont::Bold);
        const QFont font = m_field->font();
        const qreal scale = headingScales[std::clamp(stretch.level, 1, 6) - 1];
        if (font.pixelSize() > 0)
            format.setProperty(QTextFormat::FontPixelSize, qRound(font.pixelSize() * scale));
        else
            format.setFontPointSize(font.pointSizeF() * scale);
        break;
    }
    case Kind::codeBlockLine:
        monospace();
        format.setForeground(m_colors.codeBandMarks);
        break;
    case Kind::tableLine:
        monospace();
        break;
    case Kind::frontMatterLine:
        monospace();
        format.setForeground(m_colors.marks);
        break;
    case Kind::mark:
        format.setForeground(m_colors.marks);
        break;
    case Kind::strong:
        format.setFontWeight(QFont::Bold);
        break;
    case Kind::emphasis:
        format.setFontItalic(true);
        break;
    case Kind::strike:
        format.setFontStrikeOut(true);
        break;
    case Kind::inlineCode:
        monospace();
        format.setBackground(m_colors.inlineCodeBackground);
        break;
    case Kind::quote:
    case Kind::frontMatterKey:
        format.setForeground(m_colors.secondary);
        break;
    case Kind::link:
        format.setForeground(m_colors.link);
        break;
    case Kind::listMarker:
        format.setForeground(m_colors.primary);
        break;
    case Kind::codeToken:
        format.setForeground(stretch.color);
        break;
    }
    return format;
}

bool EditorStyler::isTooLongToRead(const SourceRange &element) const
{
    return element.end - element.begin > longestReadElement;
}

void EditorStyler::clearStyles()
{
    QTextDocument *document = m_field->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        block.setUserState(-1);
        if (block.layout()->formats().isEmpty())
            continue;
        block.layout()->clearFormats();
        document->markContentsDirty(block.position(), block.length());
    }
    m_field->viewport()->update();
}

bool EditorStyler::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewport)
        return false;
    if (event->type() == QEvent::Paint && m_enabled)
        paintCodeBands();
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton && (press->modifiers() & Qt::ControlModifier))
            return openLinkAt(press->position().toPoint());
    }
    return false;
}

// Under the text, before the field paints it: the band runs the field's whole width.
void EditorStyler::paintCodeBands()
{
    QPainter painter(m_field->viewport());
    const int height = m_field->viewport()->height();
    const int width = m_field->viewport()->width();
    for (QTextBlock block = m_field->cursorForPosition(QPoint(0, 0)).block(); block.isValid();
         block = block.next()) {
        QTextCursor start(block);
        const int top = m_field->cursorRect(start).top();
        if (top > height)
            break;
        if (block.userState() != codeBandState)
            continue;
        start.movePosition(QTextCursor::EndOfBlock);
        const int bottom = block.next().isValid()
                               ? m_field->cursorRect(QTextCursor(block.next())).top()
                               : m_field->cursorRect(start).bottom() + 1;
        painter.fillRect(QRect(0, top, width, bottom - top), m_colors.codeBand);
    }
}

bool EditorStyler::openLinkAt(const QPoint &point)
{
    const qsizetype offset = m_field->textOffset(m_field->cursorForPosition(point).position());
    const std::optional<QString> address = linkAddressAt(offset);
    if (!address)
        return false;
    LinkOpener::open(*address);
    return true;
}
