#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
    bool toStderr = true;
    std::FILE* file = nullptr;
};
LogState& state() {
    static LogState s;
    return s;
}
} // namespace

const char* Log::levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::warning(std::string_view text) { write(LogLevel::Warning, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }

void Log::write(LogLevel level, std::string_view text) {
    std::string line(text);
    std::vector<Sink> sinks;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (s.toStderr) std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
        if (s.file) {
            std::fprintf(s.file, "[%s] %s\n", levelName(level), line.c_str());
            std::fflush(s.file);
        }
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
    }
    // Called outside the lock so a sink may log or remove itself.
    for (auto& sink : sinks) sink(level, line);
}

int Log::addSink(Sink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::removeSink(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](auto& p) { return p.first == id; });
}

void Log::setStderrEnabled(bool on) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.toStderr = on;
}

bool Log::openFile(const std::string& path) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    return s.file != nullptr || path.empty();
}

void Log::closeFile() { openFile(""); }

} // namespace engine
