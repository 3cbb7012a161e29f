#include "imaging/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

namespace vexelto::imaging::detail {

namespace {

constexpr std::uint32_t Pack(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

// Open-addressing set of at most 256 packed colours; stops counting beyond.
class SmallColourTable {
public:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr std::size_t kSlots = 1024;

    SmallColourTable() { m_keys.fill(kEmpty); }

    // Returns the slot of the colour, inserting it; -1 when a 257th colour arrives.
    int insert(std::uint32_t colour)
    {
        std::size_t slot = hash(colour);
        while (m_keys[slot] != kEmpty) {
            if (m_keys[slot] == colour)
                return static_cast<int>(slot);
            slot = (slot + 1) & (kSlots - 1);
        }
        if (m_count == 256)
            return -1;
        m_keys[slot] = colour;
        ++m_count;
        return static_cast<int>(slot);
    }
    // The slot of the colour, or -1 when it is not in the table.
    int find(std::uint32_t colour) const
    {
        std::size_t slot = hash(colour);
        while (m_keys[slot] != colour) {
            if (m_keys[slot] == kEmpty)
                return -1;
            slot = (slot + 1) & (kSlots - 1);
        }
        return static_cast<int>(slot);
    }
    std::uint32_t key(std::size_t slot) const { return m_keys[slot]; }
    std::uint8_t value(std::size_t slot) const { return m_values[slot]; }
    void setValue(std::size_t slot, std::uint8_t v) { m_values[slot] = v; }

private:
    static std::size_t hash(std::uint32_t colour) { return (colour * 2654435761u) >> 22; }

    std::array<std::uint32_t, kSlots> m_keys{};
    std::array<std::uint8_t, kSlots> m_values{};
    unsigned m_count = 0;
};

// Nearest palette entry by squared RGB distance. The colour cube is split
// into cells; the first query in a cell lists the entries that can be
// nearest to any colour in it (those whose distance to the cell's box is at
// most the smallest farthest-distance), sorted by that distance, and later
// queries search only those. Lists of 8-wide cells are built from the lists
// of the 16-wide cells around them, so no build looks at all 256 entries
// more than 16³ times.
class NearestColour {
public:
    // The entry's colour rides along in what would be padding, so a search
    // reads one word per candidate.
    struct Candidate {
        int cellDistance;
        std::uint8_t index, r, g, b;
    };

private:
    static constexpr std::uint32_t kUnbuilt = std::numeric_limits<std::uint32_t>::max();

    // One level of cells, 2^shift wide. Each cell's list is packed in one
    // word: its start in the pool times 512 plus its length (at most 256).
    struct Level {
        int shift;
        std::vector<std::uint32_t> list;

        explicit Level(int cellShift)
            : shift(cellShift)
            , list(std::size_t{1} << (3 * (8 - cellShift)), kUnbuilt)
        {
        }
        std::uint32_t start(std::size_t cell) const { return list[cell] >> 9; }
        std::uint32_t count(std::size_t cell) const { return list[cell] & 511; }
        std::size_t cell(int r, int g, int b) const
        {
            const int bits = 8 - shift;
            return (std::size_t(r >> shift) << (2 * bits)) | (std::size_t(g >> shift) << bits) | std::size_t(b >> shift);
        }
    };

    static constexpr int kFineShift = 3;
    // Lists shorter than this repeat their last candidate, which never
    // beats itself.
    static constexpr std::size_t kAtLeast = 4;

    static int DistanceTo(const Candidate& c, int r, int g, int b)
    {
        const int dr = c.r - r, dg = c.g - g, db = c.b - b;
        return dr * dr + dg * dg + db * db;
    }
    // The fine level's cell, with the shift known to the compiler.
    static std::size_t FineCell(int r, int g, int b)
    {
        constexpr int bits = 8 - kFineShift;
        return (std::size_t(r >> kFineShift) << (2 * bits)) | (std::size_t(g >> kFineShift) << bits)
               | std::size_t(b >> kFineShift);
    }

public:
    // Lists stop being kept beyond this many entries; later cells are
    // searched in full instead.
    static constexpr std::size_t kMaxPool = std::size_t{1} << 20;
    static constexpr std::uint64_t kWorstCaseBytes =
        ((std::uint64_t{1} << 12) + (std::uint64_t{1} << 15)) * 4 + kMaxPool * sizeof(Candidate);

    explicit NearestColour(const std::vector<Rgb>& palette)
        : m_size(palette.size())
        , m_coarse(4)
        , m_fine(kFineShift)
    {
        for (std::size_t i = 0; i < palette.size(); ++i) {
            m_r[i] = palette[i].r;
            m_g[i] = palette[i].g;
            m_b[i] = palette[i].b;
        }
        for (std::size_t i = 0; i < 256; ++i)
            m_all[i] = {0, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(m_r[i]),
                        static_cast<std::uint8_t>(m_g[i]), static_cast<std::uint8_t>(m_b[i])};
        m_candidates.reserve(1 << 16);
    }

    std::uint8_t find(int r, int g, int b)
    {
        const std::uint32_t list = listOf(r, g, b);
        return list == kUnbuilt ? searchAll(r, g, b) : search(list, r, g, b);
    }

    // The nearest entry where one may be nearer than the square root of
    // within2; else -1, which spares the search.
    int findNearerThan(int r, int g, int b, int within2)
    {
        const std::uint32_t list = listOf(r, g, b);
        if (list == kUnbuilt)
            return searchAll(r, g, b);
        return m_candidates[list >> 9].cellDistance < within2 ? search(list, r, g, b) : -1;
    }

private:
    // The fine cell's list, built when first asked for; kUnbuilt when the
    // pool has no room left.
    std::uint32_t listOf(int r, int g, int b)
    {
        const std::size_t cell = FineCell(r, g, b);
        const std::uint32_t list = m_fine.list[cell];
        if (list != kUnbuilt)
            return list;
        const std::size_t coarse = m_coarse.cell(r, g, b);
        if (m_coarse.list[coarse] == kUnbuilt && !build(m_coarse, coarse, r, g, b, nullptr, m_size))
            return kUnbuilt;
        if (!build(m_fine, cell, r, g, b, &m_coarse, coarse))
            return kUnbuilt;
        return m_fine.list[cell];
    }

    std::uint8_t search(std::uint32_t list, int r, int g, int b) const
    {
        const Candidate* candidate = m_candidates.data() + (list >> 9);
        // The first kAtLeast without a branch (lists are padded to that
        // many), which is all most searches need: a branch that cannot be
        // foreseen costs more than the sums.
        int bestDistance = DistanceTo(candidate[0], r, g, b);
        std::uint8_t best = candidate[0].index;
        for (std::size_t k = 1; k < kAtLeast; ++k) {
            const int distance = DistanceTo(candidate[k], r, g, b);
            best = distance < bestDistance ? candidate[k].index : best;
            bestDistance = std::min(bestDistance, distance);
        }
        // Sorted by their distance to the cell: once that alone is no
        // better, no later candidate can win.
        const Candidate* end = candidate + (list & 511);
        for (candidate += kAtLeast; candidate < end && candidate->cellDistance < bestDistance; ++candidate) {
            const int distance = DistanceTo(*candidate, r, g, b);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = candidate->index;
            }
        }
        return best;
    }

    std::uint8_t searchAll(int r, int g, int b) const
    {
        int bestDistance = std::numeric_limits<int>::max();
        std::size_t best = 0;
        for (std::size_t i = 0; i < m_size; ++i) {
            const int dr = m_r[i] - r, dg = m_g[i] - g, db = m_b[i] - b;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return static_cast<std::uint8_t>(best);
    }

    // Lists the cell's candidates, chosen from the parent level's list of
    // the cell around it, or from the whole palette without a parent; false
    // when the pool has no room left.
    bool build(Level& level, std::size_t cell, int r, int g, int b, const Level* parent, std::size_t parentCell)
    {
        const std::size_t n = parent ? parent->count(parentCell) : m_size;
        const std::size_t room = m_candidates.size() + std::max(n, kAtLeast);
        if (room > kMaxPool)
            return false;
        // Room first, so the parent's list stays where it is while read.
        if (m_candidates.capacity() < room)
            m_candidates.reserve(std::min(std::max(2 * m_candidates.capacity(), room), kMaxPool));
        const Candidate* from = parent ? m_candidates.data() + parent->start(parentCell) : m_all.data();
        const int mask = (1 << level.shift) - 1;
        const int r0 = r & ~mask, g0 = g & ~mask, b0 = b & ~mask;
        std::array<int, 256> nearDistance{};
        int bound = std::numeric_limits<int>::max();
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = from[k].index;
            const int nr = std::max(0, std::max(r0 - m_r[i], m_r[i] - r0 - mask));
            const int ng = std::max(0, std::max(g0 - m_g[i], m_g[i] - g0 - mask));
            const int nb = std::max(0, std::max(b0 - m_b[i], m_b[i] - b0 - mask));
            nearDistance[k] = nr * nr + ng * ng + nb * nb;
            const int fr = std::max(std::abs(m_r[i] - r0), std::abs(m_r[i] - r0 - mask));
            const int fg = std::max(std::abs(m_g[i] - g0), std::abs(m_g[i] - g0 - mask));
            const int fb = std::max(std::abs(m_b[i] - b0), std::abs(m_b[i] - b0 - mask));
            bound = std::min(bound, fr * fr + fg * fg + fb * fb);
        }
        const std::size_t start = m_candidates.size();
        for (std::size_t k = 0; k < n; ++k)
            if (nearDistance[k] <= bound)
                m_candidates.push_back({nearDistance[k], from[k].index, from[k].r, from[k].g, from[k].b});
        std::sort(m_candidates.begin() + static_cast<std::ptrdiff_t>(start), m_candidates.end(),
                  [](const Candidate& a, const Candidate& c) { return a.cellDistance < c.cellDistance; });
        while (m_candidates.size() - start < kAtLeast && m_candidates.size() > start)
            m_candidates.push_back(m_candidates.back());
        level.list[cell] = static_cast<std::uint32_t>(start << 9 | (m_candidates.size() - start));
        return true;
    }

    std::size_t m_size;
    std::array<int, 256> m_r{}, m_g{}, m_b{};
    std::array<Candidate, 256> m_all{};
    Level m_coarse;
    Level m_fine;
    std::vector<Candidate> m_candidates;
};

// ---- Wu's colour quantizer (Graphics Gems II) on a 32³ histogram ----

constexpr int kSide = 33; // one empty plane in front of each axis for the cumulative sums

inline std::size_t Cell(int r, int g, int b)
{
    return static_cast<std::size_t>((r * kSide + g) * kSide + b);
}

struct Moments {
    std::vector<std::int64_t> w, r, g, b;
    std::vector<double> sq;
    Moments()
        : w(kSide * kSide * kSide), r(w.size()), g(w.size()), b(w.size()), sq(w.size())
    {
    }
};

struct Box {
    int r0 = 0, r1 = 0, g0 = 0, g1 = 0, b0 = 0, b1 = 0; // lower bounds exclusive
    std::int64_t volume = 0;
};

enum class Axis { R, G, B };

template <typename T>
T Volume(const Box& c, const std::vector<T>& m)
{
    return m[Cell(c.r1, c.g1, c.b1)] - m[Cell(c.r1, c.g1, c.b0)] - m[Cell(c.r1, c.g0, c.b1)]
           + m[Cell(c.r1, c.g0, c.b0)] - m[Cell(c.r0, c.g1, c.b1)] + m[Cell(c.r0, c.g1, c.b0)]
           + m[Cell(c.r0, c.g0, c.b1)] - m[Cell(c.r0, c.g0, c.b0)];
}

std::int64_t Bottom(const Box& c, Axis axis, const std::vector<std::int64_t>& m)
{
    switch (axis) {
    case Axis::R:
        return -m[Cell(c.r0, c.g1, c.b1)] + m[Cell(c.r0, c.g1, c.b0)] + m[Cell(c.r0, c.g0, c.b1)]
               - m[Cell(c.r0, c.g0, c.b0)];
    case Axis::G:
        return -m[Cell(c.r1, c.g0, c.b1)] + m[Cell(c.r1, c.g0, c.b0)] + m[Cell(c.r0, c.g0, c.b1)]
               - m[Cell(c.r0, c.g0, c.b0)];
    case Axis::B:
        return -m[Cell(c.r1, c.g1, c.b0)] + m[Cell(c.r1, c.g0, c.b0)] + m[Cell(c.r0, c.g1, c.b0)]
               - m[Cell(c.r0, c.g0, c.b0)];
    }
    return 0;
}

std::int64_t Top(const Box& c, Axis axis, int pos, const std::vector<std::int64_t>& m)
{
    switch (axis) {
    case Axis::R:
        return m[Cell(pos, c.g1, c.b1)] - m[Cell(pos, c.g1, c.b0)] - m[Cell(pos, c.g0, c.b1)]
               + m[Cell(pos, c.g0, c.b0)];
    case Axis::G:
        return m[Cell(c.r1, pos, c.b1)] - m[Cell(c.r1, pos, c.b0)] - m[Cell(c.r0, pos, c.b1)]
               + m[Cell(c.r0, pos, c.b0)];
    case Axis::B:
        return m[Cell(c.r1, c.g1, pos)] - m[Cell(c.r1, c.g0, pos)] - m[Cell(c.r0, c.g1, pos)]
               + m[Cell(c.r0, c.g0, pos)];
    }
    return 0;
}

double Variance(const Box& c, const Moments& m)
{
    const double dr = static_cast<double>(Volume(c, m.r));
    const double dg = static_cast<double>(Volume(c, m.g));
    const double db = static_cast<double>(Volume(c, m.b));
    const double w = static_cast<double>(Volume(c, m.w));
    return Volume(c, m.sq) - (dr * dr + dg * dg + db * db) / w;
}

struct Sums {
    std::int64_t r = 0, g = 0, b = 0, w = 0;
};

double Maximize(const Box& c, Axis axis, int first, int last, int& cut, const Sums& whole, const Moments& m)
{
    const Sums base{Bottom(c, axis, m.r), Bottom(c, axis, m.g), Bottom(c, axis, m.b), Bottom(c, axis, m.w)};
    double best = 0;
    cut = -1;
    for (int i = first; i < last; ++i) {
        Sums half{base.r + Top(c, axis, i, m.r), base.g + Top(c, axis, i, m.g), base.b + Top(c, axis, i, m.b),
                  base.w + Top(c, axis, i, m.w)};
        if (half.w == 0)
            continue;
        double score = (double(half.r) * half.r + double(half.g) * half.g + double(half.b) * half.b) / half.w;
        half = {whole.r - half.r, whole.g - half.g, whole.b - half.b, whole.w - half.w};
        if (half.w == 0)
            continue;
        score += (double(half.r) * half.r + double(half.g) * half.g + double(half.b) * half.b) / half.w;
        if (score > best) {
            best = score;
            cut = i;
        }
    }
    return best;
}

bool CutBox(Box& set1, Box& set2, const Moments& m)
{
    const Sums whole{Volume(set1, m.r), Volume(set1, m.g), Volume(set1, m.b), Volume(set1, m.w)};
    int cutR = 0, cutG = 0, cutB = 0;
    const double maxR = Maximize(set1, Axis::R, set1.r0 + 1, set1.r1, cutR, whole, m);
    const double maxG = Maximize(set1, Axis::G, set1.g0 + 1, set1.g1, cutG, whole, m);
    const double maxB = Maximize(set1, Axis::B, set1.b0 + 1, set1.b1, cutB, whole, m);

    set2.r1 = set1.r1;
    set2.g1 = set1.g1;
    set2.b1 = set1.b1;
    if (maxR >= maxG && maxR >= maxB) {
        if (cutR < 0)
            return false;
        set2.r0 = set1.r1 = cutR;
        set2.g0 = set1.g0;
        set2.b0 = set1.b0;
    } else if (maxG >= maxR && maxG >= maxB) {
        set2.g0 = set1.g1 = cutG;
        set2.r0 = set1.r0;
        set2.b0 = set1.b0;
    } else {
        set2.b0 = set1.b1 = cutB;
        set2.r0 = set1.r0;
        set2.g0 = set1.g0;
    }
    set1.volume = std::int64_t{set1.r1 - set1.r0} * (set1.g1 - set1.g0) * (set1.b1 - set1.b0);
    set2.volume = std::int64_t{set2.r1 - set2.r0} * (set2.g1 - set2.g0) * (set2.b1 - set2.b0);
    return true;
}

template <typename T>
void Accumulate(std::vector<T>& m)
{
    // area[b]: the sums over g' <= g and b' <= b within the plane r.
    std::array<T, kSide> area{};
    for (int r = 1; r < kSide; ++r) {
        area.fill(T{});
        for (int g = 1; g < kSide; ++g) {
            T line{};
            for (int b = 1; b < kSide; ++b) {
                line += m[Cell(r, g, b)];
                area[static_cast<std::size_t>(b)] += line;
                m[Cell(r, g, b)] = m[Cell(r - 1, g, b)] + area[static_cast<std::size_t>(b)];
            }
        }
    }
}

struct Worst {
    int distance = -1;
    Rgb colour;
};

// The pixels the refinement looks at: all of them up to kMaxSamples, else
// one from each run of `step`, at a position that varies from run to run so
// that a pattern repeating with the step is not sampled in one phase only.
// Taken as the rows go by.
class PixelSampler {
public:
    static constexpr std::size_t kMaxSamples = std::size_t{1} << 16;

    PixelSampler(std::uint32_t width, std::uint32_t height)
        : m_width(width)
        , m_pixels(std::size_t{width} * height)
        , m_step(std::max<std::size_t>(1, (m_pixels + kMaxSamples - 1) / kMaxSamples))
        , m_next(pick())
    {
        m_samples.reserve(std::min(m_pixels, kMaxSamples));
    }

    // The next row from the top.
    void addRow(const std::uint8_t* bgr)
    {
        const std::size_t rowEnd = m_rowStart + m_width;
        for (; m_next < rowEnd; m_next = pick()) {
            const std::uint8_t* px = bgr + (m_next - m_rowStart) * 3;
            m_samples.push_back(Rgb{px[2], px[1], px[0]});
        }
        m_rowStart = rowEnd;
    }

    const std::vector<Rgb>& samples() const { return m_samples; }

private:
    // The pixel of the next run; past the end when there is none.
    std::size_t pick()
    {
        if (m_run >= m_pixels)
            return std::numeric_limits<std::size_t>::max();
        m_jitter = m_jitter * 1664525u + 1013904223u;
        const std::size_t i = std::min(m_pixels - 1, m_run + (m_step > 1 ? (m_jitter >> 8) % m_step : 0));
        m_run += m_step;
        return i;
    }

    std::size_t m_width;
    std::size_t m_pixels;
    std::size_t m_step;
    std::size_t m_run = 0;
    std::uint32_t m_jitter = 0x9E3779B9u;
    std::size_t m_next;
    std::size_t m_rowStart = 0;
    std::vector<Rgb> m_samples;
};

// Adds, for the entries with the largest summed error first, the colour
// each serves worst, while there is room; false when nothing was added.
bool GrowFromWorst(std::vector<Rgb>& palette, unsigned maxColours, const std::vector<double>& error,
                   const std::vector<Worst>& worst)
{
    std::vector<std::size_t> order(error.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return error[a] > error[b]; });
    const std::size_t before = palette.size();
    for (std::size_t k = 0; k < order.size() && palette.size() < maxColours; ++k) {
        const Worst& w = worst[order[k]];
        if (w.distance > 0 && std::find(palette.begin(), palette.end(), w.colour) == palette.end())
            palette.push_back(w.colour);
    }
    return palette.size() > before;
}

// Moves entries that serve little to the colours worst served by the
// entries with the largest summed error (the idea of Patanè and Russo's
// enhanced LBG): an entry's worth is its pixel count times the squared
// distance to its nearest other entry, at most what losing it would cost,
// and an entry moves when that is below kSplitGain of the summed error of
// the entry it would split. True when an entry moved.
bool Relocate(std::vector<Rgb>& palette, const std::vector<Sums>& sums, const std::vector<double>& error,
              const std::vector<Worst>& worst)
{
    constexpr double kSplitGain = 0.7;
    constexpr int kMaxMoves = 16;
    const std::size_t n = palette.size();
    std::vector<double> worth(n);
    std::vector<std::size_t> neighbour(n);
    for (std::size_t j = 0; j < n; ++j) {
        int nearest = std::numeric_limits<int>::max();
        for (std::size_t k = 0; k < n; ++k) {
            const int dr = palette[j].r - palette[k].r, dg = palette[j].g - palette[k].g,
                      db = palette[j].b - palette[k].b;
            const int d = dr * dr + dg * dg + db * db;
            if (k != j && d < nearest) {
                nearest = d;
                neighbour[j] = k;
            }
        }
        // An entry no sample reached may still serve pixels between the samples.
        worth[j] = sums[j].w > 0 ? double(sums[j].w) * nearest : std::numeric_limits<double>::infinity();
    }
    std::vector<std::size_t> byError(n), byWorth(n);
    for (std::size_t i = 0; i < n; ++i)
        byError[i] = byWorth[i] = i;
    std::stable_sort(byError.begin(), byError.end(), [&](std::size_t a, std::size_t b) { return error[a] > error[b]; });
    std::stable_sort(byWorth.begin(), byWorth.end(), [&](std::size_t a, std::size_t b) { return worth[a] < worth[b]; });
    std::vector<bool> touched(n);
    int moved = 0;
    std::size_t donor = 0;
    for (std::size_t k = 0; k < n && moved < kMaxMoves; ++k) {
        const std::size_t split = byError[k];
        if (touched[split] || worst[split].distance <= 0)
            continue;
        while (donor < n && (touched[byWorth[donor]] || byWorth[donor] == split))
            ++donor;
        if (donor == n || worth[byWorth[donor]] >= kSplitGain * error[split])
            break;
        const std::size_t j = byWorth[donor];
        palette[j] = worst[split].colour;
        touched[j] = touched[split] = touched[neighbour[j]] = true;
        ++moved;
    }
    return moved > 0;
}

// k-means rounds over the pixels themselves, which tells apart colours that
// share a histogram cell. Entries left free (the histogram had fewer
// occupied cells than entries) go to the colours worst served, one more per
// entry and round, and entries that serve little move there too; extra
// rounds run while the table changes so, a few for moves and as many as
// doubling from one entry to 256 takes for growth.
void RefineKMeans(std::vector<Rgb>& palette, const std::vector<Rgb>& samples, unsigned maxColours, int rounds)
{
    constexpr int kMoveRounds = 2;
    constexpr int kGrowthRounds = 8;
    for (int round = 0; round < rounds + kGrowthRounds; ++round) {
        NearestColour nearest(palette);
        std::vector<Sums> sums(palette.size());
        std::vector<double> error(palette.size());
        std::vector<Worst> worst(palette.size());
        for (const Rgb c : samples) {
            const auto idx = nearest.find(c.r, c.g, c.b);
            Sums& s = sums[idx];
            s.r += c.r;
            s.g += c.g;
            s.b += c.b;
            s.w += 1;
            const int dr = c.r - palette[idx].r, dg = c.g - palette[idx].g, db = c.b - palette[idx].b;
            const int distance = dr * dr + dg * dg + db * db;
            error[idx] += distance;
            if (distance > worst[idx].distance)
                worst[idx] = {distance, c};
        }
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const Sums& s = sums[i];
            if (s.w == 0)
                continue;
            palette[i] = {static_cast<std::uint8_t>((s.r + s.w / 2) / s.w),
                          static_cast<std::uint8_t>((s.g + s.w / 2) / s.w),
                          static_cast<std::uint8_t>((s.b + s.w / 2) / s.w)};
        }
        const bool grew = GrowFromWorst(palette, maxColours, error, worst);
        const bool moved = !grew && round + 1 < rounds + kMoveRounds && Relocate(palette, sums, error, worst);
        if (!grew && !moved && round + 1 >= rounds)
            break;
    }
}

// Row y of one strip of the picture (from its first column): up and down
// are the rows around it, the row itself at the top and the bottom edge;
// indices takes one byte a pixel.
struct StripRow {
    const std::uint8_t* up;
    const std::uint8_t* row;
    const std::uint8_t* down;
    std::uint8_t* indices;
};

// Maps row y of each of its strips to indices; given the strips' widths.
class RowMapper {
public:
    virtual ~RowMapper() = default;
    virtual void map(std::uint32_t y, std::span<const StripRow> rows) = 0;
};

// Every pixel to the entry of its own colour.
class ExactMapper final : public RowMapper {
public:
    ExactMapper(const std::vector<Rgb>& colours, std::vector<std::uint32_t> widths)
        : m_colours(colours), m_widths(std::move(widths))
    {
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const int slot = m_table.insert(Pack(colours[i].r, colours[i].g, colours[i].b));
            m_table.setValue(static_cast<std::size_t>(slot), static_cast<std::uint8_t>(i));
        }
    }

    void map(std::uint32_t, std::span<const StripRow> rows) override
    {
        for (std::size_t s = 0; s < rows.size(); ++s) {
            const std::uint8_t* px = rows[s].row;
            for (std::uint32_t x = 0; x < m_widths[s]; ++x, px += 3) {
                const int slot = m_table.find(Pack(px[2], px[1], px[0]));
                rows[s].indices[x] = slot >= 0 ? m_table.value(std::size_t(slot)) : stranger(px);
            }
        }
    }

private:
    // A colour the first pass did not see: the file was rewritten in
    // between. Its nearest entry, rather than no answer at all.
    std::uint8_t stranger(const std::uint8_t* px)
    {
        if (!m_nearest)
            m_nearest.emplace(m_colours);
        return m_nearest->find(px[2], px[1], px[0]);
    }

    const std::vector<Rgb>& m_colours;
    std::vector<std::uint32_t> m_widths;
    SmallColourTable m_table;
    std::optional<NearestColour> m_nearest;
};

// Every pixel to its nearest entry.
class NearestMapper final : public RowMapper {
public:
    NearestMapper(const std::vector<Rgb>& colours, std::vector<std::uint32_t> widths)
        : m_nearest(colours), m_widths(std::move(widths))
    {
    }

    void map(std::uint32_t, std::span<const StripRow> rows) override
    {
        for (std::size_t s = 0; s < rows.size(); ++s) {
            const std::uint8_t* px = rows[s].row;
            for (std::uint32_t x = 0; x < m_widths[s]; ++x, px += 3)
                rows[s].indices[x] = m_nearest.find(px[2], px[1], px[0]);
        }
    }

private:
    NearestColour m_nearest;
    std::vector<std::uint32_t> m_widths;
};

// std::clamp's branches cost more than these two min/max instructions.
inline float Within(float v, float low, float high)
{
    return std::min(std::max(v, low), high);
}

// Error diffusion that adds grain only where it buys smoother shades. Plain
// Floyd–Steinberg spreads every error everywhere: a flat area whose colour
// is just off a table entry gets speckles, noise and edges get extra noise
// they do not need (they hide bands by themselves), and the error of a
// colour far from every entry runs on for many pixels. Here a pixel takes
// in less of the error around it, and passes on less of its own, the busier
// the picture is around it; it takes in none when its own colour lies
// within a step of an entry; and both errors are clamped. With 16 entries
// the steps between them are too wide for that: noise and edges no longer
// hide the bands, so there every pixel takes in its whole error and nothing
// is clamped (a flat area near an entry still stays clean).
//
// Each pixel waits for the one before it, so one strip keeps the processor
// waiting most of the time; several strips are mapped a pixel of each in
// turn, so that their chains overlap.
class LimitedDiffusion final : public RowMapper {
public:
    // Busyness (see below) from which a pixel counts as wholly busy; a busy
    // pixel takes in busyShare of its error and passes on carryBusy of its
    // own, a smooth one all of the first and kCarrySmooth of the second.
    // Dropping a little even there keeps old errors from running on.
    static constexpr float kBusy = 32;
    static constexpr float kCarrySmooth = 0.85f;
    // Distances (RGB units) from a pixel to its own nearest entry: up to
    // kExact it takes in no error, from kExact + kExactRamp all of it.
    static constexpr float kExact = 1;
    static constexpr float kExactRamp = 2;
    // The squared distance from which a pixel takes in all of the error;
    // its own entry is looked up only where one may be nearer.
    static constexpr int kRamped2 = int((kExact + kExactRamp) * (kExact + kExactRamp));

    struct Limits {
        float busyShare;
        float carryBusy;
        // Largest error per channel a pixel takes in, and the largest error
        // (vector length) it passes on.
        float maxIncoming;
        float maxOutgoing;
    };
    static constexpr Limits kFor256{0.2f, 0.5f, 24, 24};
    static constexpr Limits kFor16{1.0f, kCarrySmooth, 255, 1e9f};

    LimitedDiffusion(const std::vector<Rgb>& palette, const std::vector<std::uint32_t>& widths, const Limits& limits)
        : m_limits(limits)
        , m_palette(palette)
        , m_nearest(palette)
    {
        for (const std::uint32_t width : widths)
            m_lanes.emplace_back(width);
    }

    // Bytes held for a strip of this width besides its rows, the palette
    // and the search structure.
    static std::uint64_t rowBytes(std::uint32_t width)
    {
        return (std::uint64_t{width} + 2) * 3 * sizeof(float) * 2
               + std::uint64_t{width} * (3 * sizeof(std::uint16_t) + sizeof(PixelTerms));
    }

    // Rows come in order from the top and alternate direction
    // (serpentine), so errors do not drift one way.
    void map(std::uint32_t y, std::span<const StripRow> rows) override
    {
        std::uint32_t widest = 0;
        for (std::size_t s = 0; s < rows.size(); ++s) {
            Lane& lane = m_lanes[s];
            std::fill(lane.next.begin(), lane.next.end(), 0.0f);
            measureBusyness(lane, rows[s]);
            weighPixels(lane, rows[s].row);
            widest = std::max(widest, lane.width);
        }
        const bool forward = (y & 1) == 0;
        for (std::uint32_t i = 0; i < widest; ++i) {
            for (std::size_t s = 0; s < rows.size(); ++s) {
                const Lane& lane = m_lanes[s];
                if (i >= lane.width)
                    continue;
                const std::size_t x = forward ? i : lane.width - 1 - i;
                rows[s].indices[x] = mapPixel(lane, rows[s].row + x * 3, x, forward ? 1 : -1);
            }
        }
        for (Lane& lane : m_lanes)
            lane.current.swap(lane.next);
    }

private:
    // What a pixel does with errors, known before any error reaches it:
    // the share of the incoming error it takes in, the part of its own it
    // passes on (before the clamp, and over 16), and its own entry, or -1
    // where it was not looked up: wholly busy, or no entry near.
    struct PixelTerms {
        float share;
        float carry;
        int own;
    };

    // One strip's row state.
    struct Lane {
        explicit Lane(std::uint32_t w)
            : width(w), current((std::size_t{w} + 2) * 3), next(current.size()), laplacian(std::size_t{w} * 3), pixels(w)
        {
        }
        std::uint32_t width;
        std::vector<float> current, next; // errors of this row and the next, one pixel of margin each side
        std::vector<std::uint16_t> laplacian; // per byte of the row
        std::vector<PixelTerms> pixels;       // per pixel of the row
    };

    // Each pixel's busyness: the summed absolute Laplacian of its three
    // channels, near zero on flat areas and smooth gradients, large on
    // noise, texture and edges. Edge pixels stand in for missing neighbours.
    static void measureBusyness(Lane& lane, const StripRow& rows)
    {
        const std::uint8_t* up = rows.up;
        const std::uint8_t* p = rows.row;
        const std::uint8_t* down = rows.down;
        const std::size_t bytes = std::size_t{lane.width} * 3;
        std::uint16_t* lap = lane.laplacian.data();
        auto at = [&](std::size_t i, int left, int right) {
            lap[i] = static_cast<std::uint16_t>(std::abs(4 * p[i] - left - right - up[i] - down[i]));
        };
        for (std::size_t i = 3; i + 3 < bytes; ++i) // branch-free, so the compiler vectorises it
            at(i, p[i - 3], p[i + 3]);
        for (std::size_t i = 0; i < std::min<std::size_t>(3, bytes); ++i) {
            at(i, p[i], bytes > 3 ? p[i + 3] : p[i]);
            const std::size_t j = bytes - 1 - i;
            at(j, j >= 3 ? p[j - 3] : p[j], p[j]);
        }
    }

    // The terms of every pixel of the row, apart from the diffusion's own
    // chain of pixels, so that the processor can work ahead on them.
    void weighPixels(Lane& lane, const std::uint8_t* row)
    {
        const std::uint16_t* lap = lane.laplacian.data();
        const float busyShare = m_limits.busyShare;
        const float carryBusy = m_limits.carryBusy;
        for (std::size_t x = 0; x < lane.width; ++x) {
            const float busy = std::min(1.0f, float(lap[3 * x] + lap[3 * x + 1] + lap[3 * x + 2]) / kBusy);
            PixelTerms& terms = lane.pixels[x];
            terms.carry = (kCarrySmooth - (kCarrySmooth - carryBusy) * busy) / 16;
            // Speckles would not show where the picture is wholly busy: there
            // the pixel's own entry is not looked up, which saves a search.
            terms.own = -1;
            terms.share = busyShare;
            if (busy < 1.0f) {
                const std::uint8_t* px = row + x * 3;
                terms.own = m_nearest.findNearerThan(px[2], px[1], px[0], kRamped2);
                const float weight = 1.0f - (1.0f - busyShare) * busy;
                terms.share = terms.own >= 0 ? exactness(px, m_palette[std::size_t(terms.own)]) * weight : weight;
            }
        }
    }

    // How much of the incoming error a pixel whose own nearest entry is
    // `own` takes in, before weighting by busyness.
    static float exactness(const std::uint8_t* px, const Rgb& own)
    {
        const int dr = px[2] - own.r, dg = px[1] - own.g, db = px[0] - own.b;
        const float distance2 = float(dr * dr + dg * dg + db * db);
        if (distance2 <= kExact * kExact)
            return 0.0f;
        if (distance2 >= kRamped2)
            return 1.0f;
        return (std::sqrt(distance2) - kExact) / kExactRamp;
    }

    std::uint8_t mapPixel(const Lane& lane, const std::uint8_t* px, std::size_t x, std::ptrdiff_t dir)
    {
        // The rows of errors are the lane's own; only the lane is const.
        float* error = const_cast<float*>(lane.current.data()) + (x + 1) * 3;
        const PixelTerms terms = lane.pixels[x];
        float want[3]; // b, g, r
        for (int c = 0; c < 3; ++c)
            want[c] = Within(px[c] + Within(error[c] * terms.share, -m_limits.maxIncoming, m_limits.maxIncoming), 0.0f,
                             255.0f);
        const int r = int(want[2] + 0.5f), g = int(want[1] + 0.5f), b = int(want[0] + 0.5f);
        // When the weighted error rounds away, the own entry is the answer.
        const std::uint8_t index = terms.own >= 0 && r == px[2] && g == px[1] && b == px[0] ? std::uint8_t(terms.own)
                                                                                             : m_nearest.find(r, g, b);
        const Rgb& got = m_palette[index];
        const float left[3] = {want[0] - got.b, want[1] - got.g, want[2] - got.r};
        const float length2 = left[0] * left[0] + left[1] * left[1] + left[2] * left[2];
        float carry = terms.carry;
        if (length2 > m_limits.maxOutgoing * m_limits.maxOutgoing)
            carry *= m_limits.maxOutgoing / std::sqrt(length2);
        float* ahead = error + dir * 3;
        float* below = const_cast<float*>(lane.next.data()) + (x + 1) * 3;
        float* belowAhead = below + dir * 3;
        float* belowBehind = below - dir * 3;
        for (int c = 0; c < 3; ++c) {
            const float e = left[c] * carry;
            ahead[c] += e * 7;
            belowBehind[c] += e * 3;
            below[c] += e * 5;
            belowAhead[c] += e;
        }
        return index;
    }

    const Limits m_limits;
    const std::vector<Rgb>& m_palette;
    NearestColour m_nearest; // shared by the strips, which keeps it in the cache
    std::vector<Lane> m_lanes;
};

// The moments of each cell while the pixels are counted, side by side so
// that a pixel touches one place in memory rather than five.
class Histogram {
public:
    Histogram() : m_cells(std::size_t{kSide} * kSide * kSide) {}

    void add(Rgb c, std::int64_t pixels)
    {
        CellSums& cell = m_cells[Cell((c.r >> 3) + 1, (c.g >> 3) + 1, (c.b >> 3) + 1)];
        cell.w += pixels;
        cell.r += c.r * pixels;
        cell.g += c.g * pixels;
        cell.b += c.b * pixels;
        cell.sq += (c.r * c.r + c.g * c.g + c.b * c.b) * pixels;
    }

    void moveTo(Moments& m) const
    {
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            const CellSums& cell = m_cells[i];
            m.w[i] = cell.w;
            m.r[i] = cell.r;
            m.g[i] = cell.g;
            m.b[i] = cell.b;
            // Below 2^53 whatever the picture (at most 2^32 pixels fit a
            // BMP file), so exact.
            m.sq[i] = double(cell.sq);
        }
    }

private:
    struct CellSums {
        std::int64_t w = 0, r = 0, g = 0, b = 0, sq = 0;
    };
    std::vector<CellSums> m_cells;
};

// The picture's own colours and the pixels of each, while there are at
// most 256 of them.
class ColourCounts {
public:
    // Counts the first count pixels of bgr; returns how many it counted,
    // fewer when a 257th colour comes.
    std::size_t add(const std::uint8_t* bgr, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i, bgr += 3) {
            const std::uint32_t colour = Pack(bgr[2], bgr[1], bgr[0]);
            if (colour != m_previous) { // one lookup for a run of one colour
                const int slot = m_table.insert(colour);
                if (slot < 0)
                    return i;
                m_previous = colour;
                m_slot = std::size_t(slot);
            }
            ++m_counts[m_slot];
        }
        return count;
    }

    // Sorted.
    std::vector<Rgb> colours() const
    {
        std::vector<std::uint32_t> packed;
        for (std::size_t slot = 0; slot < SmallColourTable::kSlots; ++slot)
            if (m_table.key(slot) != SmallColourTable::kEmpty)
                packed.push_back(m_table.key(slot));
        std::sort(packed.begin(), packed.end());
        std::vector<Rgb> colours;
        for (std::uint32_t c : packed)
            colours.push_back(Unpack(c));
        return colours;
    }

    void addTo(Histogram& histogram) const
    {
        for (std::size_t slot = 0; slot < SmallColourTable::kSlots; ++slot)
            if (m_table.key(slot) != SmallColourTable::kEmpty)
                histogram.add(Unpack(m_table.key(slot)), std::int64_t(m_counts[slot]));
    }

private:
    static Rgb Unpack(std::uint32_t c)
    {
        return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
    }

    SmallColourTable m_table;
    std::array<std::uint64_t, SmallColourTable::kSlots> m_counts{};
    std::uint32_t m_previous = SmallColourTable::kEmpty; // never a packed colour
    std::size_t m_slot = 0;
};

std::vector<Rgb> AdaptivePalette(Moments& m, const std::vector<Rgb>& samples, unsigned maxColours)
{
    Accumulate(m.w);
    Accumulate(m.r);
    Accumulate(m.g);
    Accumulate(m.b);
    Accumulate(m.sq);

    std::vector<Box> boxes(maxColours);
    std::vector<double> variance(maxColours, 0.0);
    boxes[0] = {0, 32, 0, 32, 0, 32, 32 * 32 * 32};
    unsigned count = 1;
    std::size_t next = 0;
    while (count < maxColours) {
        if (CutBox(boxes[next], boxes[count], m)) {
            variance[next] = boxes[next].volume > 1 ? Variance(boxes[next], m) : 0.0;
            variance[count] = boxes[count].volume > 1 ? Variance(boxes[count], m) : 0.0;
            ++count;
        } else {
            variance[next] = 0.0;
        }
        next = 0;
        double largest = variance[0];
        for (std::size_t k = 1; k < count; ++k)
            if (variance[k] > largest) {
                largest = variance[k];
                next = k;
            }
        if (largest <= 0.0)
            break;
    }

    std::vector<Rgb> palette;
    for (unsigned k = 0; k < count; ++k) {
        const std::int64_t w = Volume(boxes[k], m.w);
        if (w == 0)
            continue;
        palette.push_back({static_cast<std::uint8_t>((Volume(boxes[k], m.r) + w / 2) / w),
                           static_cast<std::uint8_t>((Volume(boxes[k], m.g) + w / 2) / w),
                           static_cast<std::uint8_t>((Volume(boxes[k], m.b) + w / 2) / w)});
    }
    RefineKMeans(palette, samples, maxColours, 3);
    return palette;
}

// A mapper for rows of this width into a table of tableEntries (256 or 16).
std::unique_ptr<RowMapper> MakeMapper(const ColourTable& table, Dither dither, unsigned tableEntries,
                                      std::vector<std::uint32_t> widths)
{
    if (table.exact)
        return std::make_unique<ExactMapper>(table.colours, std::move(widths));
    if (dither == Dither::None)
        return std::make_unique<NearestMapper>(table.colours, std::move(widths));
    return std::make_unique<LimitedDiffusion>(table.colours, widths,
                                              tableEntries > 16 ? LimitedDiffusion::kFor256 : LimitedDiffusion::kFor16);
}

// Two indices to a byte, the left one in the high half.
void PackNibbles(const std::uint8_t* indices, std::uint32_t width, std::uint8_t* row)
{
    for (std::size_t x = 0; x < width; x += 2)
        row[x / 2] = static_cast<std::uint8_t>(indices[x] << 4 | (x + 1 < width ? indices[x + 1] : 0));
}

// The strips one thread maps, with their mapper and a row of indices
// each, over the strip's columns and warm-up.
struct StripGroup {
    std::vector<StripColumns> columns;
    std::unique_ptr<RowMapper> mapper;
    std::vector<std::vector<std::uint8_t>> indices;
};

// Strip s goes to group s % groups. How the strips are grouped changes
// how fast they are mapped, never their bytes.
std::vector<StripGroup> GroupStrips(const ColourTable& table, Dither dither, const BmpLayout& layout, unsigned groups)
{
    const std::vector<StripColumns> strips = StripsOf(layout.width);
    std::vector<StripGroup> result(std::min<std::size_t>(groups, strips.size()));
    for (std::size_t s = 0; s < strips.size(); ++s) {
        StripGroup& group = result[s % result.size()];
        group.columns.push_back(strips[s]);
        group.indices.emplace_back(strips[s].last - strips[s].first);
    }
    for (StripGroup& group : result) {
        std::vector<std::uint32_t> widths;
        for (const StripColumns& c : group.columns)
            widths.push_back(c.last - c.first);
        group.mapper = MakeMapper(table, dither, layout.colours, std::move(widths));
    }
    return result;
}

// A block of rows gathered for mapping: its rows stand between the row
// above the block and the row below it, which diffusion looks at.
struct RowBlock {
    RowBlock(std::uint32_t blockRows, std::uint32_t width)
        : rowBytes(std::size_t{width} * 3), rowsAround((std::size_t{blockRows} + 2) * rowBytes),
          indices(std::size_t{blockRows} * width)
    {
    }
    std::uint8_t* slot(std::uint32_t i) { return rowsAround.data() + i * rowBytes; }

    std::size_t rowBytes;
    std::vector<std::uint8_t> rowsAround;
    std::vector<std::uint8_t> indices;
    std::uint32_t top = 0;  // the block's first row in the picture
    std::uint32_t rows = 0; // of the block
    bool below = false;     // the row after them has come
};

// One group's strips of the block, row by row.
void MapGroup(StripGroup& group, RowBlock& block, std::uint32_t width)
{
    std::vector<StripRow> stripRows(group.columns.size());
    for (std::uint32_t i = 0; i < block.rows; ++i) {
        const std::uint8_t* row = block.slot(i + 1);
        const std::uint8_t* up = block.top + i > 0 ? block.slot(i) : row;
        const std::uint8_t* down = i + 1 < block.rows || block.below ? block.slot(i + 2) : row;
        for (std::size_t s = 0; s < stripRows.size(); ++s) {
            const std::size_t from = std::size_t{group.columns[s].first} * 3;
            stripRows[s] = {up + from, row + from, down + from, group.indices[s].data()};
        }
        group.mapper->map(block.top + i, stripRows);
        for (std::size_t s = 0; s < stripRows.size(); ++s) {
            const StripColumns& c = group.columns[s];
            std::memcpy(block.indices.data() + std::size_t{i} * width + c.begin,
                        group.indices[s].data() + (c.begin - c.first), c.end - c.begin);
        }
    }
}

// Blocks of rows mapped on a thread of each strip group while the caller
// gathers the next ones. A group goes on to the next block as soon as it has
// come, never waiting for the other groups; a block is stored once every
// group is through it, and its room is then gathered into again. One group
// (a picture narrower than two strips), or no thread to be had: the caller
// maps each block as it hands it out, as the rows are read ahead anyway.
class BlockPipeline {
public:
    BlockPipeline(std::vector<StripGroup>& groups, const BmpLayout& layout, std::uint32_t blockRows,
                  const StoredRow& storedRow)
        : m_groups(groups), m_layout(layout), m_storedRow(storedRow), m_blockRows(blockRows),
          m_done(groups.size()), m_failures(groups.size())
    {
        try {
            for (std::size_t g = 0; g < groups.size() && groups.size() > 1; ++g)
                m_threads.emplace_back([this, g] { serve(g); });
        } catch (const std::system_error&) {
            end();
        }
    }
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;
    // A stopped run cannot cut short the blocks in work, only what follows.
    ~BlockPipeline() { end(); }

    // Where the rows of the next block go, from its second slot on.
    RowBlock& gathering()
    {
        // Made when first needed: a small picture has one block.
        std::unique_ptr<RowBlock>& room = m_blocks[std::size_t(m_handed % kBlocks)];
        if (!room)
            room = std::make_unique<RowBlock>(m_blockRows, m_layout.width);
        return *room;
    }

    // The block gathered has its rows, and the row below them if below.
    // Returns the next block to gather, its room free.
    RowBlock& handOut(std::uint32_t rows, bool below)
    {
        RowBlock& handed = gathering();
        handed.rows = rows;
        handed.below = below;
        if (m_threads.empty()) {
            for (StripGroup& group : m_groups)
                MapGroup(group, handed, m_layout.width);
            ++m_handed;
            std::fill(m_done.begin(), m_done.end(), m_handed);
        } else {
            const std::lock_guard lock(m_mutex);
            ++m_handed;
            m_changed.notify_all();
        }
        if (m_handed >= kBlocks)
            storeThrough(m_handed - kBlocks);
        RowBlock& next = gathering();
        next.top = handed.top + rows;
        return next;
    }

    // Every block handed out, in its place.
    void finish()
    {
        if (m_handed > 0)
            storeThrough(m_handed - 1);
    }

private:
    // Three, so that a group ahead by a block still has one to go on to.
    static constexpr std::uint64_t kBlocks = 3;

    RowBlock& block(std::uint64_t n) { return *m_blocks[std::size_t(n % kBlocks)]; }

    void serve(std::size_t group)
    {
        for (std::uint64_t n = 0;; ++n) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_ending || m_handed > n; });
                if (m_ending)
                    return;
            }
            try {
                MapGroup(m_groups[group], block(n), m_layout.width);
            } catch (...) {
                m_failures[group] = std::current_exception();
            }
            const std::lock_guard lock(m_mutex);
            // A failed group is through every block: the caller then throws.
            m_done[group] = m_failures[group] ? std::numeric_limits<std::uint64_t>::max() : n + 1;
            m_changed.notify_all();
            if (m_failures[group])
                return;
        }
    }

    // Stores the blocks up to n, in order, each once every group is
    // through it; throws a group's failure.
    void storeThrough(std::uint64_t n)
    {
        for (; m_stored <= n; ++m_stored) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] {
                    return std::all_of(m_done.begin(), m_done.end(), [&](std::uint64_t d) { return d > m_stored; });
                });
                for (const std::exception_ptr& failure : m_failures)
                    if (failure)
                        std::rethrow_exception(failure);
            }
            store(block(m_stored));
        }
    }

    void store(const RowBlock& mapped)
    {
        const std::uint32_t width = m_layout.width;
        for (std::uint32_t i = 0; i < mapped.rows; ++i) {
            const std::uint8_t* row = mapped.indices.data() + std::size_t{i} * width;
            if (m_layout.bitsPerPixel == 4)
                PackNibbles(row, width, m_storedRow(mapped.top + i));
            else
                std::memcpy(m_storedRow(mapped.top + i), row, width);
        }
    }

    void end()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
            m_changed.notify_all();
        }
        for (std::thread& thread : m_threads)
            thread.join();
        m_threads.clear();
    }

    std::vector<StripGroup>& m_groups;
    const BmpLayout& m_layout;
    const StoredRow& m_storedRow;
    const std::uint32_t m_blockRows;
    std::array<std::unique_ptr<RowBlock>, kBlocks> m_blocks; // written before the block is handed out
    std::uint64_t m_handed = 0; // blocks handed out
    std::uint64_t m_stored = 0; // blocks stored, on the caller's thread only
    std::vector<std::uint64_t> m_done; // blocks each group is through
    std::vector<std::exception_ptr> m_failures; // one a group, each written by its thread
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ending = false;
};

} // namespace

std::vector<StripColumns> StripsOf(std::uint32_t width)
{
    const std::uint32_t count = std::clamp<std::uint32_t>(width / kStripWidth, 1, kMaxStrips);
    std::vector<StripColumns> strips;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto begin = std::uint32_t(std::uint64_t{width} * i / count);
        const auto end = std::uint32_t(std::uint64_t{width} * (i + 1) / count);
        strips.push_back({begin > kWarmUp ? begin - kWarmUp : 0, begin, end, std::min(width, end + kWarmUp)});
    }
    return strips;
}

ColourTable MakeColourTable(const PicturePass& pass, std::uint32_t width, std::uint32_t height, unsigned maxColours)
{
    // The histogram is made only once the picture has more colours than
    // the counts hold, from the counts first.
    ColourCounts counts;
    std::unique_ptr<Histogram> histogram;
    auto startHistogram = [&] {
        histogram = std::make_unique<Histogram>();
        counts.addTo(*histogram);
    };
    PixelSampler sampler(width, height);
    pass([&](const std::uint8_t* bgr) {
        const std::size_t counted = histogram ? 0 : counts.add(bgr, width);
        if (counted < width && !histogram)
            startHistogram();
        for (std::size_t x = counted; x < width; ++x)
            histogram->add(Rgb{bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]}, 1);
        sampler.addRow(bgr);
    });
    if (!histogram) {
        std::vector<Rgb> own = counts.colours();
        if (own.size() <= maxColours)
            return {std::move(own), true};
        startHistogram();
    }
    Moments moments;
    histogram->moveTo(moments);
    histogram.reset();
    return {AdaptivePalette(moments, sampler.samples(), maxColours), false};
}

void WriteColourTable(std::uint8_t* file, const BmpLayout& layout, const ColourTable& table)
{
    std::uint8_t* entries = file + layout.colourTableOffset();
    std::memset(entries, 0, std::size_t{layout.colours} * 4);
    for (std::size_t i = 0; i < table.colours.size(); ++i) {
        entries[i * 4 + 0] = table.colours[i].b;
        entries[i * 4 + 1] = table.colours[i].g;
        entries[i * 4 + 2] = table.colours[i].r;
    }
}

void MapRows(const PicturePass& pass, const ColourTable& table, Dither dither, const BmpLayout& layout,
             const StoredRow& storedRow, unsigned threads)
{
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<StripGroup> groups = GroupStrips(table, dither, layout, threads);
    const std::size_t rowBytes = std::size_t{layout.width} * 3;
    const auto blockRows = std::uint32_t(std::clamp<std::uint64_t>(kMapBlockBytes / rowBytes, 1, layout.height));
    BlockPipeline pipeline(groups, layout, blockRows, storedRow);
    RowBlock* block = &pipeline.gathering();
    std::uint32_t given = 0; // rows given to the block gathered: its own and the one below it
    pass([&](const std::uint8_t* bgr) {
        std::memcpy(block->slot(given + 1), bgr, rowBytes);
        if (++given <= blockRows)
            return;
        RowBlock& full = *block;
        block = &pipeline.handOut(blockRows, true);
        // The block's last row stands above the next block, whose first row has come.
        std::memcpy(block->slot(0), full.slot(blockRows), 2 * rowBytes);
        given = 1;
    });
    if (given > 0)
        pipeline.handOut(given, false);
    pipeline.finish();
}

std::uint64_t IndexedWorkingBytes(std::uint32_t width)
{
    // The first pass: the histogram (as counted, then as moments, both for
    // a moment), the counts and the samples.
    constexpr std::uint64_t kHistogram = 2 * std::uint64_t{kSide} * kSide * kSide * (4 * 8 + 8);
    constexpr std::uint64_t kFirstPass = kHistogram + sizeof(ColourCounts) + PixelSampler::kMaxSamples * sizeof(Rgb);
    // The second: three blocks of rows with the rows around them and their
    // indices, and each strip's search (at worst every entry listed for
    // every cell), rows of diffusion and row of indices.
    const std::uint64_t rowBytes = std::uint64_t{width} * 3;
    const std::uint64_t block = std::max<std::uint64_t>(kMapBlockBytes, rowBytes);
    std::uint64_t secondPass = 3 * (block + 2 * rowBytes + block / 3);
    for (const StripColumns& c : StripsOf(width))
        secondPass += NearestColour::kWorstCaseBytes + LimitedDiffusion::rowBytes(c.last - c.first) + (c.last - c.first);
    return kFirstPass + secondPass;
}

} // namespace vexelto::imaging::detail
