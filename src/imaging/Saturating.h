#pragma once

// Sizes from a file's header multiplied and added without overflow: a result
// too large for 64 bits stays at the largest value, which every limit
// refuses. Internal.

#include <cstdint>
#include <limits>
#include <string>

namespace vexelto::imaging::detail {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

inline std::uint64_t SatAdd(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? kMaxU64 : r;
}

inline std::uint64_t SatMul(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? kMaxU64 : r;
}

// A byte count in whole MiB, rounded up: "413 MiB".
inline std::string MiB(std::uint64_t bytes)
{
    return std::to_string(bytes / (1 << 20) + (bytes % (1 << 20) != 0)) + " MiB";
}

} // namespace vexelto::imaging::detail
