#pragma once

// The desktop backend the product runs on. Which file defines this is chosen
// by the build (app/CMakeLists.txt), never by the preprocessor.

#include "app/build_settings.hpp"
#include "base/result.hpp"
#include "platform/platform.hpp"

#include <memory>

namespace tavrin::app {

base::Result<std::unique_ptr<platform::Platform>> make_product_platform(const BuildSettings& settings);

} // namespace tavrin::app
