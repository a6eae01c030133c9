/*
 * Builds the text of a new post in a fixed order: the cut to size, then the date, then the search
 * for the title, so that the caret is counted in the finished text.
 */
#include "posts/new_post_template.h"

#include <QRegularExpression>

QString NewPostTemplate::defaultText()
{
    return QStringLiteral("---\ntitle: \ndate: {{date}}\ntags: []\n---\n\n");
}

NewPostTemplate::NewPost NewPostTemplate::expand(QString templateText, const QDateTime &now)
{
    NewPost post;
    if (templateText.size() > maxLength) {
        qsizetype kept = maxLength;
        // A surrogate pair across the limit is dropped whole: 65535 units stay, not 65536.
        if (templateText.at(kept - 1).isHighSurrogate())
            --kept;
        templateText.truncate(kept);
        post.cut = true;
    }
    post.text = templateText.replace(QStringLiteral("{{date}}"),
                                     now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // Takes one blank at most; the default template gives caret 11.
    static const QRegularExpression titleLine(QStringLiteral("^title:[ \\t]?"),
                                              QRegularExpression::MultilineOption);
    const QRegularExpressionMatch title = titleLine.match(post.text);
    post.caret = int(title.hasMatch() ? title.capturedEnd() : post.text.size());
    return post;
}
