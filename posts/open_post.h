#pragma once

#include "posts/post_file.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The post the text came from: its file in the blog folder, the file's stamp when it was last
// opened or saved, a digest of the text as it was then and the line endings the file is written
// with. Kept under `kest_post`, next to the draft, so the next run still knows where the text
// belongs.
struct OpenPost {
    QString folder;
    QString fileName; // a bare name inside the folder, never a path
    PostFile::Stamp stamp;
    QByteArray textDigest;
    PostFile::LineEndings lineEndings = PostFile::LineEndings::lf;

    [[nodiscard]] QString path() const { return folder + QLatin1Char('/') + fileName; }

    // The setting's value.
    [[nodiscard]] QString toSetting() const;
    // The post a setting names; nothing for an absent, empty or corrupt setting or one whose name
    // would lead out of the folder. A setting without line endings, as earlier runs kept it, is LF.
    [[nodiscard]] static std::optional<OpenPost> fromSetting(const QString &setting);

    // A digest that tells one text from another.
    [[nodiscard]] static QByteArray digestOf(const QString &text);

    friend bool operator==(const OpenPost &, const OpenPost &) = default;
};
