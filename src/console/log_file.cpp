#include "console/log_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "data/fatal.h"

namespace fs = std::filesystem;

std::string log_file_name(std::string_view seed) {
    std::string name = "VelmoraWii_";
    for (char c : seed) {
        const auto byte = static_cast<unsigned char>(c);
#ifdef _WIN32
        const bool refused = byte < 32 || c == '/' || c == '\\' || c == ':' || c == '*' ||
                             c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
#else
        const bool refused = byte == 0 || c == '/';
#endif
        name += refused ? '_' : c;
    }
    return name + ".txt";
}

namespace {

const fs::path PARTIAL_LOG = "VelmoraWii.partial";

}  // namespace

void discard_partial_log() {
    std::error_code ignored;
    fs::remove(PARTIAL_LOG, ignored);
}

PendingLog::PendingLog(const std::string& log_text, std::string_view seed)
    : name(log_file_name(seed)), partial(PARTIAL_LOG) {
    discard_partial_log();
#ifdef _WIN32
    std::string text;
    for (char c : log_text) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
#else
    const std::string& text = log_text;
#endif
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out) out.close();
    if (!out) {
        const std::string reason = std::strerror(errno);
        std::error_code ignored;
        fs::remove(partial, ignored);
        fatal("cannot write " + shown_name(name) + ": " + reason);
    }
}

PendingLog::~PendingLog() {
    if (written) return;
    std::error_code ignored;
    fs::remove(partial, ignored);
}

void write_output_log(PendingLog& log) {
    std::error_code ec;
    fs::rename(log.partial, fs::path(log.name), ec);
    if (ec) fatal("cannot write " + shown_name(log.name) + ": " + ec.message());
    log.written = true;
}
