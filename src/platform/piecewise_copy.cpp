// The copy of a whole file on POSIX and Windows, through the parts' own
// reads and writes, a megabyte at a time, over the stretches that hold data:
// a sparse archive's holes are neither read nor written.
#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace platform {

CopyResult copy_file_data(const File& from, const File& to, std::error_code& error) {
    std::vector<std::uint8_t> piece(std::size_t{1} << 20);
    const std::vector<std::uint8_t> zeros(piece.size(), 0);
    const std::int64_t size = size_of(from, error);
    if (error) return CopyResult::read_failed;
    std::int64_t end = 0;
    for (std::int64_t at = next_data(from, 0, size, end, error); at >= 0; at = next_data(from, end, size, end, error)) {
        while (at < end) {
            if (interruption_requested()) return CopyResult::interrupted;
            const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(end - at, std::ssize(piece)));
            const std::size_t got = read_at(from, at, std::span(piece).first(wanted), error);
            if (error) return CopyResult::read_failed;
            if (got == 0) break;  // the file ends sooner than it said
            const auto bytes = std::span(piece).first(got);
            if (std::memcmp(bytes.data(), zeros.data(), bytes.size()) != 0 && !write_at(to, at, bytes, error))
                return CopyResult::write_failed;
            at += static_cast<std::int64_t>(got);
        }
    }
    if (error) return CopyResult::read_failed;
    // The length set at the end reads the holes back as zeros.
    return resize(to, size, error) ? CopyResult::copied : CopyResult::write_failed;
}

}  // namespace platform
