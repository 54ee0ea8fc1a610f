#pragma once
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class Application;

// `derby script FILE`: headless automation, one command per line, one JSON line out per
// command. The whole file is checked before anything runs.
class ScriptRunner {
public:
    struct Command {
        int line = 0;
        std::string name;
        std::vector<std::string> args;
    };

    // Parses; on a bad line returns false with "FILE:LINE: what was expected".
    static bool parse(const std::string& text, const std::string& fileName, std::vector<Command>& out, std::string* error);
    static bool parseFile(const std::string& path, std::vector<Command>& out, std::string* error);
    static std::vector<std::string> tokenize(const std::string& line, bool* unterminatedQuote);
    static const char* helpText();

    // Captures log lines from construction on; `app` need not be initialised yet.
    ScriptRunner(Application& app, std::ostream& out);
    ~ScriptRunner();
    // In a window, frames go through the window's loop and screenshots can be taken.
    void useWindow(std::function<void(float dt)> frame, std::function<bool(const std::string&)> screenshot);
    // Returns the process exit code: 0 all passed, 1 an expectation failed.
    int run(const std::vector<Command>& commands);

private:
    struct Impl;
    Impl* impl_;
};
