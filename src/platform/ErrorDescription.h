#pragma once

#include <QString>

namespace vexelto {

// The C library's English description of an errno value, whatever the
// process locale is; empty for a value it does not know.
QString EnglishErrorDescription(int error);

} // namespace vexelto
