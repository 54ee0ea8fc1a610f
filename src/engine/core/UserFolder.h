#pragma once
#include <string>

namespace engine {

// The user's base folder of one XDG kind: the variable's value when it is an absolute path
// (relative values are invalid and ignored), else `underHome` below the home folder ($HOME,
// then the password database). Empty when there is no home either.
std::string userFolder(const char* xdgVariable, const char* underHome);

} // namespace engine
