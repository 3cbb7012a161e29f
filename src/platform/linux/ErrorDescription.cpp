#include "platform/ErrorDescription.h"

#include <cstring>

namespace vexelto {

QString EnglishErrorDescription(int error)
{
    // strerrordesc_np: English whatever the process locale is.
    const char* description = ::strerrordesc_np(error);
    return description ? QString::fromUtf8(description) : QString();
}

} // namespace vexelto
