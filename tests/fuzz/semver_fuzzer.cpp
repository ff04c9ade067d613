// Parses arbitrary text as a semantic version. What parses must print back
// as the same text, reparse to an equal version, and order consistently
// against a few fixed versions.

#include "base/semver.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using tavrin::base::SemVer;

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, text.c_str());
    std::abort();
}

const SemVer& fixed(std::size_t i) {
    static const SemVer versions[] = {
        SemVer::parse("0.0.0").value(),
        SemVer::parse("1.0.0-alpha").value(),
        SemVer::parse("1.0.0-alpha.1").value(),
        SemVer::parse("1.0.0-0.3.7").value(),
        SemVer::parse("1.0.0").value(),
        SemVer::parse("1.0.0+build").value(),
        SemVer::parse("18446744073709551615.0.0").value(),
    };
    return versions[i % std::size(versions)];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = SemVer::parse(text);
    if (!parsed.ok()) {
        if (parsed.error().message.rfind("SemVer: ", 0) != 0)
            fail("error message without its component", parsed.error().message);
        return 0;
    }

    const std::string printed = parsed->to_string();
    // The grammar has one spelling per version, so printing is the identity.
    if (printed != text)
        fail("to_string changed the text", text);
    const auto again = SemVer::parse(printed);
    if (!again.ok())
        fail("printed version does not parse", printed);
    if (again->compare(*parsed) != 0 || again->to_string() != printed || again->build != parsed->build)
        fail("reparsed version differs", printed);

    for (std::size_t i = 0; i < 7; ++i) {
        const auto forward = parsed->compare(fixed(i));
        const auto backward = fixed(i).compare(*parsed);
        if ((forward < 0) != (backward > 0) || (forward == 0) != (backward == 0))
            fail("comparison is not antisymmetric", printed);
    }
    return 0;
}
