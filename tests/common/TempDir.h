#pragma once

#include "common/QtPrinters.h"

#include <QString>
#include <QTemporaryDir>

// A fresh folder per test, removed afterwards.
class TempDir {
public:
    enum class Place {
        Usual,    // the system's temporary folder
        InMemory, // /dev/shm where it can be written: for fixtures of tens of
                  // thousands of folders, which a disk takes a minute to remove
    };
    explicit TempDir(Place place = Place::Usual);
    // Removes everything by its bytes: QTemporaryDir skips names that are not UTF-8.
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    QString path() const { return m_dir.path(); }
    // Absolute path of a name inside the folder.
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Creates (or replaces) a file with the given bytes; returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;
    QString mkdir(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// The file's bytes; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_hadValue;
    QByteArray m_old;
};
