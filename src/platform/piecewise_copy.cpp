// The copy of a whole file on POSIX and Windows, through the parts' own
// reads and writes, a megabyte at a time.
#include <cstring>

#include "platform/platform.h"

namespace platform {

CopyResult copy_file_data(const File& from, const File& to, std::error_code& error) {
    std::vector<std::uint8_t> piece(std::size_t{1} << 20);
    const std::vector<std::uint8_t> zeros(piece.size(), 0);
    std::int64_t length = 0;
    for (;;) {
        if (interruption_requested()) return CopyResult::interrupted;
        const std::size_t got = read_at(from, length, piece, error);
        if (error) return CopyResult::read_failed;
        const auto bytes = std::span(piece).first(got);
        if (std::memcmp(bytes.data(), zeros.data(), bytes.size()) != 0 && !write_at(to, length, bytes, error))
            return CopyResult::write_failed;
        length += static_cast<std::int64_t>(got);
        if (got < piece.size()) break;
    }
    // The length set at the end reads the holes back as zeros.
    return resize(to, length, error) ? CopyResult::copied : CopyResult::write_failed;
}

}  // namespace platform
