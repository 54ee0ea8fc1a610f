#pragma once
#include <string>

namespace engine {

// Scene loading by name on the current runtime. A load replaces the whole scene at the end
// of the frame; objects kept across scenes move over.
class SceneManager {
public:
    static void load(const std::string& name);
    static const std::string& activeSceneName();
};

} // namespace engine
