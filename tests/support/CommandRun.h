#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace support {

// What a command printed on standard output and how it ended (-1 when it didn't exit).
struct CommandRun {
    int code = -1;
    std::string out;
    bool ok() const { return code == 0; }
    // The last line of the output as JSON (a discarded value when it isn't JSON), as
    // `derby sim` and `derby script` end.
    nlohmann::json lastJson() const;
};

// Runs a shell command line of the test's own making and waits for it.
CommandRun runCommand(const std::string& command);

} // namespace support
