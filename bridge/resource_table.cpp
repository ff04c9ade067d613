/*
 * Maps random 32-bit ids to shared native objects, guarding the map with a mutex. add draws ids
 * from the table's entropy source. close and clear take entries out under the lock, then call
 * Resource::close after releasing it. close_resource and clear_all_in_order walk several tables in
 * a fixed order.
 */
#include "bridge/resource_table.hpp"

#include <array>
#include <cstring>
#include <vector>

namespace tavrin::bridge {

namespace {

// A source that keeps answering taken ids is broken; give up rather than spin.
constexpr int MaxDraws = 64;

} // namespace

base::Result<ResourceId> ResourceTable::add(std::shared_ptr<Resource> resource) {
    if (!resource)
        return base::Error{"bridge", "ResourceTable: no object given"};
    std::lock_guard lock(m_mutex);
    // At most 64 draws; a duplicate id is simply drawn again.
    for (int draw = 0; draw < MaxDraws; ++draw) {
        std::array<std::uint8_t, sizeof(ResourceId)> bytes{};
        if (auto filled = m_entropy(bytes); !filled.ok())
            return base::Error{"bridge", "ResourceTable: no random resource id: " + filled.error().message};
        ResourceId id = 0;
        // The bytes are copied in host byte order; any value, zero included, can be drawn.
        std::memcpy(&id, bytes.data(), sizeof id);
        if (m_resources.try_emplace(id, resource).second)
            return id;
    }
    return base::Error{"bridge",
                       "ResourceTable: the random source keeps answering resource ids already in use"};
}

std::shared_ptr<Resource> ResourceTable::get(ResourceId id) const {
    std::lock_guard lock(m_mutex);
    const auto entry = m_resources.find(id);
    return entry == m_resources.end() ? nullptr : entry->second;
}

bool ResourceTable::close(ResourceId id) {
    std::shared_ptr<Resource> resource;
    {
        std::lock_guard lock(m_mutex);
        // extract removes the entry under the lock, so a second close of the same id finds nothing
        // and returns false.
        auto node = m_resources.extract(id);
        if (node.empty())
            return false;
        resource = std::move(node.mapped());
    }
    // Outside the lock: closing may reach back into this table.
    resource->close();
    return true;
}

void ResourceTable::clear() {
    std::map<ResourceId, std::shared_ptr<Resource>> taken;
    {
        std::lock_guard lock(m_mutex);
        // The swap leaves the table empty under the lock; objects then close in ascending id
        // order, and anything they add lands in the now-empty table.
        taken.swap(m_resources);
    }
    for (auto& [id, resource] : taken)
        resource->close();
}

std::size_t ResourceTable::size() const {
    std::lock_guard lock(m_mutex);
    return m_resources.size();
}

std::string invalid_resource_text(ResourceId id) {
    return "The resource id " + std::to_string(id) + " is invalid.";
}

base::Result<void> close_resource(ResourceTable& webview, ResourceTable& window, ResourceTable& application,
                                  ResourceId id) {
    // Each table draws ids on its own, so one id can sit in several tables; only the first in this
    // order closes.
    for (ResourceTable* table : {&webview, &window, &application}) {
        if (table->close(id))
            return {};
    }
    return base::Error{"bridge", invalid_resource_text(id)};
}

void clear_all_in_order(ResourceTable& application, std::span<ResourceTable* const> windows,
                        std::span<ResourceTable* const> webviews) {
    application.clear();
    for (ResourceTable* table : windows)
        table->clear();
    for (ResourceTable* table : webviews)
        table->clear();
}

} // namespace tavrin::bridge
