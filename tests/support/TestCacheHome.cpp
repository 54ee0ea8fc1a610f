// Points every test, and every game a test starts, at the build's own cache folder before any
// test runs, so built nav meshes never land in the user's ~/.cache.
#include <cstdlib>

namespace {

const bool kCacheHomeSet = ::setenv("XDG_CACHE_HOME", DERBY_TEST_CACHE_HOME, 1) == 0;

} // namespace
