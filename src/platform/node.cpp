// The Node.js part of the platform layer, for the WebAssembly build under
// Node.js: the calls of node.h, each a few lines of JavaScript on Node's own
// modules.
#ifdef __EMSCRIPTEN__

#include "platform/node.h"

#include <emscripten.h>

#include <cerrno>

namespace {

// Under Node.js (NODERAWFS) each descriptor stands for one of Node's own.
// Emscripten 3.1.6 passes on only the low 32 bits of the 64-bit offset of
// pread, pwrite and ftruncate, so an archive past 2 GiB would be read and
// written at the wrong place, and its fsync returns without flushing. These
// go to Node's fs directly, with offsets as doubles (exact to 2^53), and
// return a count, or minus the errno of Node's failure.
EM_JS(double, node_read_at, (int fd, void* bytes, std::size_t count, double offset), {
    try {
        return require('fs').readSync(FS.getStream(fd).nfd, HEAPU8, bytes >>> 0, count >>> 0, offset);
    } catch (e) {
        return -(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
    }
});

EM_JS(double, node_write_at, (int fd, const void* bytes, std::size_t count, double offset), {
    try {
        return require('fs').writeSync(FS.getStream(fd).nfd, HEAPU8, bytes >>> 0, count >>> 0, offset);
    } catch (e) {
        return -(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
    }
});

EM_JS(double, node_resize, (int fd, double size), {
    try {
        require('fs').ftruncateSync(FS.getStream(fd).nfd, size);
        return 0;
    } catch (e) {
        return -(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
    }
});

EM_JS(double, node_flush, (int fd), {
    try {
        require('fs').fsyncSync(FS.getStream(fd).nfd);
        return 0;
    } catch (e) {
        return -(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
    }
});

// What a lock file (files/lock_file.cpp) needs of Node.js that the C++ code
// cannot do there: Emscripten gives every process the id 42, answers
// "emscripten" for the host's name, cannot signal another process and has no
// hard links. A failure comes back as minus the errno of Node's.
EM_JS(double, node_process_id, (), { return process.pid; });

EM_JS(int, node_process_lives, (double id), {
    try {
        process.kill(id, 0);
        return 1;
    } catch (e) {
        return e.code === 'EPERM' ? 1 : 0;
    }
});

EM_JS(int, node_host_name, (char* name, int size), {
    return stringToUTF8(require('os').hostname(), name, size);
});

EM_JS(int, node_link, (const char* from, const char* to), {
    try {
        require('fs').linkSync(UTF8ToString(from), UTF8ToString(to));
        return 0;
    } catch (e) {
        return -(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
    }
});

// Emscripten says every process is root's and every file too: the sticky
// folder's rule asks Node.js.
EM_JS(int, node_may_replace, (const char* utf8_path), {
    const fs = require('fs');
    const path = UTF8ToString(utf8_path);
    try {
        const target = fs.lstatSync(path);
        const folder = fs.statSync(require('path').dirname(path));
        const me = process.geteuid();
        return !(folder.mode & 0o1000) || me === 0 || target.uid === me || folder.uid === me ? 1 : 0;
    } catch (e) {
        return 1;
    }
});

ssize_t as_system_call(double result) {
    if (result >= 0) return static_cast<ssize_t>(result);
    errno = static_cast<int>(-result);
    return -1;
}

}  // namespace

namespace platform::node {

ssize_t read_at(int fd, void* bytes, std::size_t count, std::int64_t offset) {
    return as_system_call(node_read_at(fd, bytes, count, static_cast<double>(offset)));
}

ssize_t write_at(int fd, const void* bytes, std::size_t count, std::int64_t offset) {
    return as_system_call(node_write_at(fd, bytes, count, static_cast<double>(offset)));
}

int set_length(int fd, std::int64_t size) {
    return static_cast<int>(as_system_call(node_resize(fd, static_cast<double>(size))));
}

int sync_to_disk(int fd) { return static_cast<int>(as_system_call(node_flush(fd))); }

std::uint64_t process_id() { return static_cast<std::uint64_t>(node_process_id()); }

bool process_lives(std::uint64_t id) { return node_process_lives(static_cast<double>(id)) != 0; }

void host_name(char* name, int size) { node_host_name(name, size); }

int link(const std::string& from, const std::string& to) {
    const int linked = node_link(from.c_str(), to.c_str());
    if (linked < 0) {
        errno = -linked;
        return -1;
    }
    return 0;
}

bool may_replace(const std::string& path) { return node_may_replace(path.c_str()) != 0; }

}  // namespace platform::node

#endif  // __EMSCRIPTEN__
