/*
 * Lets builds without a desktop backend link; the factory always returns a platform error.
 */
#include "app/product_platform.hpp"

namespace tavrin::app {

base::Result<std::unique_ptr<platform::Platform>> make_product_platform(const BuildSettings&) {
    return base::Error{"platform", "this build has no desktop backend (configure with TAVRIN_WITH_GTK=ON)"};
}

} // namespace tavrin::app
