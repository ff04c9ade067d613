/*
 * Decodes an in-memory PNG into 8-bit RGBA through libpng's simplified read API. It checks the
 * signature, reads the header, checks the size limits, then reads the whole image into a buffer
 * sized by PNG_IMAGE_SIZE. Each failure after the header read frees the png_image before the error
 * is returned.
 */
#include "bridge/groups/png_decode.hpp"

#include <cstring>
#include <png.h>
#include <string>

namespace tavrin::bridge::groups {

base::Result<DecodedImage> decode_png(std::span<const std::uint8_t> bytes) {
    // The fixed eight-byte PNG signature is checked first, so data that is plainly not PNG never
    // reaches libpng.
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0)
        return base::Error{"image", "image: the data is not a PNG image"};

    png_image image;
    // The simplified API expects a zeroed struct with version set before
    // png_image_begin_read_from_memory.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        std::string why = image.message;
        png_image_free(&image);
        return base::Error{"image", "image: the PNG data cannot be read: " + why};
    }
    // The product is taken in 64 bits so it cannot overflow. 8192 by 8192 is exactly 256 MiB and
    // passes, while 8192 by 8193 fails the byte cap even though both sides are within
    // MaxImageSide.
    if (image.width == 0 || image.height == 0 || image.width > MaxImageSide || image.height > MaxImageSide ||
        std::uint64_t{image.width} * image.height * 4 > MaxImageBytes) {
        png_image_free(&image);
        return base::Error{"image", "image: the PNG image is larger than " + std::to_string(MaxImageSide) +
                                        " by " + std::to_string(MaxImageSide) + " pixels or 256 MiB"};
    }
    image.format = PNG_FORMAT_RGBA;
    DecodedImage result;
    result.width = image.width;
    result.height = image.height;
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 lets libpng use the packed stride that PNG_IMAGE_SIZE assumed. Because the
    // format keeps alpha, no background colour is needed.
    if (!png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        return base::Error{"image", "image: the PNG data is damaged: " + why};
    }
    return result;
}

} // namespace tavrin::bridge::groups
