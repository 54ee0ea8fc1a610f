#pragma once
#include <string>

namespace engine {

// The game asking the application to end (the menu's exit question). The window loop ends
// after the frame in which it was asked, and the application then closes as on a window
// close, flushing the saved keys. Headless runs only log it. Main thread only.
class QuitRequest {
public:
    static void request(const std::string& who);
    static bool requested();
    // Back to not asked (tests, a new application).
    static void clear();
};

} // namespace engine
