// What the POSIX part asks of Node.js in the WebAssembly build for it
// (NODERAWFS), where Emscripten 3.1.6 gets the system call wrong or has none:
// 64-bit offsets, a flush, the process's id and host, another process's
// life, a hard link, the sticky folder's rule. Failures come back as the
// system calls give them: -1 with errno set.
#pragma once
#ifdef __EMSCRIPTEN__

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::node {

ssize_t read_at(int fd, void* bytes, std::size_t count, std::int64_t offset);
ssize_t write_at(int fd, const void* bytes, std::size_t count, std::int64_t offset);
int set_length(int fd, std::int64_t size);
int sync_to_disk(int fd);

std::uint64_t process_id();
bool process_lives(std::uint64_t id);
// The host's name as UTF-8 in `name`, cut to `size` bytes with its NUL.
void host_name(char* name, int size);
int link(const std::string& from, const std::string& to);
// Whether this process may rename over `path` in its folder.
bool may_replace(const std::string& path);

}  // namespace platform::node

#endif  // __EMSCRIPTEN__
