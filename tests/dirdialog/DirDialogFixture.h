#pragma once

#include "common/TempDir.h"
#include "dirdialog/ShellDirDlg.h"
#include "dirdialog/ShellViews.h"
#include "platform/Mounts.h"
#include "platform/ProgramLocations.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace vexelto::testing {

// A home folder of the test's own with XDG documents and desktop folders, and
// a mount table without network shares unless the test gives one, so that
// neither the machine's folders nor its mounts decide a result.
class DirDialogTest : public ::testing::Test {
protected:
    DirDialogTest()
        : homeEnv_("HOME", home_.path().toLocal8Bit()),
          configEnv_("XDG_CONFIG_HOME", home_.file(".config").toLocal8Bit()),
          dataEnv_("XDG_DATA_HOME", home_.file(".local/share").toLocal8Bit())
    {
        home_.mkdir("Docs");
        home_.mkdir("Desk");
        home_.write(".config/user-dirs.dirs",
                    "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
    }

    QString home() const { return QDir(home_.path()).canonicalPath(); }
    // Windows takes the documents folder from the user's profile, not from $HOME.
#ifdef _WIN32
    QString documents() const { return QDir::cleanPath(QDir::fromNativeSeparators(SpecialFolderPath(CSIDL_PERSONAL))); }
#else
    QString documents() const { return home() + "/Docs"; }
#endif
    // A folder below the home folder, created.
    QString folder(const QString& name) const { return QDir(home_.mkdir(name)).canonicalPath(); }

    // The dialog is made on first use, so a test can give the mounts first.
    TShellDirDialog& dialog()
    {
        if (!dialog_)
            dialog_ = std::make_unique<TShellDirDialog>();
        return *dialog_;
    }
    void destroyDialog() { dialog_.reset(); }

    template <class T>
    T* control(const char* name)
    {
        T* found = dialog().findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    TShellTreeView* tree() { return control<TShellTreeView>("ShellTreeView"); }
    QComboBox* box() { return control<QComboBox>("cbxSelectedDir"); }
    QString boxText() { return box()->currentText(); }

    void mountNetworkShare(const QString& source, const QString& mountPoint)
    {
        mounts_.reset();  // restores the table before it, so it goes first
        mounts_ = std::make_unique<ScopedMountTable>(std::vector<MountEntry>{{source, mountPoint, "cifs"}});
    }

private:
    TempDir home_;
    ScopedEnv homeEnv_;
    ScopedEnv configEnv_;
    ScopedEnv dataEnv_;
    // The computer's own disks and no network share, so every test starts alike.
    static std::vector<MountEntry> LocalMounts()
    {
#ifdef _WIN32
        std::vector<MountEntry> local;
        for (const MountEntry& drive : SystemMounts())
            if (!IsNetworkFileSystem(drive.type))
                local.push_back(drive);
        return local;
#else
        return {{"/dev/root", "/", "ext4"}};
#endif
    }
    std::unique_ptr<ScopedMountTable> mounts_ = std::make_unique<ScopedMountTable>(LocalMounts());
    std::unique_ptr<TShellDirDialog> dialog_;
};

} // namespace vexelto::testing
