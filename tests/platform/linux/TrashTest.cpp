#include "common/MountNamespace.h"
#include "common/TempDir.h"
#include "platform/FolderTree.h"
#include "platform/Trash.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vexelto {
namespace {

std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

mode_t ModeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The Path line of an info file, and whether its date line has the form the
// freedesktop.org trash rules give.
QString InfoPath(const std::string& infoFile)
{
    std::ifstream file(infoFile, std::ios::binary);
    const QString text = QString::fromStdString({std::istreambuf_iterator<char>(file), {}});
    const QRegularExpression form(
        "^\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$");
    const QRegularExpressionMatch match = form.match(text);
    return match.hasMatch() ? match.captured(1) : "not an info file: " + text;
}

class CurrentFolder {
public:
    explicit CurrentFolder(const QString& folder) : previous_(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(previous_); }

private:
    QString previous_;
};

class TrashTest : public ::testing::Test {
protected:
    TempDir dir;
    const QString home = dir.mkdir("home");
    ScopedEnv homeEnv{"HOME", home.toLocal8Bit()};
    // Relative: not to be used, so the default below the home folder counts.
    ScopedEnv dataEnv{"XDG_DATA_HOME", "relative/share"};
};

// A home without ~/.local/share: the trash is made there (0700), never in the
// current folder.
TEST_F(TrashTest, HomeTrashIsMadeWhenMissingAndNamesAreNumbered)
{
    const QString work = dir.mkdir("work");
    const CurrentFolder current(work);
    const QString doomed = dir.mkdir("home/old stuff");
    dir.write("home/old stuff/a.txt", "x");
    const QString trash = home + "/.local/share/Trash";

    TrashMove move = MoveToTrash(Native(doomed));
    ASSERT_EQ(move.outcome, TrashMove::Outcome::Moved) << move.failure << ": " << move.error;
    EXPECT_EQ(move.trashedAs, Native(trash + "/files/old stuff"));
    EXPECT_FALSE(QFileInfo::exists(doomed));
    EXPECT_TRUE(QFileInfo::exists(trash + "/files/old stuff/a.txt"));
    EXPECT_EQ(InfoPath(Native(trash + "/info/old stuff.trashinfo")),
              QString::fromStdString(Native(home)) + "/old%20stuff");
    for (const QString& made : {home + "/.local", home + "/.local/share", trash, trash + "/files", trash + "/info"})
        EXPECT_EQ(ModeOf(made), 0700u) << made.toStdString();
    EXPECT_TRUE(QDir(work).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // The same name again, a name that is no UTF-8, and a link, which goes as a link.
    dir.mkdir("home/old stuff");
    move = MoveToTrash(Native(doomed));
    EXPECT_EQ(move.trashedAs, Native(trash + "/files/old stuff.2"));
    EXPECT_TRUE(QFileInfo::exists(trash + "/info/old stuff.2.trashinfo"));
    const std::string odd = Native(home) + "/caf\xe9";
    ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
    move = MoveToTrash(odd);
    EXPECT_EQ(move.trashedAs, Native(trash) + "/files/caf\xe9");
    EXPECT_EQ(InfoPath(Native(trash) + "/info/caf\xe9.trashinfo"), QString::fromStdString(Native(home)) + "/caf%E9");
    // The temporary folder's removal passes over names that are no UTF-8.
    ::rmdir((Native(trash) + "/files/caf\xe9").c_str());
    ::unlink((Native(trash) + "/info/caf\xe9.trashinfo").c_str());
    const QString kept = dir.mkdir("kept");
    dir.write("kept/file", "x");
    ASSERT_TRUE(QFile::link(kept, home + "/link"));
    move = MoveToTrash(Native(home + "/link"));
    EXPECT_EQ(move.outcome, TrashMove::Outcome::Moved);
    EXPECT_TRUE(QFileInfo(trash + "/files/link").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(kept + "/file"));
}

// NAME.trashinfo must be a name too: a name over 245 bytes is cut in the
// trash (before its extension, never inside a UTF-8 character), numbered
// when the cut name is taken, and kept whole in the info file.
TEST_F(TrashTest, LongNamesAreCutInTheTrashAndKeptWholeInTheInfo)
{
    const std::string umlauts = [] {
        std::string text;
        for (int i = 0; i < 125; ++i)
            text += "\xc3\xa4";
        return text;
    }();
    const struct {
        std::string name;
        std::string trashed;
    } cases[] = {
        {std::string(246, 'a') + ".png", std::string(241, 'a') + ".png"},
        {std::string(246, 'a') + ".png", std::string(239, 'a') + ".png.2"},
        {std::string(250, 'b'), std::string(245, 'b')},
        {umlauts, umlauts.substr(0, 244)},
        {std::string(250, '\xff'), std::string(245, '\xff')},
        {std::string(245, 'c'), std::string(245, 'c')},
    };
    const std::string trash = Native(home) + "/.local/share/Trash";
    for (const auto& c : cases) {
        SCOPED_TRACE(QByteArray::fromStdString(c.trashed).toPercentEncoding().toStdString());
        const std::string original = Native(home) + "/" + c.name;
        std::ofstream(original) << "x";
        const TrashMove move = MoveToTrash(original);
        ASSERT_EQ(move.outcome, TrashMove::Outcome::Moved) << move.failure << ": " << move.error;
        EXPECT_EQ(move.trashedAs, trash + "/files/" + c.trashed);
        EXPECT_EQ(::access(move.trashedAs.c_str(), F_OK), 0);
        EXPECT_EQ(InfoPath(trash + "/info/" + c.trashed + ".trashinfo"), QString::fromStdString(TrashInfoPath(original)));
    }
}

TEST(TrashInfoTest, PathsArePercentEncoded)
{
    EXPECT_EQ(TrashInfoPath("/home/u/a b/%x/ä.png"), "/home/u/a%20b/%25x/%C3%A4.png");
    EXPECT_EQ(TrashInfoPath("rel/Az09-._~"), "rel/Az09-._~");
}

// A folder on another file system goes to that file system's own trash, or
// nowhere.
TEST_F(TrashTest, OtherFileSystemsUseTheTrashAtTheirTopOrNone)
{
    RUN_REST_IN_PRIVATE_MOUNT_NAMESPACE();
    const QString disk = dir.mkdir("disk");
    const ScopedMount mounted(disk, 256);
    if (!mounted.error().isEmpty())
        GTEST_SKIP() << "cannot mount a memory file system here: " << mounted.error().toStdString();
    const QString uid = QString::number(::geteuid());

    // .Trash without the sticky bit is not sound: $topdir/.Trash-$uid.
    ASSERT_TRUE(QDir().mkdir(disk + "/.Trash"));
    ASSERT_TRUE(QFile::setPermissions(disk + "/.Trash", QFile::Permissions(0x7777)));
    dir.mkdir("disk/sub/deep");
    dir.write("disk/sub/deep/f", "x");
    TrashMove move = MoveToTrash(Native(disk + "/sub/deep"));
    ASSERT_EQ(move.outcome, TrashMove::Outcome::Moved) << move.failure << ": " << move.error;
    const QString own = disk + "/.Trash-" + uid;
    EXPECT_EQ(move.trashedAs, Native(own + "/files/deep"));
    EXPECT_TRUE(QFileInfo::exists(own + "/files/deep/f"));
    EXPECT_EQ(InfoPath(Native(own + "/info/deep.trashinfo")), "sub/deep");
    EXPECT_EQ(ModeOf(own), 0700u);
    EXPECT_FALSE(QFileInfo::exists(home + "/.local"));

    // A sticky .Trash: $topdir/.Trash/$uid.
    ASSERT_EQ(::chmod(QFile::encodeName(disk + "/.Trash").constData(), 01777), 0);
    dir.mkdir("disk/second");
    move = MoveToTrash(Native(disk + "/second"));
    EXPECT_EQ(move.trashedAs, Native(disk + "/.Trash/" + uid + "/files/second"));
    EXPECT_EQ(InfoPath(Native(disk + "/.Trash/" + uid + "/info/second.trashinfo")), "second");

    // No sound trash: nothing moves and nothing is made elsewhere.
    const QString other = dir.mkdir("other");
    const ScopedMount otherMounted(other, 64);
    ASSERT_TRUE(otherMounted.error().isEmpty());
    const QString elsewhere = dir.mkdir("elsewhere");
    ASSERT_TRUE(QFile::link(elsewhere, other + "/.Trash-" + uid));
    const QString doomed = dir.mkdir("other/doomed");
    move = MoveToTrash(Native(doomed));
    EXPECT_EQ(move.outcome, TrashMove::Outcome::NoTrash);
    EXPECT_EQ(move.failure, Native(other + "/.Trash-" + uid));
    EXPECT_TRUE(QFileInfo::exists(doomed));
    EXPECT_TRUE(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_FALSE(QFileInfo::exists(home + "/.local"));
}

// The folder the user chose goes to the trash, or nothing does: one put in
// its place after the choice stays where it is, and the trash keeps no record.
TEST_F(TrashTest, OnlyTheChosenFolderGoesToTheTrash)
{
    const QString chosenPath = dir.mkdir("home/chosen");
    dir.write("home/chosen/mine.txt", "chosen");
    const ChosenFolder chosen(Native(chosenPath));
    ASSERT_EQ(::rename(Native(chosenPath).c_str(), Native(home + "/moved away").c_str()), 0);
    dir.mkdir("home/chosen");
    dir.write("home/chosen/other.txt", "someone else's");

    const TrashMove move = MoveToTrash(chosen);
    EXPECT_EQ(move.outcome, TrashMove::Outcome::Failed);
    EXPECT_EQ(move.error, ESTALE);
    EXPECT_TRUE(QFileInfo::exists(chosenPath + "/other.txt"));
    EXPECT_TRUE(QDir(home + "/.local/share/Trash/files").isEmpty());
    EXPECT_TRUE(QDir(home + "/.local/share/Trash/info").isEmpty());

    const ChosenFolder again(Native(chosenPath));
    ASSERT_EQ(MoveToTrash(again).outcome, TrashMove::Outcome::Moved);
    EXPECT_TRUE(QFileInfo::exists(home + "/.local/share/Trash/files/chosen/other.txt"));
}

} // namespace
} // namespace vexelto
