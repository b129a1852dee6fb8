/*
 * Settles which user the tool can run as so that file permissions bind it, and picks its
 * temporaries out of a folder listing. Under root, the tool is copied to a folder open to all, and
 * a forked child then tries the copy as nobody. Failures of lookup or access become text in
 * `unavailable`, to be read before the other fields are used.
 */
#ifndef _WIN32

#include "child_run.h"

#include <pwd.h>

#include "files/lock_file.h"

namespace child_run {

std::vector<std::string> temporaries_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const std::string& name : test::folder_entries(folder))
        if (name.rfind(".velmora-", 0) == 0 && !is_lock_file_name(name)) names.push_back(name);
    return names;
}

bool user_may(const fs::path& path, int how, uid_t uid, gid_t gid) {
    // Taken before the fork, so the child allocates nothing.
    const char* const where = path.c_str();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Groups go first: after setuid the process has no right to change them. A caller without
        // root fails here, and exit 2 reads as no.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
        ::_exit(::access(where, how) == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const Unprivileged& unprivileged() {
    // Built on the first call and kept until exit, so the copy outlives each run. If a copy step
    // throws, the next call starts over.
    static const Unprivileged user = [] {
        Unprivileged u;
        if (::geteuid() != 0) return u;
        u.as_nobody = true;
        const passwd* const nobody = ::getpwnam("nobody");
        // A nobody with uid 0 would still bypass permissions.
        if (nobody == nullptr || nobody->pw_uid == 0) {
            u.unavailable = "the tests run as root and there is no unprivileged user nobody to run the tool as, "
                            "so a read-only file or folder would not stop it";
            return u;
        }
        u.uid = nobody->pw_uid;
        u.gid = nobody->pw_gid;
        u.home = std::make_unique<test::TempDir>();
        const fs::path copy = *u.home / "velmora-randomizer";
        fs::copy_file(test::tool_path(), copy);
        const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
        // Mode 0755: nobody may enter and execute, but not write.
        fs::permissions(u.home->path, open);
        fs::permissions(copy, open);
        if (test::tool_is_node_build()) {
            // The script starts the Node.js build that lies beside it.
            const fs::path build = *u.home / "velmora-randomizer.cjs";
            fs::copy_file(fs::path(test::tool_path()).parent_path() / build.filename(), build);
            fs::permissions(build, open);
        }
        u.tool = copy.string();
        if (!user_may(copy, X_OK, u.uid, u.gid))
            u.unavailable = "user nobody cannot run " + u.tool + ": a folder above it is closed to other users; " +
                            "point TMPDIR at a temporary folder that everyone may enter";
        return u;
    }();
    return user;
}

}  // namespace child_run

#endif  // _WIN32
