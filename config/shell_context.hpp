#pragma once

// The application context: assembled once at start-up by
// build_shell_context from the build's constants, read-only afterwards.

#include "base/result.hpp"
#include "bridge/permission_table.hpp"
#include "config/build_constants.hpp"
#include "config/embedded.hpp"
#include "config/package_identity.hpp"
#include "config/shell_config.hpp"
#include "local_origin/asset_table.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::config {

// Pixels owned elsewhere (the embedded constants): 8-bit RGBA, rows top to
// bottom, width * height * 4 bytes.
struct RgbaImageView {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> pixels;
};

struct ShellContext {
    ShellConfig config;
    PackageIdentity package;
    std::optional<RgbaImageView> default_window_icon;
    std::optional<std::vector<std::uint8_t>> app_icon;
    bridge::PermissionTable permissions;
    local_origin::AssetTable assets;
    // Scripts every page would receive; none in this build.
    std::optional<std::vector<std::string>> global_scripts;
};

inline constexpr std::array<std::string_view, 5> kBundleIcons{
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico",
};

// The front-end directory, relative to the directory of the configuration.
inline constexpr std::string_view kFrontEndDir = "../splash";

// The constants a context is built from; the defaults are this build's.
// Tests replace single values to see a malformed constant refused.
struct ShellConstants {
    std::string_view product_name = kProductName;
    std::string_view version_text = kVersionText;
    std::string_view identifier = kIdentifier;
    std::string_view front_end_dir = kFrontEndDir;
    std::span<const std::string_view> bundle_icons = kBundleIcons;
    RgbaImageView default_window_icon{kDefaultWindowIconSize, kDefaultWindowIconSize, kDefaultWindowIconRgba};
    // The single capability: which pages of which windows get the default
    // permission sets. Its window patterns are compiled into the grants.
    bridge::Capability capability = bridge::default_capability();
};

// Builds the context from this build's constants around the given asset
// table. Fails only if a constant is malformed; never returns a partial
// context.
base::Result<ShellContext> build_shell_context(local_origin::AssetTable assets);

// The same from the given constants.
base::Result<ShellContext> build_shell_context(local_origin::AssetTable assets,
                                               const ShellConstants& constants);

} // namespace tavrin::config
