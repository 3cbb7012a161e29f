#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <stdexcept>

namespace {
QString TemplateFor(TempDir::Place place)
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (place == TempDir::Place::InMemory && shm.isDir() && shm.isWritable())
        return QStringLiteral("/dev/shm/vexelto-test-XXXXXX");
    return QString(); // QTemporaryDir's own template
}
} // namespace

TempDir::TempDir(Place place) : m_dir(TemplateFor(place))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    namespace fs = std::filesystem;
#ifdef _WIN32
    // UTF-16, as Windows names are (the ANSI code page would lose most
    // names), behind "\\?\" so that names are taken as they are: a file
    // named "COM1.png" is that file, not the serial port, and paths past
    // MAX_PATH go too.
    const fs::path root(L"\\\\?\\" + QDir::toNativeSeparators(m_dir.path()).toStdWString());
#else
    const fs::path root(QFile::encodeName(m_dir.path()).toStdString());
#endif
    std::error_code ignored;
    // Tests take rights away from folders (and mark files read-only on
    // Windows, where such a file cannot be removed); give them back so
    // nothing is left behind.
    // An entry the walk cannot pass leaves the iterator where it is: stop
    // there rather than spin, and let remove_all take what it can.
    std::error_code walking;
    for (fs::recursive_directory_iterator it(root, walking), end; !walking && it != end; it.increment(walking)) {
#ifdef _WIN32
        const bool restricted = !it->is_symlink(ignored);
#else
        const bool restricted = it->is_directory(ignored) && !it->is_symlink(ignored);
#endif
        if (restricted)
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root, ignored);
}

QString TempDir::write(const QString& name, const QByteArray& bytes) const
{
    const QString path = file(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file " + path.toStdString());
    return path;
}

QString TempDir::mkdir(const QString& name) const
{
    const QString path = file(name);
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create test folder " + path.toStdString());
    return path;
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : m_name(name), m_hadValue(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_hadValue)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}
