#include "config/generator/png_rgba.hpp"

#include <png.h>

namespace tavrin::config::generator {

namespace {

// libpng's simplified API reports errors through the image's message and
// frees its state on failure, so no setjmp is needed.
struct ImageGuard {
    png_image* image;
    ~ImageGuard() { png_image_free(image); }
};

} // namespace

base::Result<RgbaImage> decode_png_rgba(const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ImageGuard guard{&image};
    auto fail = [&](const char* what) {
        return base::make_error("png",
                                "decode_png_rgba: " + file.string() + ": " + what + ": " + image.message);
    };

    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        return fail("cannot read the header");
    }
    // Expands palette, grey and 16-bit samples and adds opaque alpha where
    // the file has none.
    image.format = PNG_FORMAT_RGBA;
    RgbaImage out;
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        return fail("cannot decode the pixels");
    }
    return out;
}

} // namespace tavrin::config::generator
