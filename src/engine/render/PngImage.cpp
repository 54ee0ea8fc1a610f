/*
 * Decodes PNG bytes held in memory into tightly packed RGBA rows by running libpng twice. The
 * first pass reads just the header, so that decode() can check the size and allocate the buffer;
 * the second starts again from the beginning and writes the pixels into it. libpng pulls its input
 * through pngRead() and reports errors through pngError(), which jumps back into decodeC(). The
 * reason for a failure travels in the PngErrorSink, owned by decode(), to the caller's error
 * string.
 */
#include "engine/render/PngImage.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

// Everything libpng touches lives in plain C structs: an error longjmps out of the
// library, and nothing with a destructor may be on the stack between here and there.
struct PngReadSource {
    const unsigned char* data;
    size_t size;
    // Never passes `size`, so size - pos in pngRead() cannot wrap round.
    size_t pos;
};

struct PngErrorSink {
    // Armed by setjmp in decodeC() and valid only while that call is still running.
    jmp_buf jump;
    char message[160];
};

// libpng requires that an error handler does not return, hence the longjmp. The text is copied
// first, cut to 159 characters and a terminator if longer.
void pngError(png_structp png, png_const_charp msg) {
    auto* sink = static_cast<PngErrorSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", msg ? msg : "PNG error");
    longjmp(sink->jump, 1);
}

// Warnings are swallowed, and decoding goes on after them.
void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngReadSource*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs only when enough bytes are left.
    if (length > src->size - src->pos) png_error(png, "truncated PNG");
    std::memcpy(out, src->data + src->pos, length);
    src->pos += length;
}

enum DecodeStep { kHeader, kPixels };

// Reads the header (step kHeader, fills w/h) or the whole picture into `pixels` (step
// kPixels, which the caller sized from the header). Returns 0 on success, else writes
// the reason into sink->message.
int decodeC(const unsigned char* data, size_t size, DecodeStep step, png_uint_32* w, png_uint_32* h,
            unsigned char* pixels, PngErrorSink* sink) {
    // Reading starts at 8 because decode() has already checked the signature; png_set_sig_bytes
    // below tells libpng the same. The two numbers must agree.
    PngReadSource src{data, size, 8};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, sink, pngError, pngWarning);
    if (!png) {
        std::snprintf(sink->message, sizeof sink->message, "out of memory");
        return 1;
    }
    png_infop info = png_create_info_struct(png);
    png_bytep* rows = nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(sink->message, sizeof sink->message, "out of memory");
        return 1;
    }
    // Returns 0 when armed and 1 when pngError() jumps here, so it has to stand before the reading
    // calls that can fail.
    if (setjmp(sink->jump)) {
        png_free(png, rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return 1;
    }
    png_set_read_fn(png, &src, pngRead);
    png_set_sig_bytes(png, 8);
    // libpng's own limits as a second fence behind the caller's caps.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, w, h, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (step == kHeader) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    // The transforms bring the colour types to one layout of four 8-bit channels: palette and grey
    // become RGB, 16 bits become 8, and pictures without alpha get 255.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER); // no-op when alpha is already there
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below lie width * 4 bytes apart in the caller's buffer, so a longer row
    // would run over its end.
    if (png_get_rowbytes(png, info) != size_t(*w) * 4) png_error(png, "unexpected row layout");
    rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * *h));
    for (png_uint_32 y = 0; y < *h; ++y) rows[y] = pixels + size_t(y) * *w * 4;
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file cut off after its pixels still fails.
    png_read_end(png, nullptr);
    png_free(png, rows);
    rows = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
}

} // namespace

// `out` is emptied at the start and on each reported failure, so a caller never sees half a
// picture.
bool PngImage::decode(const std::string& bytes, PngImage& out, std::string* error, int maxSide, size_t maxPixels) {
    out = {};
    auto fail = [&](const std::string& why) {
        out = {};
        if (error) *error = why;
        return false;
    };
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 8 || png_sig_cmp(data, 0, 8) != 0) return fail("not a PNG");
    PngErrorSink sink{};
    png_uint_32 w = 0, h = 0;
    if (decodeC(data, bytes.size(), kHeader, &w, &h, nullptr, &sink) != 0) return fail(sink.message);
    if (w == 0 || h == 0) return fail("empty picture");
    // Widening to size_t keeps the product from wrapping in 32 bits. With the default caps
    // 4096x1024 is exactly the limit and passes, while 4096x1025 is refused.
    if (w > png_uint_32(maxSide) || h > png_uint_32(maxSide) || size_t(w) * h > maxPixels)
        return fail("picture too large (" + std::to_string(w) + "x" + std::to_string(h) + ")");
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    png_uint_32 w2 = 0, h2 = 0;
    if (decodeC(data, bytes.size(), kPixels, &w2, &h2, pixels.data(), &sink) != 0) return fail(sink.message);
    if (w2 != w || h2 != h) return fail("PNG header changed");
    out.width = int(w);
    out.height = int(h);
    out.rgba = std::move(pixels);
    return true;
}

} // namespace engine
