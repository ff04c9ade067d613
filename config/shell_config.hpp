#pragma once

// The build-time configuration record. Its values are constants of the
// build (see shell_context.cpp); nothing is read at run time, and nothing
// writes to the record once it is built.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrin::config {

// A window the configuration itself would create. This build lists none: the
// one window is created in code.
struct WindowConfig {
    std::string label;
    std::string url;
    std::string title;
    double width = 0;
    double height = 0;
};

// A status-bar item. This build has none.
struct TrayIconConfig {
    std::string icon_path;
    bool icon_as_template = false;
    std::optional<std::string> tooltip;
};

// A content security policy: the policy text, or directive -> sources.
using CspDirectives = std::map<std::string, std::vector<std::string>>;
using ContentSecurityPolicy = std::variant<std::string, CspDirectives>;

// Either a flag for all directives, or the directives whose sources are left
// untouched.
using CspModificationDisabled = std::variant<bool, std::vector<std::string>>;

struct LocalFileScheme {
    bool enable = false;
    std::vector<std::string> allowed_paths;
};

struct SecurityConfig {
    std::optional<ContentSecurityPolicy> csp;
    std::optional<ContentSecurityPolicy> dev_csp;
    bool freeze_prototype = false;
    CspModificationDisabled csp_modification_disabled = false;
    LocalFileScheme local_file_scheme;
    std::optional<std::string> isolation_dir;
    // Empty: every capability compiled into the build applies.
    std::vector<std::string> capability_names;
    std::optional<std::map<std::string, std::string>> extra_headers;
};

struct AppConfig {
    std::vector<WindowConfig> windows;
    std::optional<TrayIconConfig> tray_icon;
    bool macos_private_api = false;
    bool expose_global_api = false;
    SecurityConfig security;
};

// Where the front-end comes from at build time.
struct FrontEndUrl {
    std::string url;
};
struct FrontEndDirectory {
    std::string path; // relative to the directory that holds the configuration
};
struct FrontEndFiles {
    std::vector<std::string> files;
};
using FrontEnd = std::variant<FrontEndUrl, FrontEndDirectory, FrontEndFiles>;

struct BuildConfig {
    std::optional<FrontEnd> front_end_dir;
    std::optional<std::string> dev_url;
};

struct FileAssociation {
    std::vector<std::string> extensions;
    std::optional<std::string> name;
};

struct BundleConfig {
    std::vector<std::string> bundle_icons; // in order
    std::optional<std::string> publisher;
    std::optional<std::string> homepage;
    std::optional<std::string> copyright;
    std::optional<std::string> license;
    std::optional<std::string> category;
    std::optional<std::string> short_description;
    std::optional<std::string> long_description;
    std::vector<FileAssociation> file_associations;
    std::vector<std::string> resources;
    std::vector<std::string> external_binaries;
};

struct ShellConfig {
    std::optional<std::string> product_name;
    std::optional<std::string> version;
    std::string identifier;
    AppConfig app;
    BuildConfig build;
    BundleConfig bundle;
    // Plugin name -> its settings.
    std::map<std::string, nlohmann::json> plugin_settings;
};

} // namespace tavrin::config
