/*
 * Keeps the folders that tests declare case-insensitive in a list guarded by a mutex. Each object
 * adds its folder when built and removes one copy when destroyed, and isDeclared compares the
 * names byte for byte.
 */
#include "platform/FileSystem.h"

#include <algorithm>
#include <mutex>

namespace vexelto {

namespace {
std::mutex g_declaredMutex;
std::vector<std::string> g_declaredCaseInsensitive;
} // namespace

bool ScopedCaseInsensitiveFolder::isDeclared(const std::string& folder)
{
    std::lock_guard lock(g_declaredMutex);
    return std::find(g_declaredCaseInsensitive.begin(), g_declaredCaseInsensitive.end(), folder)
           != g_declaredCaseInsensitive.end();
}

ScopedCaseInsensitiveFolder::ScopedCaseInsensitiveFolder(std::string folder) : m_folder(std::move(folder))
{
    std::lock_guard lock(g_declaredMutex);
    // Duplicates stay, so a folder declared by two objects remains declared until both are gone.
    g_declaredCaseInsensitive.push_back(m_folder);
}

ScopedCaseInsensitiveFolder::~ScopedCaseInsensitiveFolder()
{
    std::lock_guard lock(g_declaredMutex);
    const auto it = std::find(g_declaredCaseInsensitive.begin(), g_declaredCaseInsensitive.end(), m_folder);
    if (it != g_declaredCaseInsensitive.end())
        g_declaredCaseInsensitive.erase(it);
}

} // namespace vexelto
