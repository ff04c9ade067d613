// The build settings as the program sees them.

#include "config/build_constants.hpp"
#include "config/dashboard_url.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrin::config {
namespace {

// Splits on every separator and keeps empty parts, so "a..b" gives "a", "", "b" and text without
// the separator gives one part; with end at npos, end - start is larger than what is left and
// substr clamps it to the rest.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Accepts 1 to 63 lower-case letters, digits and hyphens, neither starting nor ending with a
// hyphen; upper case is refused.
bool is_dns_label(std::string_view label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
        return false;
    }
    for (char c : label) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
            return false;
        }
    }
    return true;
}

// kIdentifier must be exactly three such labels with "desktop" last, in the form x.y.desktop.
TEST(BuildConstants, IdentifierIsReverseDnsEndingInDesktop) {
    auto labels = split(kIdentifier, '.');
    ASSERT_EQ(labels.size(), 3u) << kIdentifier;
    for (auto label : labels) {
        EXPECT_TRUE(is_dns_label(label)) << label;
    }
    EXPECT_EQ(labels[2], "desktop");
}

TEST(BuildConstants, DashboardUrlIsHttpsHostAndPathOnly) {
    // The parsing helper and the build setting must hold the same text.
    EXPECT_EQ(DashboardUrl::kText, kDashboardUrl);
    EXPECT_EQ(std::string(kDashboardUrl), "https://" + std::string(kDashboardHost) + "/dashboard");
    if (kDashboardHost == "app.tavrinone.com") {
        EXPECT_EQ(kDashboardUrl.size(), 35u); // the shipped build setting
    }

    // Parsing must succeed and yield only scheme, host and path: no port, query or fragment.
    auto url = DashboardUrl::parse();
    ASSERT_TRUE(url.ok()) << url.error().render();
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->hostname(), kDashboardHost);
    EXPECT_FALSE(url->port_number().has_value());
    EXPECT_EQ(url->pathname(), "/dashboard");
    EXPECT_FALSE(url->query().has_value());
    EXPECT_FALSE(url->fragment().has_value());
    // Serializes back to the very same text: nothing was normalised away.
    EXPECT_EQ(url->href(), kDashboardUrl);
}

// Pins the product name and version text, so changing either build setting means changing this
// test too.
TEST(BuildConstants, ProductNameAndVersion) {
    EXPECT_EQ(kProductName, "Tavrin One");
    EXPECT_EQ(kVersionText, "0.1.0");
}

} // namespace
} // namespace tavrin::config
