#include "platform/SystemInfo.h"

#include "platform/linux/AccountDatabase.h"

#include <QByteArray>

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <vector>

namespace vexelto {

namespace {

// The value of an environment variable, or no value when it is not set.
std::optional<QString> EnvironmentValue(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('=')) || name.contains(QChar(0)))
        return std::nullopt;
    const QByteArray key = name.toLocal8Bit();
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

// A text field of the account entry of the effective user. The suggested
// buffer size is only a hint: a long entry answers ERANGE, so grow and retry.
QString AccountField(char* passwd::*field)
{
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE
           && buffer.size() < (size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found || !(found->*field))
        return QString();
    return QString::fromLocal8Bit(found->*field);
}

} // namespace

QString CurrentUserName()
{
    return AccountField(&passwd::pw_name);
}

QString AccountHomeFolder()
{
    return AccountField(&passwd::pw_dir);
}

QString SystemFolder()
{
    return QStringLiteral("/etc");
}

QString CurrentComputerName()
{
    std::array<char, 1025> buffer{};
    // The last byte stays zero even when the name was cut to fit.
    if (gethostname(buffer.data(), buffer.size() - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(buffer.data());
}

QString ExpandEnvironmentVariables(const QString& text)
{
    const QChar percent = QLatin1Char('%');
    QString result;
    result.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(percent, pos);
        const qsizetype close = open < 0 ? -1 : text.indexOf(percent, open + 1);
        if (close < 0) {
            result += QStringView(text).mid(pos);
            break;
        }
        result += QStringView(text).mid(pos, open - pos);
        const std::optional<QString> value = EnvironmentValue(text.mid(open + 1, close - open - 1));
        if (value) {
            result += *value;
            pos = close + 1;
        } else {
            // Not a variable: keep "%NAME" and let the closing "%" open the
            // next name, as the Windows expansion does.
            result += QStringView(text).mid(open, close - open);
            pos = close;
        }
    }
    return result;
}

} // namespace vexelto
