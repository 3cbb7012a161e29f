#pragma once

// The errno values the program names in its own reasons. MinGW's C library
// lacks a few that Linux has; on Windows they get numbers of their own,
// above every number MinGW uses.

#include <cerrno>

#ifdef _WIN32
#ifndef ESTALE
#define ESTALE 1001
#endif
#ifndef EDQUOT
#define EDQUOT 1002
#endif
#ifndef EHOSTDOWN
#define EHOSTDOWN 1003
#endif
#endif
