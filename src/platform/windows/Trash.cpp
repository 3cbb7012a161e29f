#include "platform/Trash.h"

#include "platform/FolderTree.h"
#include "platform/SystemErrors.h"
#include "platform/windows/WindowsFiles.h"

#include <optional>

#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>
#include <wrl/client.h>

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

// The folder or file to the recycle bin with the shell's older delete
// call: undo allowed, no question, the shell's error messages shown, and a
// web page's folder of files not taken along.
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

// An error of the shell's file operation object as an errno value.
int ErrnoOfOperationResult(HRESULT result)
{
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED) || result == COPYENGINE_E_USER_CANCELLED)
        return ECANCELED;
    if (HRESULT_FACILITY(result) == FACILITY_WIN32)
        return ErrnoOf(DWORD(HRESULT_CODE(result)));
    return EIO;
}

// COM for this thread while in scope; the window thread has it already.
class ComApartment {
public:
    ComApartment() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT result() const { return m_result; }

private:
    HRESULT m_result;
};

// The same delete through the shell's file operation object, as Windows
// Vista and later do it. Nothing where the system has no such object or
// only a stand-in for it (wine 8): nothing has been done then, and the
// older call serves instead.
std::optional<TrashMove> ShellItemDelete(const std::string& path)
{
    const ComApartment com;
    // A thread of the other kind keeps it; the object works in either.
    if (FAILED(com.result()) && com.result() != RPC_E_CHANGED_MODE)
        return TrashMove::With(TrashMove::Outcome::Failed, path, ErrnoOfOperationResult(com.result()));
    Microsoft::WRL::ComPtr<IFileOperation> operation;
    if (FAILED(CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&operation))))
        return std::nullopt;
    Microsoft::WRL::ComPtr<IShellItem> item;
    HRESULT result = operation->SetOperationFlags(FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NO_CONNECTED_ELEMENTS);
    if (SUCCEEDED(result) && GetActiveWindow())
        result = operation->SetOwnerWindow(GetActiveWindow());
    if (SUCCEEDED(result))
        result = SHCreateItemFromParsingName(Wide(path).c_str(), nullptr, IID_PPV_ARGS(&item));
    if (SUCCEEDED(result))
        result = operation->DeleteItem(item.Get(), nullptr);
    if (SUCCEEDED(result))
        result = operation->PerformOperations();
    if (result == E_NOTIMPL)
        return std::nullopt;
    if (FAILED(result))
        return TrashMove::With(TrashMove::Outcome::Failed, path, ErrnoOfOperationResult(result));
    BOOL aborted = FALSE;
    if (SUCCEEDED(operation->GetAnyOperationsAborted(&aborted)) && aborted)
        return TrashMove::With(TrashMove::Outcome::Failed, path, ECANCELED);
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
    std::optional<TrashMove> move = ShellItemDelete(chosen.path());
    if (!move)
        move = ShellDelete(chosen.path());
    // A shell that says it moved what is still there has not.
    if (move->outcome == TrashMove::Outcome::Moved && chosen.isStillThere())
        return TrashMove::With(TrashMove::Outcome::Failed, chosen.path(), EIO);
    return *move;
}

TrashMove MoveToTrash(const std::string& path)
{
    if (path.empty())
        return TrashMove::With(TrashMove::Outcome::Failed, path, EINVAL);
    return MoveToTrash(ChosenFolder(path));
}

} // namespace vexelto
