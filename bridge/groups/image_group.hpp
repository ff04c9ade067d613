#pragma once

// The `image` command group: RGBA images kept for the page in its web
// view's resource table and answered by resource id.
//
//   new {rgba: [bytes], width, height}  -> rid
//   from_bytes {bytes: [bytes]} or a raw PNG body  -> rid
//   from_path {path}  (an absolute path of a PNG file)  -> rid
//   rgba {rid}  -> the raw RGBA bytes
//   size {rid}  -> {width, height}

#include "bridge/command_group.hpp"
#include "bridge/groups/png_decode.hpp"
#include "bridge/resource_table.hpp"

#include <memory>
#include <optional>
#include <string>

namespace tavrin::bridge::groups {

class ShellAccess;
class Arguments;

class ImageResource final : public Resource {
public:
    explicit ImageResource(DecodedImage image) : m_image(std::move(image)) {}
    const DecodedImage& image() const { return m_image; }
    // ^Resource
    void close() override {}

private:
    DecodedImage m_image;
};

// An image as a raw RGBA buffer of that size; checks the size and limits.
base::Result<DecodedImage> image_from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                           std::uint32_t height);
// Reads a PNG file: an absolute path naming a regular file of at most 64 MiB.
base::Result<DecodedImage> image_from_path(const std::string& path);

// The resource under `rid` for the caller: its web view's table, then its
// window's, then the application's.
std::shared_ptr<Resource> find_resource(ShellAccess& shell, const Invocation& invocation, ResourceId rid);

class ImageGroup final : public CommandGroup {
public:
    explicit ImageGroup(ShellAccess& shell) : m_shell(shell) {}

    // ^CommandGroup
    std::string_view identifier() const override { return "image"; }
    bool handle(std::string_view command_name, Invocation&& invocation) override;

private:
    base::Result<nlohmann::json> store(const Invocation& invocation, base::Result<DecodedImage> image);
    base::Result<std::shared_ptr<ImageResource>> lookup(const Arguments& args, const Invocation& invocation);

    ShellAccess& m_shell;
};

std::string not_an_image_text(ResourceId rid);

} // namespace tavrin::bridge::groups
