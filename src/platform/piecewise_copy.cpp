// The copy of a whole file on POSIX and Windows over the stretches that hold
// data, so that a sparse archive's holes are neither read nor written: inside
// the system where it can (copy_in_system), else through the parts' own
// reads and writes, a megabyte at a time.
#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace platform {

CopyResult copy_file_data(const File& from, const File& to, std::error_code& error) {
    std::vector<std::uint8_t> piece, zeros;  // made only for a copy through the process
    const std::int64_t size = size_of(from, error);
    if (error) return CopyResult::read_failed;
    // Inside the system a piece at a time too, to look for an interruption between.
    constexpr std::int64_t SYSTEM_PIECE = std::int64_t{64} << 20;
    bool in_system = true;
    std::int64_t end = 0;
    for (std::int64_t at = next_data(from, 0, size, end, error); at >= 0; at = next_data(from, end, size, end, error)) {
        while (at < end) {
            if (interruption_requested()) return CopyResult::interrupted;
            if (in_system) {
                const std::int64_t copied = copy_in_system(from, to, at, std::min(end - at, SYSTEM_PIECE));
                if (copied == 0) break;  // the file ends sooner than it said
                if (copied > 0) {
                    at += copied;
                    continue;
                }
                in_system = false;
                piece.resize(std::size_t{1} << 20);
                zeros.resize(piece.size());
            }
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
