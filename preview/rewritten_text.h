#pragma once

#include "base/spliced_text.h"
#include "base/text_edit.h"

#include <QString>

#include <optional>
#include <vector>

// A text and its image-link rewriting (ImageLinkRewriter::rewrite), kept up to date edit by edit.
//
// The rewriting of a line depends on that line alone, and a line without "![" or "<img" comes out
// as it went in. So an update takes the edit (or finds it: the common prefix and suffix with the
// previous text, compared at memory speed), rewrites only the lines the edit touched and patches
// them into the rewritten text in place, which makes the edit of the rewriting. A small index of
// the lines whose rewriting changed their length maps offsets of the text to offsets of its
// rewriting. A text with no line to rewrite and nothing blanked (most texts: no images) is its
// own rewriting, held rather than copied.
class RewrittenText
{
public:
    // Makes `text` the current text and returns its rewriting, equal to
    // ImageLinkRewriter::rewrite(text) but for its first `blankedLength` code units (whole lines,
    // a front-matter block), which come out as spaces, their line breaks kept: the preview shows
    // them otherwise, and the offsets of everything after them stay. `edit` made `text` of the
    // current text; it is found by comparing the two when not given.
    const QString &update(const QString &text, qsizetype blankedLength = 0,
                          const std::optional<TextEdit> &edit = std::nullopt);

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] const QString &rewritten() const { return m_rewritten.text(); }
    // How the last update changed the rewriting, whole lines of it; nothing after the first
    // update, which had no rewriting to change.
    [[nodiscard]] const std::optional<TextEdit> &rewrittenEdit() const { return m_rewrittenEdit; }

    // Where the character at `offset` of the text (0 to its length) lies in the rewriting; inside
    // a rewritten line, that line's start.
    [[nodiscard]] qsizetype rewrittenOffset(qsizetype offset) const;

private:
    // A line whose rewriting differs from the line.
    struct RewrittenLine {
        qsizetype start;  // in the text
        qsizetype length; // in the text, without its line break
        qsizetype rewrittenLength;
    };

    void rewriteLines(QStringView text, qsizetype from, qsizetype to, QString &out,
                      std::vector<RewrittenLine> &rewritten) const;
    [[nodiscard]] std::vector<RewrittenLine>::iterator firstRewrittenFrom(qsizetype offset);
    [[nodiscard]] bool comesOutAsItIs(QStringView text, qsizetype from, qsizetype to) const;
    [[nodiscard]] bool isOwnRewriting() const;

    QString m_text;
    SplicedText m_rewritten;
    std::optional<TextEdit> m_rewrittenEdit;
    std::vector<RewrittenLine> m_rewrittenLines; // by start
    bool m_started = false;
    qsizetype m_blankedLength = 0;
    QString m_region; // reused for the rewriting of the touched lines
};
