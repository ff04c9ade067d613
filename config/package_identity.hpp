#pragma once

// The identity the menu bar and the About panel show.

#include "base/semver.hpp"

#include <string>
#include <string_view>

namespace tavrin::config {

struct PackageIdentity {
    std::string name; // copied from the configuration's product name
    base::SemVer version;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

inline constexpr std::string_view kAuthors = "Tavrin One";
inline constexpr std::string_view kDescription = "Tavrin One desktop app for macOS";
inline constexpr std::string_view kPackageName = "tavrin-one-desktop-mac";

} // namespace tavrin::config
