#pragma once

#include <QDateTime>
#include <QString>

// The text a new post starts with, kept under `kest_template` and edited in the settings page.
namespace NewPostTemplate {

inline const QString settingsKey = QStringLiteral("kest_template");
// A longer template is cut here: it is put into the editor whole, on the UI thread.
inline constexpr qsizetype maxLength = 64 * 1024;

// The template used while none is stored: a YAML front matter with an empty title, the date and
// no tags, and an empty line after it.
[[nodiscard]] QString defaultText();

// A new post from a template: its text, where the caret goes and whether the template was cut.
struct NewPost {
    QString text;
    int caret = 0;
    bool cut = false;
};

// The post `templateText` starts: "{{date}}" becomes `now` as "2026-12-15 19:30:00"; anything
// else, "{{slug}}" and a "{{" without its close among it, stays as typed. The caret stands after
// the first "title:" that begins a line and the space after it, at the end where there is none. A
// template longer than `maxLength` is cut there first.
[[nodiscard]] NewPost expand(QString templateText, const QDateTime &now);

} // namespace NewPostTemplate
