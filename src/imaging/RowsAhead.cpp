#include "imaging/RowsAhead.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vexelto::imaging::detail {

namespace {

// Rows go across in blocks of about this many bytes, one hand-over a block.
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
constexpr std::size_t kBlocks = 4;

std::size_t RowsPerBlock(std::size_t rowBytes)
{
    return std::max<std::size_t>(1, kBlockBytes / rowBytes);
}

void DecodeHere(PngReader& reader, const Compositor& compositor, const CompositedRowVisit& visit)
{
    std::vector<std::uint8_t> bgr(std::size_t{reader.width()} * 3);
    reader.start();
    DecodedRow row;
    while (reader.nextRow(row)) {
        compositor.compositeRow(reader.rowFormat(), row, reader.width(), bgr.data(), 3);
        visit(bgr.data());
    }
}

// Blocks of rows, filled in turn on the decoding thread and visited in turn
// on the caller's; block n lives in slot n % kBlocks.
class BlockRing {
public:
    explicit BlockRing(std::size_t rowBytes)
        : m_rowBytes(rowBytes), m_rowsPerBlock(RowsPerBlock(rowBytes)), m_rows(kBlocks * m_rowsPerBlock * rowBytes)
    {
    }

    // The decoding thread: fills blocks while the caller has room for them.
    void fill(PngReader& reader, const Compositor& compositor) noexcept
    {
        std::exception_ptr failure;
        try {
            reader.start();
            DecodedRow row;
            bool more = true;
            for (std::uint64_t block = 0; more; ++block) {
                if (!waitForRoom())
                    break;
                std::uint8_t* rows = slot(block);
                std::size_t count = 0;
                while (count < m_rowsPerBlock && (more = reader.nextRow(row)))
                    compositor.compositeRow(reader.rowFormat(), row, reader.width(), rows + count++ * m_rowBytes, 3);
                hand(block, count);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(m_mutex);
        m_failure = failure;
        m_ended = true;
        m_changed.notify_all();
    }

    // The caller's thread: visits the rows of each block as it comes.
    void visitAll(const CompositedRowVisit& visit)
    {
        for (std::uint64_t block = 0;; ++block) {
            std::size_t count = 0;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_filled > block || m_ended; });
                if (m_filled == block)
                    return;
                count = m_counts[block % kBlocks];
            }
            const std::uint8_t* rows = slot(block);
            for (std::size_t i = 0; i < count; ++i)
                visit(rows + i * m_rowBytes);
            const std::lock_guard lock(m_mutex);
            ++m_visited;
            m_changed.notify_all();
        }
    }

    // The caller stops early: the decoding thread ends after its block.
    void stop()
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

    // After the decoding thread has ended.
    void rethrowFailure() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

    static std::uint64_t HeldBytes(std::size_t rowBytes) { return kBlocks * RowsPerBlock(rowBytes) * rowBytes; }

private:
    std::uint8_t* slot(std::uint64_t block) { return m_rows.data() + block % kBlocks * m_rowsPerBlock * m_rowBytes; }

    bool waitForRoom()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stopped || m_filled - m_visited < kBlocks; });
        return !m_stopped;
    }

    void hand(std::uint64_t block, std::size_t count)
    {
        const std::lock_guard lock(m_mutex);
        m_counts[block % kBlocks] = count;
        ++m_filled;
        m_changed.notify_all();
    }

    const std::size_t m_rowBytes;
    const std::size_t m_rowsPerBlock;
    std::vector<std::uint8_t> m_rows;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::array<std::size_t, kBlocks> m_counts{};
    std::uint64_t m_filled = 0;
    std::uint64_t m_visited = 0;
    bool m_stopped = false;
    bool m_ended = false;
    std::exception_ptr m_failure;
};

} // namespace

void ForEachCompositedRow(PngReader& reader, const Compositor& compositor, const CompositedRowVisit& visit)
{
    BlockRing ring(std::size_t{reader.width()} * 3);
    std::thread decoder;
    try {
        decoder = std::thread([&] { ring.fill(reader, compositor); });
    } catch (const std::system_error&) { // no thread to be had: all on this one
        DecodeHere(reader, compositor, visit);
        return;
    }
    try {
        ring.visitAll(visit);
    } catch (...) {
        ring.stop();
        decoder.join();
        throw;
    }
    decoder.join();
    ring.rethrowFailure();
}

std::uint64_t RowsAheadBytes(std::uint32_t width)
{
    return BlockRing::HeldBytes(std::size_t{width} * 3);
}

} // namespace vexelto::imaging::detail
