#include "platform/Trash.h"

#include "platform/FolderTree.h"
#include "platform/SystemErrors.h"
#include "platform/windows/WindowsFiles.h"

#include <shellapi.h>

namespace vexelto {

using namespace windows;

namespace {

// The shell keeps a recycle bin on fixed drives only. Elsewhere (a network
// share, a removable drive) its delete with undo deletes for good without a
// word, so nothing there is handed to it.
int RecycleBinError(const std::wstring& path)
{
    if (path.size() >= MAX_PATH)
        return ENAMETOOLONG; // the shell's operations take no longer paths
    std::wstring root(path.size() + 1, L'\0');
    if (!GetVolumePathNameW(path.c_str(), root.data(), DWORD(root.size())))
        return ErrnoOf(GetLastError());
    root.resize(wcslen(root.c_str()));
    if (GetDriveTypeW(root.c_str()) != DRIVE_FIXED)
        return EXDEV;
    SHQUERYRBINFO bin{};
    bin.cbSize = sizeof bin;
    return SUCCEEDED(SHQueryRecycleBinW(root.c_str(), &bin)) ? 0 : ENOTSUP;
}

// SHFileOperationW answers with the old DE_ codes, or a Windows error.
int ErrnoOfShellResult(int result)
{
    switch (result) {
    case 0x75:   // DE_OPCANCELLED
    case 1223:   // ERROR_CANCELLED
        return ECANCELED;
    case 0x78:   // DE_ACCESSDENIEDSRC
        return EACCES;
    case 0x7C:   // DE_INVALIDFILES
        return ENOENT;
    case 0x7E:   // DE_ROOTDIR
        return EINVAL;
    default:
        return result < 0x71 ? ErrnoOf(DWORD(result)) : EIO;
    }
}

// The folder or file to the recycle bin with the shell's own delete:
// undo allowed, no question, the shell's error messages shown, and a web
// page's folder of files not taken along.
TrashMove ShellDelete(const std::string& path)
{
    std::wstring from = Wide(path);
    from.push_back(L'\0'); // a list of one path, ended by two nulls
    SHFILEOPSTRUCTW operation{};
    operation.hwnd = GetActiveWindow();
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_MULTIDESTFILES | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NO_CONNECTED_ELEMENTS;
    if (const int result = SHFileOperationW(&operation); result != 0)
        return TrashMove::With(TrashMove::Outcome::Failed, path, ErrnoOfShellResult(result));
    if (operation.fAnyOperationsAborted)
        return TrashMove::With(TrashMove::Outcome::Failed, path, ECANCELED);
    // Where the recycle bin keeps it is the shell's business: no name is given.
    return TrashMove::With(TrashMove::Outcome::Moved, {}, 0);
}

} // namespace

TrashMove MoveToTrash(const ChosenFolder& chosen)
{
    if (!chosen.status() || chosen.name().empty())
        return TrashMove::With(TrashMove::Outcome::Failed, chosen.path(), chosen.status() ? EINVAL : ENOENT);
    // The shell takes a path: it must still name the entry chosen.
    if (!chosen.isStillThere())
        return TrashMove::With(TrashMove::Outcome::Failed, chosen.path(), ESTALE);
    if (const int error = RecycleBinError(Wide(chosen.path())))
        return TrashMove::With(TrashMove::Outcome::NoTrash, chosen.path(), error);
    return ShellDelete(chosen.path());
}

TrashMove MoveToTrash(const std::string& path)
{
    if (path.empty())
        return TrashMove::With(TrashMove::Outcome::Failed, path, EINVAL);
    return MoveToTrash(ChosenFolder(path));
}

} // namespace vexelto
