#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// The debug log. Lines go to every attached sink; stderr is attached by default.
// Sinks are called on the thread that logs; the game logs from the main thread only.
class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void info(std::string_view text);
    static void warning(std::string_view text);
    static void error(std::string_view text);
    static void write(LogLevel level, std::string_view text);

    // Returns an id for removeSink.
    static int addSink(Sink sink);
    static void removeSink(int id);

    static void setStderrEnabled(bool on);
    // Appends every line to the file (the data folder's log); empty path closes it. The file
    // stays under maxBytes: before a line would take it past the cap (and at open, when it is
    // already past), it becomes <path>.1, the older ones move up to <path>.<keep> and the
    // oldest is deleted. A single line longer than the cap gets a file of its own.
    static constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;
    static constexpr int kKeptFiles = 3;
    static bool openFile(const std::string& path, std::uintmax_t maxBytes = kMaxFileBytes, int keep = kKeptFiles);
    static void closeFile();

    static const char* levelName(LogLevel level);
};

} // namespace engine
