#include "platform/NativePath.h"

#include <QFile>

#include <algorithm>
#include <cctype>

namespace vexelto {

namespace {

// Windows takes "\\" for "/"; on Linux it is a byte of a name.
#ifdef _WIN32
constexpr char kSeparators[] = "/\\";
#else
constexpr char kSeparators[] = "/";
#endif

bool IsSeparator(char c)
{
    return std::char_traits<char>::find(kSeparators, sizeof kSeparators - 1, c) != nullptr;
}

// "\\" read as "/" where Windows paths come in; Linux names keep their bytes.
std::string WithSlashes(std::string path)
{
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
}

// The length of path's root: "/" on Linux; on Windows a drive ("C:/", or
// "C:" before a path relative to that drive's current folder), a share
// ("//server/share/"), a "//?/" or "//./" path's prefix with what follows it
// ("//?/C:/", "//?/UNC/server/share/"), or "/" (the current drive). 0 for a
// relative path.
std::size_t RootLength(const std::string& path)
{
#ifdef _WIN32
    const auto partEnd = [&](std::size_t from) {
        const std::size_t end = path.find_first_of(kSeparators, from);
        return end == std::string::npos ? path.size() : end + 1;
    };
    const auto isDrive = [&](std::size_t at) {
        return path.size() >= at + 2 && path[at + 1] == ':' && std::isalpha(static_cast<unsigned char>(path[at]));
    };
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == '?' || path[2] == '.')
        && IsSeparator(path[3])) {
        if (isDrive(4))
            return path.size() > 6 && IsSeparator(path[6]) ? 7 : 6;
        if (path.compare(4, 4, "UNC/") == 0 || path.compare(4, 4, "UNC\\") == 0)
            return partEnd(partEnd(8));
        return partEnd(4); // a device or a volume name
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return partEnd(partEnd(2));
    if (isDrive(0))
        return path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
#endif
    return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

// Whether the root ends in a separator: it is a whole root, not "C:".
bool IsWholeRoot(const std::string& path, std::size_t root)
{
    return root > 0 && IsSeparator(path[root - 1]);
}

#ifdef _WIN32
// "/x" on the current folder's drive, "D:x" in the current folder when that
// is on D: and in D:'s root otherwise.
std::string OnCurrentDrive(const std::string& path, const std::string& currentFolder)
{
    const std::size_t root = RootLength(path);
    const std::size_t currentRoot = RootLength(currentFolder);
    if (root == 1 && IsWholeRoot(currentFolder, currentRoot))
        return currentFolder.substr(0, currentRoot) + path.substr(1);
    if (root == 2 && path[1] == ':') {
        const bool sameDrive = currentRoot == 3 && std::toupper(static_cast<unsigned char>(currentFolder[0]))
                                                       == std::toupper(static_cast<unsigned char>(path[0]));
        return (sameDrive ? currentFolder + "/" : path.substr(0, 2) + "/") + path.substr(2);
    }
    return path;
}
#endif

} // namespace

std::vector<std::string> PathParts(const std::string& path)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find_first_of(kSeparators, start), path.size());
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

bool HasRoot(const std::string& path)
{
    return RootLength(path) > 0;
}

std::string JoinedPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || name.empty())
        return folder + name;
    return IsSeparator(folder.back()) ? folder + name : folder + "/" + name;
}

std::string AbsoluteCleanPath(const std::string& path, const std::string& currentFolder)
{
    std::string whole = path;
    if (RootLength(path) == 0 && !currentFolder.empty())
        whole = currentFolder + "/" + path;
#ifdef _WIN32
    else if (!currentFolder.empty())
        whole = OnCurrentDrive(path, currentFolder);
#endif
    whole = WithSlashes(std::move(whole));
    const std::size_t root = RootLength(whole);
    const bool absolute = IsWholeRoot(whole, root);

    std::vector<std::string> parts;
    for (std::string& part : PathParts(whole.substr(root))) {
        if (part != "..")
            parts.push_back(std::move(part));
        else if (!parts.empty() && parts.back() != "..")
            parts.pop_back();
        else if (!absolute)
            parts.push_back(std::move(part)); // a relative path may climb above its start
    }

    std::string cleaned = whole.substr(0, root);
    for (std::size_t i = 0; i < parts.size(); ++i)
        cleaned += (i > 0 ? "/" : "") + parts[i];
    return cleaned.empty() ? "." : cleaned;
}

namespace {

constexpr char16_t kEscapedByte = 0xDC00; // + the byte, for bytes 0x80..0xFF

// The length of the valid UTF-8 sequence at bytes[at], or 0 (the rules of
// Unicode's table 3-7: no overlong forms, no surrogates unless asked for as
// WTF-8 has them, nothing above U+10FFFF).
enum class Surrogates { Refused, Allowed };
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t at, Surrogates surrogates = Surrogates::Refused)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, low = lead == 0xE0 ? 0xA0 : 0x80,
        high = lead == 0xED && surrogates == Surrogates::Refused ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    else
        return 0;
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = at + 2; i < at + length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

void AppendUtf8(std::string& bytes, char32_t c)
{
    const auto put = [&](unsigned value) { bytes += static_cast<char>(value); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6)), put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18)), put(0x80 | ((c >> 12) & 0x3F)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
    }
}

// The code point of the valid sequence of length bytes at bytes[at].
char32_t DecodeSequence(std::string_view bytes, std::size_t at, std::size_t length)
{
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = static_cast<unsigned char>(bytes[at]) & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
    return c;
}

} // namespace

std::string Wtf8FromUtf16(std::u16string_view units)
{
    std::string bytes;
    bytes.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (QChar::isHighSurrogate(unit) && i + 1 < units.size() && QChar::isLowSurrogate(units[i + 1]))
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, units[++i]));
        else
            AppendUtf8(bytes, unit); // a lone surrogate too
    }
    return bytes;
}

std::u16string Utf16FromWtf8(std::string_view bytes)
{
    std::u16string units;
    units.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8SequenceAt(bytes, at, Surrogates::Allowed);
        if (length == 0) {
            units += u'\uFFFD';
            ++at;
            continue;
        }
        const char32_t c = DecodeSequence(bytes, at, length);
        if (c >= 0x10000) {
            units += QChar::highSurrogate(c);
            units += QChar::lowSurrogate(c);
        } else {
            units += char16_t(c);
        }
        at += length;
    }
    return units;
}

QString DisplayPath(const std::string& native)
{
#ifdef _WIN32
    return QString::fromStdU16String(Utf16FromWtf8(native));
#else
    return QFile::decodeName(QByteArray::fromStdString(native));
#endif
}

std::string NativePath(const QString& path)
{
#ifdef _WIN32
    return WithSlashes(Wtf8FromUtf16(path.toStdU16String()));
#else
    return QFile::encodeName(path).toStdString();
#endif
}

int EscapedByte(QChar unit)
{
    const bool escaped = unit.unicode() >= kEscapedByte + 0x80 && unit.unicode() <= kEscapedByte + 0xFF;
    return escaped ? unit.unicode() - kEscapedByte : -1;
}

QString ExactText(const std::string& bytes)
{
    QString text;
    text.reserve(qsizetype(bytes.size()));
    std::size_t validFrom = 0; // the start of the run of valid UTF-8 not yet decoded
    const auto decodeValidRun = [&](std::size_t end) {
        text += QString::fromUtf8(bytes.data() + validFrom, qsizetype(end - validFrom));
    };
    for (std::size_t at = 0; at < bytes.size();) {
        if (const std::size_t length = Utf8SequenceAt(bytes, at)) {
            at += length;
            continue;
        }
        decodeValidRun(at);
        text += QChar(char16_t(kEscapedByte + static_cast<unsigned char>(bytes[at])));
        validFrom = ++at;
    }
    decodeValidRun(bytes.size());
    return text;
}

// A surrogate pair is one character; a lone U+DC80..U+DCFF the byte it
// stands for; any other lone surrogate (never made by ExactText) U+FFFD.
std::string ExactBytes(const QString& text)
{
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, text.at(++i)));
        else if (const int byte = EscapedByte(unit); byte >= 0)
            bytes += static_cast<char>(byte);
        else
            AppendUtf8(bytes, unit.isSurrogate() ? char32_t(QChar::ReplacementCharacter) : unit.unicode());
    }
    return WithSlashes(std::move(bytes));
}

QString DisplayText(const QString& exact)
{
    QString shown = exact;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i).isHighSurrogate() && i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate())
            ++i;
        else if (shown.at(i).isSurrogate())
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t root = RootLength(path);
    const std::size_t separator = path.find_last_of(kSeparators);
    if (separator == std::string::npos || separator < root)
        return root > 0 ? path.substr(0, root) : ".";
    return separator + 1 == root ? path.substr(0, root) : path.substr(0, separator);
}

std::string NameOf(const std::string& path)
{
    return path.substr(std::max(path.find_last_of(kSeparators) + 1, RootLength(path))); // npos + 1 is 0
}

std::string NameStart(const std::string& name, std::size_t bytes)
{
    if (name.size() <= bytes)
        return name;
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut; // a continuation byte: the character began before it
    return name.substr(0, cut);
}

} // namespace vexelto
