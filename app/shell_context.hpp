#pragma once

// The application's chief header for its context: ShellContext, ShellConfig,
// PackageIdentity and build_shell_context, which config/ defines.

#include "config/build_constants.hpp"
#include "config/dashboard_url.hpp"
#include "config/embedded.hpp"
#include "config/main_window_title.hpp"
#include "config/package_identity.hpp"
#include "config/shell_config.hpp"
#include "config/shell_context.hpp"

namespace tavrin::app {

using config::build_shell_context;
using config::DashboardUrl;
using config::PackageIdentity;
using config::RgbaImageView;
using config::ShellConfig;
using config::ShellConstants;
using config::ShellContext;

} // namespace tavrin::app
