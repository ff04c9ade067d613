#pragma once

// The embedded front-end: asset key -> Brotli-compressed bytes, built at
// compile time and read-only afterwards, so every web view may share it
// without a lock.

#include "base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::local_origin {

struct EmbeddedAsset {
    // A Brotli stream. Refers to constant data that outlives the table; the
    // table never copies or frees it.
    std::span<const std::uint8_t> compressed;
    // Hashes a content security policy would list for the asset's inline
    // scripts and styles.
    std::vector<std::string> script_hashes;
    std::vector<std::string> style_hashes;
};

class AssetTable {
public:
    using Map = std::map<std::string, EmbeddedAsset, std::less<>>;

    // Fails on a key that does not begin with "/" or that is already present.
    base::Result<void> add(std::string key, EmbeddedAsset asset);

    // Exact, case-sensitive match; nullptr when absent.
    const EmbeddedAsset* find(std::string_view key) const;

    std::size_t size() const { return m_assets.size(); }
    bool empty() const { return m_assets.empty(); }
    Map::const_iterator begin() const { return m_assets.begin(); }
    Map::const_iterator end() const { return m_assets.end(); }

private:
    Map m_assets;
};

} // namespace tavrin::local_origin
