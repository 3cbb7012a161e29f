#pragma once

#include <string>

namespace vexelto {

// Whether the entry `name` of `folder` is one the system hides from a
// plain listing: a dot name on Linux; on Windows an entry marked hidden or
// system (a dot name is shown there, as Explorer shows it).
bool IsHiddenEntry(const std::string& folder, const std::string& name);

} // namespace vexelto
