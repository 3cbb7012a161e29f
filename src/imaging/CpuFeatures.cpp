#include "imaging/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VEXELTO_X86 1
#endif

namespace vexelto::imaging::detail {

namespace {

#if defined(VEXELTO_X86)
// The feature detection runs before static constructors, but a call made
// from one could still come first: __builtin_cpu_init makes sure.
#define VEXELTO_HAS(feature) (__builtin_cpu_init(), __builtin_cpu_supports(feature))

__attribute__((target("avx"))) void ZeroUpperAvx()
{
    _mm256_zeroupper();
}
#endif

} // namespace

bool HaveSsse3()
{
#if defined(VEXELTO_X86)
    static const bool have = VEXELTO_HAS("ssse3");
    return have;
#else
    return false;
#endif
}

bool HaveSse41()
{
#if defined(VEXELTO_X86)
    static const bool have = VEXELTO_HAS("sse4.1");
    return have;
#else
    return false;
#endif
}

void ClearUpperVectorState()
{
#if defined(VEXELTO_X86)
    static const bool avx = VEXELTO_HAS("avx");
    if (avx)
        ZeroUpperAvx();
#endif
}

} // namespace vexelto::imaging::detail
