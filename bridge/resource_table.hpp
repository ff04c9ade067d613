#pragma once

// Native objects that commands keep for pages (menus, menu items, images),
// handed to the page as random 32-bit resource ids. One table for the
// application, one per window, one per web view.

#include "base/result.hpp"
#include "bridge/entropy_source.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace tavrin::bridge {

using ResourceId = std::uint32_t;

class Resource {
public:
    virtual ~Resource() = default;
    // Releases what the object holds; called once, when the page gives the
    // object back or the table is cleared at exit.
    virtual void close() = 0;
};

class ResourceTable {
public:
    explicit ResourceTable(EntropySource entropy = system_entropy()) : m_entropy(std::move(entropy)) {}

    // Stores the object under a fresh id drawn from the random source; an id
    // already in the table is drawn again. Fails when the source fails or
    // keeps answering taken ids.
    base::Result<ResourceId> add(std::shared_ptr<Resource> resource);

    std::shared_ptr<Resource> get(ResourceId id) const;

    // Removes the entry and closes its object; false when the id is absent.
    bool close(ResourceId id);

    // Closes every object in id order and empties the table.
    void clear();

    std::size_t size() const;

private:
    EntropySource m_entropy;
    mutable std::mutex m_mutex;
    std::map<ResourceId, std::shared_ptr<Resource>> m_resources;
};

std::string invalid_resource_text(ResourceId id);

// The resources group's close: the calling web view's table first, then its
// window's, then the application's; the first that holds the id closes it.
// Otherwise the error text is "The resource id {id} is invalid.".
base::Result<void> close_resource(ResourceTable& webview, ResourceTable& window, ResourceTable& application,
                                  ResourceId id);

// The clearing order at exit: the application's table, then each window's,
// then each web view's.
void clear_all_in_order(ResourceTable& application, std::span<ResourceTable* const> windows,
                        std::span<ResourceTable* const> webviews);

} // namespace tavrin::bridge
