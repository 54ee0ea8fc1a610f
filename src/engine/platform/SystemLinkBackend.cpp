/*
 * Starts one opener process per link and keeps its process id in children_ until its exit status
 * is collected. open() first calls reap(), which polls without blocking, so a failing opener is
 * reported only at a later open(), reap() or destruction. waitForChildren() does the same
 * collection but blocks.
 */
#include "engine/platform/SystemLinkBackend.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {

SystemLinkBackend::SystemLinkBackend(std::string program) : program_(std::move(program)) {}

SystemLinkBackend::~SystemLinkBackend() { reap(); }

bool SystemLinkBackend::open(const std::string& link) {
    reap();
    // The opener and the browser it starts must not write into our stdout, which carries
    // the script runner's results; nor read our stdin.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    // argv needs writable strings, so copies are made that live until the spawn call has returned.
    std::string program = program_;
    std::string argument = link;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program_.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp() returns the error number itself, so rc rather than errno goes to strerror().
    if (rc != 0) {
        Log::error("Cannot open the link " + link + ": " + program_ + " could not be started (" + std::strerror(rc) + ")");
        return false;
    }
    children_.push_back(pid);
    Log::info("Link opened: " + link);
    return true;
}

void SystemLinkBackend::report(pid_t pid, int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    // Exit status 127 is how a spawned child reports that the program could not be executed after
    // the spawn call itself had succeeded.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        Log::error(program_ + " could not be run (process " + std::to_string(pid) + ")");
    else if (WIFEXITED(status))
        Log::error(program_ + " failed to open a link (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
    else if (WIFSIGNALED(status))
        Log::error(program_ + " was ended by signal " + std::to_string(WTERMSIG(status)));
}

void SystemLinkBackend::reap() {
    for (auto it = children_.begin(); it != children_.end();) {
        int status = 0;
        const pid_t r = waitpid(*it, &status, WNOHANG);
        // Zero means the child is still running, so its id stays for the next round.
        if (r == 0) {
            ++it;
            continue;
        }
        if (r == *it) report(r, status);
        // r < 0: already collected elsewhere (ECHILD); nothing left to wait for.
        it = children_.erase(it);
    }
}

void SystemLinkBackend::waitForChildren() {
    for (pid_t pid : children_) {
        int status = 0;
        pid_t r;
        // A signal can interrupt the blocking wait before the child has ended, so only that error
        // repeats it.
        do r = waitpid(pid, &status, 0);
        while (r < 0 && errno == EINTR);
        if (r == pid) report(pid, status);
    }
    children_.clear();
}

} // namespace engine
