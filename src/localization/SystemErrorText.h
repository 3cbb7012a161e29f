#pragma once

#include <QString>

namespace vexelto {

// The reason an operating-system call gave (an errno value) as text in the
// current language: the C library's English description, translated through
// the catalogues. The C library's own translations are not used, since they
// need a generated system locale that many desktops lack.
QString SystemErrorText(int error);

} // namespace vexelto
