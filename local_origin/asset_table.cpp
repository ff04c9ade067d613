/*
 * Keeps the embedded assets in an ordered map keyed by absolute path; add checks and inserts each
 * key once, and find looks up by string_view without building a string.
 */
#include "local_origin/asset_table.hpp"

#include <utility>

namespace tavrin::local_origin {

base::Result<void> AssetTable::add(std::string key, EmbeddedAsset asset) {
    if (key.empty() || key.front() != '/') {
        return base::make_error("local_origin", "AssetTable: key \"" + key + "\" does not begin with \"/\"");
    }
    // On a duplicate, try_emplace leaves the map unchanged, so the first asset stored under a key
    // stays.
    auto [it, inserted] = m_assets.try_emplace(std::move(key), std::move(asset));
    if (!inserted) {
        return base::make_error("local_origin", "AssetTable: key \"" + it->first + "\" is already present");
    }
    return {};
}

const EmbeddedAsset* AssetTable::find(std::string_view key) const {
    auto it = m_assets.find(key);
    return it == m_assets.end() ? nullptr : &it->second;
}

} // namespace tavrin::local_origin
