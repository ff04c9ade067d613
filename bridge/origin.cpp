#include "bridge/origin.hpp"

namespace tavrin::bridge {

namespace {

const base::Url* application_url() {
    // Parsed once; the root address is a constant that always parses.
    static const std::optional<base::Url> url = [] {
        auto parsed = base::Url::parse(LocalOriginRoot);
        return parsed.ok() ? std::optional<base::Url>(std::move(parsed).value()) : std::nullopt;
    }();
    return url ? &*url : nullptr;
}

} // namespace

Origin classify_origin(std::optional<base::Url> url) {
    Origin origin{Origin::Kind::Remote, std::move(url)};
    const base::Url* app = application_url();
    if (!origin.url || !app)
        return origin;
    const base::Url& u = *origin.url;
    // The local origin's scheme and host, whatever the port. With no
    // development address the application's own address is the local root,
    // so a scheme + host + port match with it is contained in this test.
    if (u.scheme() == app->scheme() && u.hostname() == app->hostname())
        origin.kind = Origin::Kind::Local;
    return origin;
}

} // namespace tavrin::bridge
