/*
 * An atomic counter starting at 1 gives decimal ids; fetch_add returns the old value.
 */
#include "menu/menu_id.hpp"

#include <atomic>
#include <cstdint>

namespace tavrin::menu {

std::string next_menu_id() {
    static std::atomic<std::uint32_t> counter{1};
    return std::to_string(counter.fetch_add(1));
}

} // namespace tavrin::menu
