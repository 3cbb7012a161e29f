/*
 * Tests how the directory dialog reads its settings from one INI section and writes them back when
 * it is destroyed: history, size, position and file view, plus what happens with no section name
 * and with a folder that cannot be written. Each test writes an INI file into a settings folder
 * under the fixture's home, loads it with LoadFromIni, and checks the combo box, the geometry or
 * the file afterwards.
 */
#include "DirDialogFixture.h"

#include "common/LockedFolder.h"
#include "gui/DialogAnswers.h"
#include "gui/ScreenMonitors.h"
#include "support/IniFile.h"

#include <QComboBox>
#include <QFile>

namespace vexelto {
namespace {

class DirDialogSettingsTest : public testing::DirDialogTest {
protected:
    // folder() creates the settings folder and returns its canonical path, so repeated calls write
    // the same file.
    QString WriteIni(const QString& text)
    {
        const QString path = folder("settings") + "/vexelto.ini";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }

    // The combo box items in order, which is the dialog's history.
    QStringList History()
    {
        QStringList entries;
        for (int i = 0; i < box()->count(); ++i)
            entries << box()->itemText(i);
        return entries;
    }
};

TEST_F(DirDialogSettingsTest, ReadsFifteenHistoryEntriesAndCentresWithoutATop)
{
    const FixedMonitorSource monitor({{QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 960)}});
    ScopedMonitorSource scoped(monitor);
    // Keys History0 to History19 are written, History3 is then taken out and an empty History3
    // added; the expected list is 0 to 14 without 3, so only fifteen keys are read and the empty
    // one is skipped.
    QString text = "[Other]\nkey=1\n[ShellDir]\n";
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("History%1=/folder/%1\n").arg(i);
    text += "History3=\nLeft=77\nHeight=500\nFileview=1\n";
    const QString ini = WriteIni(text.replace("History3=/folder/3\n", ""));

    dialog().LoadFromIni(ini, "ShellDir");
    QStringList expected;
    for (int i = 0; i < 15; ++i) {
        if (i != 3)
            expected << QStringLiteral("/folder/%1").arg(i);
    }
    EXPECT_EQ(History(), expected);
    EXPECT_EQ(dialog().height(), 500);
    EXPECT_TRUE(control<QCheckBox>("cbxFiles")->isChecked());
    const QRect frame = dialog().frameGeometry();
    // Without a Top key, Left=77 is ignored and the frame is centred on the full 1600 × 1000
    // monitor, not on the 960-high work area.
    EXPECT_EQ(frame.left(), (1600 - frame.width()) / 2);
    EXPECT_EQ(frame.top(), (1000 - frame.height()) / 2);

    // With a top the window goes where the file says.
    const QString placed = WriteIni("[ShellDir]\nTop=120\nLeft=230\n");
    dialog().LoadFromIni(placed, "ShellDir");
    EXPECT_EQ(dialog().pos(), QPoint(230, 120));
    // The second file has no history and no Fileview key, so loading it replaces what the first
    // file gave.
    EXPECT_TRUE(History().isEmpty());
    EXPECT_FALSE(control<QCheckBox>("cbxFiles")->isChecked());
}

TEST_F(DirDialogSettingsTest, DestructionWritesTheSectionInOneSave)
{
    // History17 and Top are there to show that the section is erased before writing, while the
    // comment line and [Other] must survive.
    const QString ini = WriteIni("; kept comment\n[Other]\nkey=1\n[ShellDir]\nHistory0=/old\nHistory17=/stale\nTop=5\n");
    dialog().LoadFromIni(ini, "ShellDir");
    {
        ScopedDialogAnswers answers{QStringLiteral("/a"), QStringLiteral("/b")};
        QString dir;
        // Each answered call adds its folder after /old: /a as History1, then /b as History2.
        dialog().Execute("T", true, true, false, QString(), dir);
        dialog().Execute("T", true, true, false, QString(), dir);
    }
    dialog().move(40, 60);
    destroyDialog();

    const TIniFile file(ini);
    EXPECT_EQ(file.ReadString("ShellDir", "History0"), QStringLiteral("/old"));
    // As the box showed them.
    EXPECT_EQ(file.ReadString("ShellDir", "History1"), QDir::toNativeSeparators("/a"));
    EXPECT_EQ(file.ReadString("ShellDir", "History2"), QDir::toNativeSeparators("/b"));
    EXPECT_EQ(file.ReadString("ShellDir", "History17"), QString());  // the section was erased first
    // Top and Left come from the position the window has when it is destroyed.
    EXPECT_EQ(file.ReadInteger("ShellDir", "Top", -1), 60);
    EXPECT_EQ(file.ReadInteger("ShellDir", "Left", -1), 40);
    EXPECT_GT(file.ReadInteger("ShellDir", "Height", -1), 0);
    EXPECT_GT(file.ReadInteger("ShellDir", "DirWidth", -1), 0);
    EXPECT_GT(file.ReadInteger("ShellDir", "FileWidth", -1), 0);
    EXPECT_EQ(file.ReadString("ShellDir", "Fileview"), QStringLiteral("0"));
    EXPECT_EQ(file.ReadString("Other", "key"), QStringLiteral("1"));
    QFile raw(ini);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().startsWith("; kept comment\n"));
}

TEST_F(DirDialogSettingsTest, NothingIsWrittenWithoutAFileAndAFailedSaveIsReported)
{
    // An empty section name: destroying the dialog must not create the file.
    const QString unnamed = folder("settings") + "/never.ini";
    dialog().LoadFromIni(unnamed, QString());
    destroyDialog();
    EXPECT_FALSE(QFile::exists(unnamed));

    const QString ini = WriteIni("[ShellDir]\nHistory0=/old\n");
    dialog().LoadFromIni(ini, "ShellDir");
    // Locked only after loading, so the read succeeds and only the save on destruction is refused.
    LockedFolder locked(folder("settings"));
    if (!locked.locked())
        GTEST_SKIP() << "the folder cannot be locked here";
    // Records the error box the failed save raises, which the two checks below inspect.
    ScopedDialogAnswers answers;
    destroyDialog();
    ASSERT_EQ(DialogAnswers::shown().size(), 1);
    EXPECT_TRUE(DialogAnswers::lastShown().text.startsWith("Unable to write to"));
    // The refused save leaves the file's old content.
    EXPECT_EQ(TIniFile(ini).ReadString("ShellDir", "History0"), QStringLiteral("/old"));
}

} // namespace
} // namespace vexelto
