#include "config/embedded.hpp"

#include <string>

namespace tavrin::config {

base::Result<local_origin::AssetTable> embedded_assets() {
    local_origin::AssetTable table;
    for (const EmbeddedFile& file : kEmbeddedFiles) {
        // No content security policy is configured, so no hashes are kept.
        if (auto added = table.add(std::string(file.key), {file.data, {}, {}}); !added) {
            return std::move(added).error();
        }
    }
    return table;
}

} // namespace tavrin::config
