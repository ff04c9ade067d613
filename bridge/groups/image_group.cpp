/*
 * Builds RGBA images from raw pixels, PNG bytes or a PNG file, stores them as resources in the
 * calling web view's table, and answers later lookups by resource id. Each constructor returns a
 * Result. store either forwards that Result's error or turns the image into a new resource id.
 * lookup resolves an id through find_resource and checks that it names an image. Answers go
 * through answer, except for the rgba command, which replies with the raw pixel bytes.
 */
#include "bridge/groups/image_group.hpp"

#include "bridge/groups/arguments.hpp"
#include "bridge/groups/shell_access.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::bridge::groups {

namespace {

using Json = nlohmann::json;

// 64 << 20 is 64 MiB, the limit named in the error text of image_from_path.
constexpr off_t kMaxFileBytes = 64 << 20;

} // namespace

std::string not_an_image_text(ResourceId rid) {
    return "The resource id " + std::to_string(rid) + " is not an image.";
}

base::Result<DecodedImage> image_from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                           std::uint32_t height) {
    if (width == 0 || height == 0 || width > MaxImageSide || height > MaxImageSide)
        return base::Error{"image",
                           "image: width and height must be from 1 to " + std::to_string(MaxImageSide)};
    // Computed in 64 bits so that width times height times 4 cannot wrap before the comparison. A
    // 2 by 3 image needs 2 * 3 * 4 = 24 bytes.
    const std::uint64_t expected = std::uint64_t{width} * height * 4;
    if (rgba.size() != expected)
        return base::Error{"image", "image: " + std::to_string(rgba.size()) +
                                        " bytes of RGBA do not make a " + std::to_string(width) + " by " +
                                        std::to_string(height) + " image (it needs " +
                                        std::to_string(expected) + ")"};
    return DecodedImage{width, height, std::move(rgba)};
}

base::Result<DecodedImage> image_from_path(const std::string& path) {
    // Relative paths are refused outright, and an empty path fails here rather than in open.
    if (path.empty() || path.front() != '/')
        return base::Error{"image", "image: the path must be absolute: " + path};
    // Non-blocking, so a FIFO cannot stall the main thread; only regular
    // files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return base::Error{"image", "image: cannot open " + path + ": " + std::strerror(errno)};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return base::Error{"image", "image: not a regular file: " + path};
    }
    // The size comes from fstat and is checked before the buffer is allocated, so the allocation
    // stays within the limit.
    if (info.st_size > kMaxFileBytes) {
        ::close(fd);
        return base::Error{"image", "image: the file is larger than 64 MiB: " + path};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        // A read interrupted by a signal is retried. A return of zero (end of file) or any other
        // error stops the loop.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // When the loop stops early, the buffer is cut down to the bytes actually read, and decode_png
    // judges that shorter data.
    bytes.resize(done);
    return decode_png(bytes);
}

std::shared_ptr<Resource> find_resource(ShellAccess& shell, const Invocation& invocation, ResourceId rid) {
    // A missing table is skipped rather than treated as a failure, so the search falls through to
    // the next scope. The first table that holds the id wins.
    if (auto* table = shell.web_view_resources(invocation.webview_label)) {
        if (auto found = table->get(rid))
            return found;
    }
    if (auto* table = shell.window_resources(invocation.window_label)) {
        if (auto found = table->get(rid))
            return found;
    }
    return shell.app_resources().get(rid);
}

base::Result<nlohmann::json> ImageGroup::store(const Invocation& invocation,
                                               base::Result<DecodedImage> image) {
    if (!image)
        return std::move(image).error();
    // New images always go into the calling web view's table, even though lookups also search the
    // window's table and the application's table.
    auto* table = m_shell.web_view_resources(invocation.webview_label);
    if (!table)
        return base::Error{"image", "image: the calling web view is gone"};
    auto rid = table->add(std::make_shared<ImageResource>(std::move(image).value()));
    if (!rid)
        return std::move(rid).error();
    return Json(rid.value());
}

base::Result<std::shared_ptr<ImageResource>> ImageGroup::lookup(const Arguments& args,
                                                                const Invocation& invocation) {
    auto rid = args.u32("rid");
    if (!rid)
        return std::move(rid).error();
    auto found = find_resource(m_shell, invocation, rid.value());
    if (!found)
        return base::Error{"image", invalid_resource_text(rid.value())};
    auto image = std::dynamic_pointer_cast<ImageResource>(found);
    if (!image)
        return base::Error{"image", not_an_image_text(rid.value())};
    return image;
}

bool ImageGroup::handle(std::string_view command_name, Invocation&& invocation) {
    const Arguments args(invocation.arguments, command_name);
    base::Result<Json> result = Json();

    if (command_name == "new") {
        auto rgba = args.bytes("rgba");
        auto width = args.u32("width");
        auto height = args.u32("height");
        if (!rgba)
            result = std::move(rgba).error();
        else if (!width)
            result = std::move(width).error();
        else if (!height)
            result = std::move(height).error();
        else
            result =
                store(invocation, image_from_rgba(std::move(rgba).value(), width.value(), height.value()));
    } else if (command_name == "from_bytes") {
        // A raw binary body is taken as the PNG itself. Otherwise the PNG bytes come from the
        // `bytes` argument.
        if (const auto* raw = std::get_if<Bytes>(&invocation.arguments)) {
            result = store(invocation, decode_png(*raw));
        } else {
            auto bytes = args.bytes("bytes");
            result = bytes ? store(invocation, decode_png(bytes.value()))
                           : base::Result<Json>(std::move(bytes).error());
        }
    } else if (command_name == "from_path") {
        auto path = args.string("path");
        result = path ? store(invocation, image_from_path(path.value()))
                      : base::Result<Json>(std::move(path).error());
    } else if (command_name == "rgba" || command_name == "size") {
        auto image = lookup(args, invocation);
        if (!image) {
            result = std::move(image).error();
        } else if (command_name == "size") {
            result = Json{{"width", image.value()->image().width}, {"height", image.value()->image().height}};
        } else {
            // The reply is sent here directly with the pixel bytes, so the JSON answer at the end
            // is skipped.
            std::move(invocation.reply).raw(image.value()->image().rgba);
            return true;
        }
    } else {
        // Unknown names return false without sending any reply.
        return false;
    }
    answer(std::move(invocation.reply), std::move(result));
    return true;
}

} // namespace tavrin::bridge::groups
