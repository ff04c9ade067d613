#pragma once

// A small XML reader for checking the generated packaging metadata: elements,
// attributes, character data, comments, the XML declaration and a DOCTYPE
// without internal subset. Anything else is refused with an error rather than
// skipped, so a document the checks pass is one they really read.

#include "base/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::packaging {

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    // Character data directly inside this element, entities decoded.
    std::string text;
    std::vector<XmlElement> children;

    const XmlElement* first_child(std::string_view child_name) const;
    std::vector<const XmlElement*> children_named(std::string_view child_name) const;
    std::optional<std::string> attribute(std::string_view attribute_name) const;
};

// The document's root element.
base::Result<XmlElement> parse_xml(std::string_view document);

} // namespace tavrin::packaging
