#include "platform/Allocator.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vexelto {

void LimitAllocatorArenas()
{
#if defined(__GLIBC__)
    // One arena: a few large allocations per image, so no lock contention to
    // speak of; measured 42 MiB instead of 54 MiB peak for 24 Full HD images
    // on two workers, at the same speed.
    mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace vexelto
