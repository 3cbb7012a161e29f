// Arbitrary bytes as a settings file: every key found in it is read, then one
// write changes it (a key replaced, a key added, or a section erased, chosen
// by the input's size), and the file is read again. Fails on a crash, a
// sanitizer report or a hang; when a line the write did not touch changed or
// went; when a key the write did not touch reads differently; or when the
// written value does not read back.

#include "FuzzFiles.h"

#include "support/IniFile.h"

#include <QStringDecoder>
#include <QStringList>

#include <vector>

using namespace vexelto;
using fuzzing::Fail;

namespace {

struct Key {
    QString section;
    QString name;
};

const QByteArray kUtf8Bom = "\xEF\xBB\xBF";

// The file's lines as the store sees them: without a UTF-8 byte-order mark
// (which a save keeps), and UTF-16 with a byte-order mark as the UTF-8 it is
// written back in.
QByteArray AsWritten(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return bytes.mid(kUtf8Bom.size());
    if (!bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        return bytes;
    QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                         QStringDecoder::Flag::Stateless);
    QString text = utf16(bytes.mid(2));
    while (text.startsWith(QChar(0xFEFF))) // repeated marks are not text
        text.remove(0, 1);
    return text.toUtf8();
}

// Lines with their endings.
QList<QByteArray> Lines(const QByteArray& text)
{
    QList<QByteArray> lines;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype nl = text.indexOf('\n', start);
        const qsizetype end = nl < 0 ? text.size() : nl + 1;
        lines.append(text.mid(start, end - start));
        start = end;
    }
    return lines;
}

QByteArray WithoutEnding(QByteArray line)
{
    if (line.endsWith('\n'))
        line.chop(line.endsWith("\r\n") ? 2 : 1);
    return line;
}

// A name as the store reads it: UTF-8, or Latin-1 when it is not valid UTF-8.
QString Decoded(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// A name a caller can pass to reach this key or section: callers' names lose
// their surrounding blanks, and line breaks cannot be written.
bool Reachable(const QString& name)
{
    return !name.isEmpty() && name == name.trimmed() && !name.contains(u'\r') && !name.contains(u'\n');
}

// Guesses at the keys of the file, by section; the store itself decides
// what they read as, the same before and after the write.
std::vector<Key> GuessKeys(const QByteArray& text)
{
    std::vector<Key> keys;
    QString section;
    for (const QByteArray& raw : Lines(text)) {
        const QByteArray line = WithoutEnding(raw).trimmed();
        if (line.startsWith('[')) {
            section = Decoded(line.mid(1).split(']').front().trimmed());
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        const QString name = Decoded(line.left(eq).trimmed());
        if (eq > 0 && Reachable(name) && Reachable(section) && !QStringLiteral("[;#").contains(name.front())
            && keys.size() < 8)
            keys.push_back({section, name});
    }
    return keys;
}

bool Same(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

const QString kAbsent = QStringLiteral("\x01 absent");

// A write of one key changes one line, or adds up to two (a section header
// and the key), giving the line before them its line break if it had none.
void CheckOneKeyChanged(const QList<QByteArray>& before, const QList<QByteArray>& after)
{
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head
           && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const qsizetype removed = before.size() - head - tail;
    const qsizetype added = after.size() - head - tail;
    const bool lineBreakAdded = removed == 1 && added >= 2
                                && (after[head] == before[head] + '\n' || after[head] == before[head] + "\r\n");
    const bool replaced = removed == 1 && added == 1;
    const bool inserted = removed == 0 && added <= 2;
    if (!(replaced || inserted || (lineBreakAdded && added <= 3)))
        Fail(QStringLiteral("a write of one key changed %1 lines into %2 at line %3").arg(removed).arg(added).arg(head + 1));
}

// Erasing a section only takes lines away.
void CheckOnlyLinesRemoved(const QList<QByteArray>& before, const QList<QByteArray>& after)
{
    qsizetype next = 0;
    for (const QByteArray& line : after) {
        while (next < before.size() && before[next] != line)
            ++next;
        if (next++ == before.size())
            Fail(QStringLiteral("erasing a section changed or added the line '%1'").arg(QString::fromUtf8(line)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzzing::FuzzFilePath("settings.ini");
    fuzzing::WriteFuzzFile(path, data, size);
    const QByteArray original = AsWritten(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const std::vector<Key> keys = GuessKeys(original);

    TIniFile ini(QString::fromStdString(path));
    QStringList values;
    for (const Key& key : keys) {
        values.append(ini.ReadString(key.section, key.name, kAbsent));
        ini.ReadInteger(key.section, key.name, -7);
        ini.SectionExists(key.section);
    }

    const Key target = keys.empty() ? Key{QStringLiteral("Added"), QStringLiteral("key")} : keys.front();
    const QString value = QStringLiteral(" written \"value\" ");
    const int operation = int(size % 3);
    try {
        if (operation == 0)
            ini.WriteString(target.section, target.name, value);
        else if (operation == 1)
            ini.WriteString(target.section, QStringLiteral("AddedKey"), value);
        else
            ini.EraseSection(target.section);
    } catch (const IniWriteError& e) {
        Fail(QStringLiteral("the file could not be written: ") + QString::fromStdString(e.what()));
    } catch (const IniNameError&) {
        return 0; // a name the file cannot hold is refused before anything is written
    }

    // A write that changes nothing leaves the file alone, in its own encoding.
    const QByteArray written = fuzzing::ReadFuzzFile(path);
    const QByteArrayView input(data, qsizetype(size));
    const bool untouched = written == input;
    if (!untouched && input.startsWith(kUtf8Bom) != written.startsWith(kUtf8Bom))
        Fail(QStringLiteral("a save dropped or added the byte-order mark"));
    if (!untouched && operation == 2)
        CheckOnlyLinesRemoved(Lines(original), Lines(AsWritten(written)));
    else if (!untouched)
        CheckOneKeyChanged(Lines(original), Lines(AsWritten(written)));

    const Key changed = operation == 1 ? Key{target.section, QStringLiteral("AddedKey")} : target;
    const QString readBack = ini.ReadString(changed.section, changed.name, kAbsent);
    if (operation != 2 && readBack != value)
        Fail(QStringLiteral("[%1] %2 reads back as '%3'").arg(changed.section, changed.name, readBack));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const bool inErased = operation == 2 && Same(keys[i].section, target.section);
        const bool isChanged = operation != 2 && Same(keys[i].section, changed.section) && Same(keys[i].name, changed.name);
        if (inErased || isChanged)
            continue;
        if (ini.ReadString(keys[i].section, keys[i].name, kAbsent) != values[qsizetype(i)])
            Fail(QStringLiteral("writing [%1] %2 changed [%3] %4")
                     .arg(target.section, changed.name, keys[i].section, keys[i].name));
    }
    if (operation == 2 && ini.SectionExists(target.section))
        Fail(QStringLiteral("an erased section still has keys"));
    return 0;
}
