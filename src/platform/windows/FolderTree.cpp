#include "platform/FolderTree.h"

#include "platform/FileSystem.h"
#include "platform/LongPath.h"
#include "platform/NativePath.h"
#include "platform/windows/WindowsFiles.h"

#include <shlobj.h>
#include <knownfolders.h>

#include <algorithm>
#include <cwctype>

namespace vexelto {

using namespace windows;

namespace {

// A name Windows itself would not make: characters it reserves, a trailing
// dot or blank (which Windows drops), or a device name ("CON", "com1.txt").
bool IsValidFolderName(const std::string& name)
{
    if (name.empty() || name.back() == '.' || name.back() == ' ')
        return false;
    for (const unsigned char c : name) {
        if (c < 0x20 || std::string_view("<>:\"|?*\\").find(char(c)) != std::string_view::npos)
            return false;
    }
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    static const std::string_view devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::find(std::begin(devices), std::end(devices), stem) != std::end(devices))
        return false;
    const bool numbered = stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT"))
                          && stem[3] >= '0' && stem[3] <= '9';
    return !numbered;
}

// The path of the folder handle refers to, without links, short names or
// mapped drives; empty when the system cannot tell.
std::string FinalPath(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length);
    }
    if (path.starts_with(L"\\\\?\\UNC\\"))
        path = L"\\\\" + path.substr(8);
    else if (path.starts_with(L"\\\\?\\"))
        path = path.substr(4);
    return Native(path);
}

// The folder at path and every folder that holds it, up to its root.
std::vector<std::string> FolderAndHolders(const std::string& path)
{
    std::vector<std::string> chain{path};
    for (std::string folder = path; FolderOf(folder) != folder && !NameOf(folder).empty();) {
        folder = FolderOf(folder);
        chain.push_back(folder);
    }
    return chain;
}

// Whether candidate is the folder kept or holds it: compared as files, by
// the kept folder's path as given and as the system resolves it.
bool HoldsKept(const EntryStatus& candidate, const std::string& kept)
{
    const UniqueHandle folder = OpenFolderPath(kept);
    if (!folder)
        return false;
    std::vector<std::string> paths = FolderAndHolders(AbsoluteCleanPath(kept, CurrentFolder()));
    if (const std::string final = FinalPath(folder.get()); !final.empty()) {
        const std::vector<std::string> resolved = FolderAndHolders(final);
        paths.insert(paths.end(), resolved.begin(), resolved.end());
    }
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
        const UniqueHandle holder = OpenFolderPath(path);
        const std::optional<EntryStatus> status = holder ? StatusAt(holder.get(), "") : std::nullopt;
        return status && status->isSameFile(candidate);
    });
}

// The folders Windows and its programs rely on: the profiles, the known
// folders of the user and of all users, Windows and the programs' folders.
std::vector<std::string> SystemFolders()
{
    static const KNOWNFOLDERID* const known[] = {
        &FOLDERID_Profile,         &FOLDERID_UserProfiles,    &FOLDERID_Public,          &FOLDERID_Desktop,
        &FOLDERID_Documents,       &FOLDERID_Downloads,       &FOLDERID_Music,           &FOLDERID_Pictures,
        &FOLDERID_Videos,          &FOLDERID_Favorites,       &FOLDERID_RoamingAppData,  &FOLDERID_LocalAppData,
        &FOLDERID_ProgramData,     &FOLDERID_StartMenu,       &FOLDERID_CommonStartMenu, &FOLDERID_Templates,
        &FOLDERID_PublicDesktop,   &FOLDERID_PublicDocuments, &FOLDERID_Windows,         &FOLDERID_System,
        &FOLDERID_ProgramFiles,    &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFilesCommon,
        &FOLDERID_UserProgramFiles,
    };
    std::vector<std::string> folders;
    for (const KNOWNFOLDERID* id : known) {
        PWSTR path = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(*id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path && *path)
            folders.push_back(Native(path));
        CoTaskMemFree(path);
    }
    return folders;
}

} // namespace

PathError MakeFolderBeneath(const std::string& folder, const std::string& name)
{
    const std::vector<std::string> parts = PathParts(name);
    std::string made = AbsoluteCleanPath(folder, CurrentFolder());
    const bool absolute = name.starts_with('/') || name.starts_with('\\') || (name.size() > 1 && name[1] == ':');
    if (absolute || std::find(parts.begin(), parts.end(), "..") != parts.end())
        return {JoinedPath(made, name), EXDEV};
    UniqueHandle at = OpenFolderPath(made);
    if (!at)
        return {made, errno};
    // Part by part, each made in the folder opened before it, through no link.
    for (const std::string& part : parts) {
        made = JoinedPath(made, part);
        if (!IsValidFolderName(part))
            return {made, EINVAL};
        if (!MakeFolderAt(at.get(), part) && errno != EEXIST)
            return {made, errno};
        at = OpenFolderAt(at.get(), part, FolderUse::Reach, Links::DoNotFollow);
        if (!at)
            return {made, errno == ELOOP ? EXDEV : errno};
    }
    return {made, 0};
}

bool IsMountRoot(const std::string& path)
{
    const std::optional<EntryStatus> status = StatusAt(kNoHandle, path.c_str());
    if (!status)
        return false;
    // A drive or share root, or a folder a volume is mounted on.
    std::wstring wide = Wide(AbsoluteCleanPath(path, CurrentFolder()));
    if (!wide.ends_with(L'\\'))
        wide += L'\\';
    wchar_t volume[64];
    return GetVolumeNameForVolumeMountPointW(wide.c_str(), volume, DWORD(std::size(volume)))
           || (status->isFolder() && NameOf(AbsoluteCleanPath(path, CurrentFolder())).empty());
}

bool IsKeptFolder(const ChosenFolder& folder, const std::vector<std::string>& kept)
{
    const std::optional<EntryStatus>& candidate = folder.status();
    // A link, junction or mount point is deleted as the link alone.
    if (!candidate || candidate->isLink())
        return false;
    if (!folder.parent())
        return true; // a drive or share root
    std::vector<std::string> all = SystemFolders();
    all.insert(all.end(), kept.begin(), kept.end());
    wchar_t drives[512];
    const DWORD length = GetLogicalDriveStringsW(DWORD(std::size(drives)), drives);
    for (const wchar_t* drive = drives; length > 0 && length < std::size(drives) && *drive; drive += wcslen(drive) + 1)
        all.push_back(Native(drive));
    return std::any_of(all.begin(), all.end(), [&](const std::string& path) { return HoldsKept(*candidate, path); });
}

} // namespace vexelto
