// Parses arbitrary bytes as a URL, alone and against a few bases. Whatever
// parses must serialize to an href that parses back to the same href, and
// every getter must work on it.

#include "base/url.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using tavrin::base::Url;

void check_stable(const Url& url) {
    const std::string href = url.href();
    const auto again = Url::parse(href);
    if (!again.ok()) {
        std::fprintf(stderr, "href does not parse back: \"%s\": %s\n", href.c_str(),
                     again.error().render().c_str());
        std::abort();
    }
    if (again->href() != href || again->origin() != url.origin()) {
        std::fprintf(stderr, "href is not stable: \"%s\" became \"%s\"\n", href.c_str(),
                     again->href().c_str());
        std::abort();
    }
    // The components are pieces of the href.
    if (!href.starts_with(url.protocol()) || href.find(url.pathname()) == std::string::npos ||
        href.find(url.host()) == std::string::npos || href.find(url.search()) == std::string::npos) {
        std::fprintf(stderr, "components do not match the href \"%s\"\n", href.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto url = Url::parse(input); url.ok()) {
        check_stable(*url);
    }

    static const std::array<const char*, 5> bases = {
        "http://example.org/foo/bar", "file:///C:/a/b", "sc://h/a/b?q#f", "about:blank",
        "https://u:p@[::1]:8/x?y#z",
    };
    const auto base = Url::parse(bases[size % bases.size()]);
    if (!base.ok()) {
        std::abort();
    }
    if (const auto url = Url::parse(input, &base.value()); url.ok()) {
        check_stable(*url);
    }
    return 0;
}
