#pragma once

#include "base/settings_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

// Points the process's settings store at a file in a fresh temporary folder, never at the
// user's own settings, and Enchant's personal word lists into that folder too (the editor opens
// a dictionary, and Enchant creates the lists it opens). Call before anything obtains the store.
inline QTemporaryDir &useTemporarySettings()
{
    static QTemporaryDir dir;
    SettingsStore::useFile(dir.filePath(QStringLiteral("settings.json")));
    qputenv("ENCHANT_CONFIG_DIR", dir.filePath(QStringLiteral("enchant")).toLocal8Bit());
    return dir;
}

// Collects what is written to standard error while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    // What was written so far; capturing goes on.
    QString text()
    {
        std::fflush(stderr);
        QFile read(m_file.fileName());
        read.open(QIODevice::ReadOnly);
        return QString::fromUtf8(read.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};
