#pragma once
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace support {

// Records every log line while it lives: a sink added when made and removed when destroyed.
class LogCapture {
public:
    struct Line {
        engine::LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Lines of that level containing the fragment (every line of the level when empty).
    int count(engine::LogLevel level, const std::string& fragment = "") const;
    std::vector<std::string> errors() const;
    std::vector<std::string> warnings() const;

    std::vector<Line> lines;

private:
    std::vector<std::string> of(engine::LogLevel level) const;
    int id_;
};

} // namespace support
