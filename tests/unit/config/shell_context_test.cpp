// The context this build assembles, and its refusal of malformed constants.

#include "app/shell_context.hpp"

#include <gtest/gtest.h>
#include <variant>

namespace tavrin::config {
namespace {

// Builds the context from the embedded assets with default constants. Any failure is reported with
// the rendered error and then the process aborts. A function returning ShellContext has no value
// to hand back, and gtest's ASSERT macros work only in functions returning void.
ShellContext build_or_fail() {
    auto assets = embedded_assets();
    EXPECT_TRUE(assets.ok());
    auto context = build_shell_context(std::move(*assets));
    if (!context) {
        ADD_FAILURE() << context.error().render();
        std::abort();
    }
    return std::move(*context);
}

// Pins each configuration value the build assembles, so any change to the embedded configuration
// must be mirrored here field by field.
TEST(ShellContext, ConfigurationValues) {
    const ShellContext context = build_or_fail();
    const ShellConfig& config = context.config;

    EXPECT_EQ(config.product_name, "Tavrin One");
    EXPECT_EQ(config.version, "0.1.0");
    EXPECT_EQ(config.identifier, kIdentifier);

    // No window comes from the configuration: the main window is made in code.
    EXPECT_TRUE(config.app.windows.empty());
    EXPECT_FALSE(config.app.tray_icon.has_value());
    EXPECT_FALSE(config.app.macos_private_api);
    EXPECT_FALSE(config.app.expose_global_api);

    const SecurityConfig& security = config.app.security;
    EXPECT_FALSE(security.csp.has_value());
    EXPECT_FALSE(security.dev_csp.has_value());
    EXPECT_FALSE(security.freeze_prototype);
    // csp_modification_disabled is a variant. The ASSERT guards the std::get on the next line,
    // which would throw std::bad_variant_access if another alternative were held.
    ASSERT_TRUE(std::holds_alternative<bool>(security.csp_modification_disabled));
    EXPECT_FALSE(std::get<bool>(security.csp_modification_disabled));
    EXPECT_FALSE(security.local_file_scheme.enable);
    EXPECT_TRUE(security.local_file_scheme.allowed_paths.empty());
    EXPECT_FALSE(security.isolation_dir.has_value());
    EXPECT_TRUE(security.capability_names.empty());
    EXPECT_FALSE(security.extra_headers.has_value());

    ASSERT_TRUE(config.build.front_end_dir.has_value());
    // front_end_dir is an optional variant, so both its presence and its alternative are checked
    // before std::get reads the path.
    ASSERT_TRUE(std::holds_alternative<FrontEndDirectory>(*config.build.front_end_dir));
    EXPECT_EQ(std::get<FrontEndDirectory>(*config.build.front_end_dir).path, "../splash");
    EXPECT_FALSE(config.build.dev_url.has_value());

    // The icons are compared as an ordered vector, so their order matters as well as their names.
    const std::vector<std::string> icons{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                         "icons/icon.icns", "icons/icon.ico"};
    EXPECT_EQ(config.bundle.bundle_icons, icons);
    EXPECT_FALSE(config.bundle.publisher.has_value());
    EXPECT_FALSE(config.bundle.copyright.has_value());
    EXPECT_TRUE(config.bundle.file_associations.empty());
    EXPECT_TRUE(config.bundle.external_binaries.empty());
    EXPECT_TRUE(config.plugin_settings.empty());
}

// The version text "0.1.0" is parsed into SemVer {0, 1, 0} with empty pre-release and build parts,
// and to_string renders it back to the same text.
TEST(ShellContext, PackageIdentity) {
    const ShellContext context = build_or_fail();
    const PackageIdentity& package = context.package;

    EXPECT_EQ(package.name, "Tavrin One");
    // The package name must equal the configured product name, an optional that is dereferenced
    // here.
    EXPECT_EQ(package.name, *context.config.product_name);
    EXPECT_EQ(package.version, (base::SemVer{0, 1, 0, {}, {}}));
    EXPECT_EQ(package.version.to_string(), "0.1.0");
    EXPECT_TRUE(package.version.pre_release.empty());
    EXPECT_TRUE(package.version.build.empty());
    EXPECT_EQ(package.authors, "Tavrin One");
    EXPECT_EQ(package.description, "Tavrin One desktop app for macOS");
    EXPECT_EQ(package.package_name, "tavrin-one-desktop-mac");

    // The window title is a constant of its own that happens to read the same.
    EXPECT_EQ(kMainWindowTitle, package.name);
    // The addresses differ, so the equality above is one of text, not of a single shared buffer.
    EXPECT_NE(static_cast<const void*>(kMainWindowTitle.data()),
              static_cast<const void*>(package.name.data()));
}

TEST(ShellContext, IconsPermissionsAndAssets) {
    const ShellContext context = build_or_fail();

    ASSERT_TRUE(context.default_window_icon.has_value());
    const RgbaImageView& icon = *context.default_window_icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // 4096 bytes is 32 × 32 pixels at 4 bytes (RGBA) each.
    EXPECT_EQ(icon.pixels.size(), 4096u);
    // Refers to the constant pixels rather than a copy.
    EXPECT_EQ(icon.pixels.data(), kDefaultWindowIconRgba.data());
    EXPECT_FALSE(context.app_icon.has_value());
    EXPECT_FALSE(context.global_scripts.has_value());

    // The same table the bridge builds on its own.
    auto expected = bridge::build_permission_table();
    ASSERT_TRUE(expected.ok()) << expected.error().render();
    // Reduces a table to each command paired with its number of grants, so the two tables are
    // compared by command names and grant counts only.
    auto commands_and_grants = [](const bridge::PermissionTable& table) {
        std::vector<std::pair<std::string, std::size_t>> out;
        for (const auto& [command, grants] : table.allowed) {
            out.emplace_back(command, grants.size());
        }
        return out;
    };
    EXPECT_EQ(commands_and_grants(context.permissions), commands_and_grants(*expected));
    EXPECT_FALSE(context.permissions.allowed.empty());
    EXPECT_TRUE(context.permissions.denied.empty());
    EXPECT_FALSE(context.permissions.app_table);
    // The number of manifests is fixed at ten, so loading one more or one fewer fails here.
    EXPECT_EQ(context.permissions.manifests.size(), 10u);

    // Exactly one asset is embedded, and it is the page at "/index.html".
    ASSERT_EQ(context.assets.size(), 1u);
    EXPECT_NE(context.assets.find("/index.html"), nullptr);
}

// Each row starts from default ShellConstants and applies one bad change. It then expects a
// failure of kind "config" whose message contains the row's fragment, and that fragment names the
// stage that refused it: version parsing, the permission table or the window icon.
TEST(ShellContext, MalformedConstantsGiveAnErrorAndNoContext) {
    struct Row {
        const char* what;
        void (*change)(ShellConstants&);
        const char* message_part;
    };
    const Row rows[] = {
        {"version with two parts", [](ShellConstants& c) { c.version_text = "0.1"; },
         "\"0.1\" is not a semantic"},
        {"version with a prefix", [](ShellConstants& c) { c.version_text = "v0.1.0"; },
         "not a semantic version"},
        {"empty version", [](ShellConstants& c) { c.version_text = ""; }, "not a semantic version"},
        {"leading zero", [](ShellConstants& c) { c.version_text = "01.1.0"; }, "not a semantic version"},
        {"empty pre-release", [](ShellConstants& c) { c.version_text = "0.1.0-"; }, "not a semantic version"},
        {"overflowing number", [](ShellConstants& c) { c.version_text = "0.1.99999999999999999999999"; },
         "not a semantic version"},
        {"window pattern with an open class", [](ShellConstants& c) { c.capability.windows = {"[main"}; },
         "permission table"},
        {"second window pattern malformed",
         [](ShellConstants& c) {
             // The first pattern is valid, so this row shows that later patterns are checked too.
             c.capability.windows = {"main", "ma[in"};
         },
         "permission table"},
        {"permission no manifest holds",
         [](ShellConstants& c) { c.capability.permissions = {"core:nothing"}; }, "permission table"},
        {"icon of the wrong size",
         [](ShellConstants& c) {
             // A 32 by 32 icon needs 4096 bytes, and this empty span has the right dimensions but
             // the wrong length.
             c.default_window_icon = RgbaImageView{32, 32, std::span<const std::uint8_t>()};
         },
         "default window icon"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Fresh constants for each row, so one row's change cannot leak into the next.
        ShellConstants constants;
        row.change(constants);
        // The assets are fetched again on each pass because build_shell_context takes them by
        // move.
        auto assets = embedded_assets();
        ASSERT_TRUE(assets.ok());
        auto context = build_shell_context(std::move(*assets), constants);
        ASSERT_FALSE(context.ok());
        EXPECT_EQ(context.error().kind, "config");
        EXPECT_NE(context.error().message.find(row.message_part), std::string::npos)
            << context.error().message;
    }
}

// Other valid constants pass through unchanged. A version with pre-release and build parts
// survives the round trip through SemVer, and an empty asset table is accepted.
TEST(ShellContext, ValidConstantsOfOtherValuesAreKept) {
    ShellConstants constants;
    constants.version_text = "2.10.3-beta.1+build.7";
    constants.product_name = "Other";
    auto context = build_shell_context(local_origin::AssetTable{}, constants);
    ASSERT_TRUE(context.ok()) << context.error().render();
    EXPECT_EQ(context->package.version.to_string(), "2.10.3-beta.1+build.7");
    EXPECT_EQ(context->package.name, "Other");
    EXPECT_TRUE(context->assets.empty()); // the table passed in, as given
}

} // namespace
} // namespace tavrin::config
