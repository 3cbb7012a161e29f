#include "platform/ErrorDescription.h"

#include <cstdlib>
#include <cstring>

namespace vexelto {

QString EnglishErrorDescription(int error)
{
    // The C run-time's own table, which is English in every language; it
    // names no code beyond its end.
    if (error <= 0 || error >= _sys_nerr)
        return QString();
    return QString::fromLatin1(std::strerror(error));
}

} // namespace vexelto
