#include "platform/NativePath.h"

#include <algorithm>

namespace vexelto {

std::vector<std::string> PathParts(const std::string& path)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

std::string JoinedPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || name.empty())
        return folder + name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string AbsoluteCleanPath(const std::string& path, const std::string& currentFolder)
{
    const bool relative = path.empty() || path.front() != '/';
    const std::string whole = relative && !currentFolder.empty() ? currentFolder + "/" + path : path;
    const bool absolute = !whole.empty() && whole.front() == '/';

    std::vector<std::string> parts;
    for (std::string& part : PathParts(whole)) {
        if (part != "..")
            parts.push_back(std::move(part));
        else if (!parts.empty() && parts.back() != "..")
            parts.pop_back();
        else if (!absolute)
            parts.push_back(std::move(part)); // a relative path may climb above its start
    }

    std::string cleaned = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
        cleaned += (i > 0 ? "/" : "") + parts[i];
    return cleaned.empty() ? "." : cleaned;
}

namespace {

constexpr char16_t kEscapedByte = 0xDC00; // + the byte, for bytes 0x80..0xFF

// The length of the valid UTF-8 sequence at bytes[at], or 0 (the rules of
// Unicode's table 3-7: no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t Utf8SequenceAt(const std::string& bytes, std::size_t at)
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
        length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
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

} // namespace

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
    return bytes;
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
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1); // npos + 1 is 0: a bare name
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
