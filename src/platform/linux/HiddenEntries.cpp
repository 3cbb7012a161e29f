/*
 * Names beginning with a dot count as hidden, whatever the folder.
 */
#include "platform/HiddenEntries.h"

namespace vexelto {

bool IsHiddenEntry(const std::string&, const std::string& name)
{
    return name.starts_with('.');
}

} // namespace vexelto
