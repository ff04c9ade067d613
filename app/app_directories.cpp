/*
 * Builds per-user paths: the home directory from HOME, else from the current user's password
 * entry, else "/", and the data and cache paths by appending a fixed subdirectory and the
 * identifier to it.
 */
#include "app/app_directories.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tavrin::app {

std::string home_directory() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it sets no bound, and 16384 bytes is used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::string data_directory(const std::string& identifier) {
    return home_directory() + "/.local/share/" + identifier;
}

std::string cache_directory(const std::string& identifier) {
    return home_directory() + "/.cache/" + identifier;
}

} // namespace tavrin::app
