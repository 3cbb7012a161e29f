#pragma once

#include <QString>

namespace vexelto {

// Home folder of the user the program runs as in the account database (not
// $HOME); empty when it cannot be read.
QString AccountHomeFolder();

} // namespace vexelto
