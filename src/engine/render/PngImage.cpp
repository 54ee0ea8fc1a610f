#include "engine/render/PngImage.h"

namespace engine {

// Stand-in until the decoder is built.
bool PngImage::decode(const std::string&, PngImage& out, std::string* error, int, size_t) {
    out = {};
    if (error) *error = "no PNG decoder";
    return false;
}

} // namespace engine
