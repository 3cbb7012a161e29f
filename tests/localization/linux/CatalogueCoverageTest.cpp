// Linux only: it reads the sources with the host's xgettext, which a Windows
// program under wine cannot start; the check is of the sources, the same for both.

#include "common/TempDir.h"

#include "localization/MoCatalog.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>

using namespace vexelto;

namespace {

struct Message {
    QString context; // empty for _(); the domain for dgettext() and DialogsText()
    QString id;
};

// Every call that hands a literal text to the translation layer, with the
// context its texts are looked up in. Calls with the context (or domain) as
// an argument are read in one pass; the others name theirs here.
struct Pass {
    QStringList keywords;
    QString context; // for texts read without one
};
const Pass Passes[] = {
    {{"-k_", "-kN_", "-kdgettext:1c,2", "-kQT_TRANSLATE_NOOP:1c,2", "-ktranslate:1c,2"}, QString()},
    {{"-kBuiltInText"}, "BuiltIn"},
    {{"-kDialogsText"}, "dialogs"},
};

// Texts the program passes on purpose without an entry: the option dialog's
// designed caption, which every caller replaces by its own title.
const QSet<QString> NoEntryWanted = {"dialogs\x1f" "Dialog"};

QStringList sourceFiles()
{
    QStringList files;
    QDirIterator it(VEXELTO_SOURCE_DIR, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

QString unescape(const QString& quoted)
{
    QString text;
    for (qsizetype i = 1; i + 1 < quoted.size(); ++i) {
        QChar c = quoted.at(i);
        if (c == '\\' && i + 2 < quoted.size()) {
            const QChar e = quoted.at(++i);
            c = e == 'n' ? QChar('\n') : e == 'r' ? QChar('\r') : e == 't' ? QChar('\t') : e;
        }
        text += c;
    }
    return text;
}

// Reads msgctxt/msgid pairs of a .pot file.
QList<Message> readTemplate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Message> messages;
    Message current;
    QString* field = nullptr;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith("msgctxt ")) {
            current = {};
            current.context = unescape(line.mid(8));
            field = &current.context;
        } else if (line.startsWith("msgid ")) {
            if (!field || field != &current.context)
                current = {};
            current.id = unescape(line.mid(6));
            field = &current.id;
        } else if (line.startsWith("msgstr")) {
            if (!current.id.isEmpty())
                messages << current;
            current = {};
            field = nullptr;
        } else if (line.startsWith('"') && field) {
            *field += unescape(line);
        }
    }
    return messages;
}

QStringList domainsFor(const QString& context)
{
    if (context.isEmpty())
        return {"default"};
    if (context == "BuiltIn")
        return {"default", "formkit", "units"};
    if (QStringList{"default", "dialogs", "formkit", "units"}.contains(context))
        return {context};
    return {}; // a context of Qt's own classes
}

TEST(GermanCatalogues, EveryTextTheProgramTranslatesHasAnEntry)
{
    TempDir dir;
    QList<Message> messages;
    for (const Pass& pass : Passes) {
        const QString pot = dir.file("program.pot");
        QProcess xgettext;
        // "-k" alone forgets xgettext's own keywords.
        xgettext.start("xgettext", QStringList{"--language=C++", "--from-code=UTF-8", "-o", pot, "-k"}
                                       + pass.keywords + sourceFiles());
        ASSERT_TRUE(xgettext.waitForFinished(60000));
        ASSERT_EQ(xgettext.exitCode(), 0) << xgettext.readAllStandardError().toStdString();
        for (Message m : readTemplate(pot)) {
            if (m.context.isEmpty())
                m.context = pass.context;
            messages << m;
        }
        QFile::remove(pot);
    }

    QHash<QString, MoCatalog> german;
    for (const QString domain : {"default", "dialogs", "formkit", "units"}) {
        auto catalogue = MoCatalog::load(":/locale/de/LC_MESSAGES/" + domain + ".mo");
        ASSERT_TRUE(catalogue.has_value()) << domain.toStdString();
        german.insert(domain, *catalogue);
    }

    QStringList missing;
    bool sawBuiltInVersion = false;
    for (const Message& m : messages) {
        sawBuiltInVersion |= m.context == "BuiltIn" && m.id == "Version";
        if (NoEntryWanted.contains(m.context + '\x1f' + m.id))
            continue;
        const QStringList domains = domainsFor(m.context);
        const QString key = QString(m.id).remove('\r');
        const bool found = std::any_of(domains.begin(), domains.end(), [&](const QString& d) {
            return !german[d].find(key).isNull();
        });
        if (!domains.isEmpty() && !found)
            missing << (m.context.isEmpty() ? "default" : m.context) + ": \"" + m.id + '"';
    }
    EXPECT_TRUE(sawBuiltInVersion) << "the extraction found none of the known texts";
    EXPECT_TRUE(missing.isEmpty()) << "no German entry for:\n" << missing.join('\n').toStdString();
}

} // namespace
