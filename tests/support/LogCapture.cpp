/*
 * Collects log lines through a sink so that tests can count or list them by level.
 */
#include "support/LogCapture.h"

namespace support {

LogCapture::LogCapture() {
    // The sink holds this object's address, so the object can't be copied and must remove the sink
    // by its id when destroyed.
    id_ = engine::Log::addSink([this](engine::LogLevel level, const std::string& text) { lines.push_back({level, text}); });
}

LogCapture::~LogCapture() { engine::Log::removeSink(id_); }

int LogCapture::count(engine::LogLevel level, const std::string& fragment) const {
    int n = 0;
    // An empty fragment is found at position 0, so every line of the level counts.
    for (const Line& l : lines) n += l.level == level && l.text.find(fragment) != std::string::npos;
    return n;
}

std::vector<std::string> LogCapture::of(engine::LogLevel level) const {
    std::vector<std::string> out;
    for (const Line& l : lines)
        if (l.level == level) out.push_back(l.text);
    return out;
}

std::vector<std::string> LogCapture::errors() const { return of(engine::LogLevel::Error); }
std::vector<std::string> LogCapture::warnings() const { return of(engine::LogLevel::Warning); }

} // namespace support
