#pragma once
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
    // Appends every line to the file (the data folder's log); empty path closes it.
    static bool openFile(const std::string& path);
    static void closeFile();

    static const char* levelName(LogLevel level);
};

} // namespace engine
