#pragma once

// Where the web engine keeps the persistent site data of the application.

#include <string>

namespace tavrin::app {

// $HOME, or the password database's home directory when HOME is unset or empty.
std::string home_directory();

// <home>/.local/share/<identifier> and <home>/.cache/<identifier>: the
// application's data and cache directories on a freedesktop system.
std::string data_directory(const std::string& identifier);
std::string cache_directory(const std::string& identifier);

} // namespace tavrin::app
