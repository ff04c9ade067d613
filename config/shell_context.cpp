#include "config/shell_context.hpp"

#include <utility>

namespace tavrin::config {

namespace {

ShellConfig make_config(const ShellConstants& constants) {
    ShellConfig config;
    config.product_name = std::string(constants.product_name);
    config.version = std::string(constants.version_text);
    config.identifier = std::string(constants.identifier);
    // The application section keeps its defaults: no window (the main window
    // is created in code), no tray icon, no private API, no global API, and
    // security settings with no policy and no local file scheme.
    config.build.front_end_dir = FrontEndDirectory{std::string(constants.front_end_dir)};
    config.bundle.bundle_icons.assign(constants.bundle_icons.begin(), constants.bundle_icons.end());
    return config;
}

base::Result<PackageIdentity> make_package(const ShellConfig& config) {
    const std::string& version_text = *config.version;
    auto version = base::SemVer::parse(version_text);
    if (!version) {
        return base::make_error("config", "build_shell_context: the version \"" + version_text +
                                              "\" is not a semantic version: " + version.error().message);
    }
    return PackageIdentity{*config.product_name, std::move(*version), kAuthors, kDescription, kPackageName};
}

// What bridge::build_permission_table() does, with the capability taken from
// the constants.
base::Result<bridge::PermissionTable> make_permissions(const bridge::Capability& capability) {
    bridge::PermissionTable table;
    table.manifests = bridge::build_manifests();
    table.app_table = false;
    if (auto resolved = bridge::resolve_capability(table, capability); !resolved) {
        return base::make_error("config", "build_shell_context: the permission table cannot be built: " +
                                              resolved.error().message);
    }
    return table;
}

base::Result<RgbaImageView> check_icon(const RgbaImageView& icon) {
    if (std::uint64_t{icon.width} * icon.height * 4 != icon.pixels.size()) {
        return base::make_error("config", "build_shell_context: the default window icon holds " +
                                              std::to_string(icon.pixels.size()) + " bytes, not " +
                                              std::to_string(icon.width) + "x" + std::to_string(icon.height) +
                                              " RGBA pixels");
    }
    return icon;
}

} // namespace

base::Result<ShellContext> build_shell_context(local_origin::AssetTable assets) {
    return build_shell_context(std::move(assets), ShellConstants{});
}

base::Result<ShellContext> build_shell_context(local_origin::AssetTable assets,
                                               const ShellConstants& constants) {
    // 1. The configuration.
    ShellConfig config = make_config(constants);
    // 2. The package identity.
    auto package = make_package(config);
    if (!package) {
        return std::move(package).error();
    }
    // 3. The permission table, its window patterns compiled.
    auto permissions = make_permissions(constants.capability);
    if (!permissions) {
        return std::move(permissions).error();
    }
    // 4. The icons: the window icon refers to the constant pixels; there is
    // no application icon.
    auto icon = check_icon(constants.default_window_icon);
    if (!icon) {
        return std::move(icon).error();
    }
    // 5. The asset table, as given.
    return ShellContext{std::move(config),       std::move(*package), *icon,       std::nullopt,
                        std::move(*permissions), std::move(assets),   std::nullopt};
}

} // namespace tavrin::config
