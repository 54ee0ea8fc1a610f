/*
 * Writes each log line to stderr, to an optional size-limited file and to the registered sinks.
 * All of them share one state behind a mutex, and the helpers that rotate and reopen the file rely
 * on the caller holding it. The file's size is tracked in memory, so a line can be measured before
 * it is written and the rotation done first.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace engine {
namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
    bool toStderr = true;
    std::FILE* file = nullptr;
    std::string path;
    std::uintmax_t size = 0; // bytes in the open file
    std::uintmax_t maxBytes = Log::kMaxFileBytes;
    int keep = Log::kKeptFiles;
    bool cannotRotate = false; // the folder refused the renames: go on in the one file
};
LogState& state() {
    // Built on first use, so logging also works from static initialisers in other files.
    static LogState s;
    return s;
}

// <path> -> <path>.1 -> ... -> <path>.<keep>, the oldest dropped. Failures are ignored: the
// log then goes on in the same file rather than stopping.
void shiftFiles(const std::string& path, int keep) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto numbered = [&](int i) { return path + "." + std::to_string(i); };
    if (keep <= 0) {
        // With nothing to keep, the full file is deleted and the log starts over empty.
        fs::remove(path, ec);
        return;
    }
    fs::remove(numbered(keep), ec);
    // Goes from the oldest down so no file is overwritten before it has moved: with keep 3, .2
    // becomes .3, then .1 becomes .2.
    for (int i = keep - 1; i >= 1; --i)
        if (fs::exists(numbered(i), ec)) fs::rename(numbered(i), numbered(i + 1), ec);
    fs::rename(path, numbered(1), ec);
}

// Called with the lock held.
void openCurrent(LogState& s) {
    s.file = std::fopen(s.path.c_str(), "a");
    std::error_code ec;
    // The file is opened for appending, so the count must start from the bytes already in it.
    const auto size = std::filesystem::file_size(s.path, ec);
    s.size = ec ? 0 : size;
}

void rotate(LogState& s) {
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    shiftFiles(s.path, s.keep);
    openCurrent(s);
    if (!s.file) std::fprintf(stderr, "[warning] Cannot reopen the log file %s; it stops here\n", s.path.c_str());
    // Bytes left after reopening mean the old file is still in place. The flag stops every later
    // line from trying again.
    if (s.file && s.size > 0) {
        s.cannotRotate = true;
        std::fprintf(stderr, "[warning] Cannot rotate the log file %s; it goes on growing\n", s.path.c_str());
    }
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
    // An owned copy gives the terminating null that %s needs, and the std::string the sinks take.
    std::string line(text);
    std::vector<Sink> sinks;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (s.toStderr) std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
        if (s.file) {
            // A dry run that only returns the length, prefix and newline included.
            const int n = std::snprintf(nullptr, 0, "[%s] %s\n", levelName(level), line.c_str());
            const std::uintmax_t bytes = n > 0 ? static_cast<std::uintmax_t>(n) : 0;
            // An empty file takes a line of any length; otherwise a line longer than the cap would
            // rotate for nothing.
            if (s.size > 0 && s.size + bytes > s.maxBytes && !s.cannotRotate) rotate(s);
            if (s.file) {
                std::fprintf(s.file, "[%s] %s\n", levelName(level), line.c_str());
                std::fflush(s.file);
                s.size += bytes;
            }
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

bool Log::openFile(const std::string& path, std::uintmax_t maxBytes, int keep) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.path = path;
    s.size = 0;
    s.maxBytes = maxBytes;
    s.keep = keep;
    s.cannotRotate = false;
    // The previous file is already closed here, so an empty path leaves file logging off and
    // counts as success.
    if (path.empty()) return true;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > maxBytes) shiftFiles(path, keep);
    openCurrent(s);
    return s.file != nullptr;
}

void Log::closeFile() { openFile(""); }

} // namespace engine
