#pragma once

#include "posts/post_file.h"

#include <QDate>
#include <QString>

// What the post browser shows of a post under its name and searches in: its title, date and tags
// and, once read, its whole text. Folded copies serve case-insensitive search.
struct PostSummary {
    QString title;         // front matter `title`, else the first heading; may be empty
    QDate date;            // front matter `date`, else the file's modification date
    QString tags;          // `tags` or `categories`, joined by ", "
    PostFile::Stamp stamp; // of the file as read
    bool textRead = false; // false for a post indexed by its name only
    QString text;
    QString foldedTitle;
    QString foldedTags;
    QString foldedText;

    // The line under the post's name: its title, date and tags, those it has, apart by " · ".
    [[nodiscard]] QString line() const;

    // The summary of a post holding `text`, read from a file with `stamp`.
    [[nodiscard]] static PostSummary of(const QString &text, PostFile::Stamp stamp);
    // The summary of a post known by its name and its file's stamp only.
    [[nodiscard]] static PostSummary unread(PostFile::Stamp stamp);
    // `text` as search compares it: case-folded.
    [[nodiscard]] static QString fold(QStringView text) { return text.toString().toCaseFolded(); }
};
