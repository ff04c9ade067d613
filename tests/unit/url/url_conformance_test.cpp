// Runs every entry of the web-platform-tests URL parsing data through the
// parser: failures must fail, successes must match each component given.

#include "base/url.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace tavrin::base {
namespace {

// Entries whose input is known to fail (listed by input), each with the reason.
// The test asserts that exactly these fail, so a fix shows up as an
// unexpected pass and the row must then be removed.
struct ExpectedFailure {
    const char* input;
    const char* reason;
};

// The list is empty, so every entry in the data must pass.
const std::vector<ExpectedFailure> expected_failures = {};

using Json = nlohmann::json;

Json load_cases() {
    std::ifstream file(TAVRIN_TESTDATA_DIR "/url/urltestdata.json");
    if (!file) {
        // A missing file yields a null value, which the is_array assertion in the test then
        // reports.
        return Json();
    }
    // With exceptions off, bad JSON gives a discarded value rather than an array, and that fails
    // the same assertion.
    return Json::parse(file, nullptr, /*allow_exceptions=*/false);
}

// Returns the mismatches of one entry, empty when it passes.
std::vector<std::string> run_case(const Json& entry) {
    std::vector<std::string> mismatches;
    const std::string input = entry.at("input").get<std::string>();
    const bool expect_failure = entry.value("failure", false);

    std::optional<Result<Url>> base;
    if (!entry.at("base").is_null()) {
        base.emplace(Url::parse(entry.at("base").get<std::string>()));
        // If the base cannot be parsed, the entry is judged as failed. That counts as a pass only
        // when the entry expects failure.
        if (!base->ok()) {
            if (!expect_failure) {
                mismatches.push_back("base did not parse: " + base->error().render());
            }
            return mismatches;
        }
    }
    // Points into the optional, which lives until this function returns.
    const Url* base_url = base ? &base->value() : nullptr;
    const Result<Url> url = Url::parse(input, base_url);
    if (expect_failure) {
        if (url.ok()) {
            mismatches.push_back("parsed, expected failure; href " + url->href());
        }
        return mismatches;
    }
    if (!url.ok()) {
        mismatches.push_back("failed to parse: " + url.error().render());
        return mismatches;
    }

    struct Component {
        const char* name;
        std::string (Url::*get)() const;
    };
    static const Component components[] = {
        {"href", &Url::href},         {"origin", &Url::origin},     {"protocol", &Url::protocol},
        {"username", &Url::username}, {"password", &Url::password}, {"host", &Url::host},
        {"hostname", &Url::hostname}, {"port", &Url::port},         {"pathname", &Url::pathname},
        {"search", &Url::search},     {"hash", &Url::hash},
    };
    // Only the components the entry gives are compared; missing keys are skipped.
    for (const Component& component : components) {
        if (!entry.contains(component.name)) {
            continue;
        }
        const std::string expected = entry.at(component.name).get<std::string>();
        const std::string actual = (url.value().*component.get)();
        if (actual != expected) {
            mismatches.push_back(std::string(component.name) + ": got \"" + actual + "\", expected \"" +
                                 expected + "\"");
        }
    }
    return mismatches;
}

TEST(UrlConformance, EveryEntryMatchesExceptTheListedOnes) {
    const Json cases = load_cases();
    ASSERT_TRUE(cases.is_array()) << "cannot read " TAVRIN_TESTDATA_DIR "/url/urltestdata.json";

    std::set<std::string> expected_failing;
    for (const ExpectedFailure& row : expected_failures) {
        expected_failing.insert(row.input);
    }

    std::size_t total = 0;
    std::size_t passed = 0;
    std::set<std::string> failed_as_expected;
    for (const Json& entry : cases) {
        // Bare strings in the data are comments and are not counted in total.
        if (entry.is_string()) {
            continue; // a comment
        }
        ++total;
        const std::string input = entry.at("input").get<std::string>();
        SCOPED_TRACE("input \"" + input + "\" base " + entry.at("base").dump());
        const std::vector<std::string> mismatches = run_case(entry);
        if (mismatches.empty()) {
            ++passed;
            EXPECT_FALSE(expected_failing.contains(input)) << "listed as an expected failure but passes";
            continue;
        }
        // Rows are matched by input alone, so entries that share an input but have different bases
        // share one row.
        if (expected_failing.contains(input)) {
            failed_as_expected.insert(input);
            continue;
        }
        for (const std::string& mismatch : mismatches) {
            ADD_FAILURE() << mismatch;
        }
    }
    // A listed input that never failed, because it passes or is absent from the data, is reported
    // here.
    for (const std::string& input : expected_failing) {
        EXPECT_TRUE(failed_as_expected.contains(input))
            << "expected failure \"" << input << "\" is not in the data";
    }
    std::cout << "url conformance: " << passed << " of " << total << " entries pass\n";
    // Guards against an array that holds only comments.
    EXPECT_GT(total, 0u);
}

} // namespace
} // namespace tavrin::base
