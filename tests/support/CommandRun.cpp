/*
 * Runs a shell command through a pipe, gathers its standard output and exit code, and parses the
 * last non-blank line as JSON.
 */
#include "support/CommandRun.h"

#include <sys/wait.h>

#include <cstdio>

namespace support {

nlohmann::json CommandRun::lastJson() const {
    // Skipping trailing newlines first makes "a\n{}\n\n" yield the "{}" line, not an empty one.
    const auto end = out.find_last_not_of('\n');
    if (end == std::string::npos) return nlohmann::json::parse("", nullptr, false);
    const auto start = out.rfind('\n', end);
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1), nullptr, false);
}

CommandRun runCommand(const std::string& command) {
    CommandRun r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace support
