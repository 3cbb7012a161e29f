#pragma once

#include <string>

namespace vexelto {

// A file name (the file system's bytes) as a folder that ignores letter case
// compares it, or folded further: two names that such a folder takes for one
// give the same key. UTF-8 names are decomposed (NFD), fully case-folded (ß
// and SS alike), decomposed again, and stripped of the code points that are
// ignored by default (older Linux case folding drops them); other names have
// their ASCII letters folded. Folding more than a file system does refuses a
// rare pair of names too many; folding less would let one BMP file replace
// another.
std::string FoldedName(const std::string& name);

} // namespace vexelto
