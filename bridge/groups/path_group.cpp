/*
 * Answers the `path` commands. resolve_directory builds directories from the shell's home and
 * identifier through the kPlaces table, and every other command hands its strings to path_text.
 * handle picks a branch by command name, puts either the value or the argument error into result,
 * and replies once; names it does not know return false with no reply.
 */
#include "bridge/groups/path_group.hpp"

#include "bridge/groups/arguments.hpp"
#include "bridge/groups/path_text.hpp"
#include "bridge/groups/shell_access.hpp"

#include <array>
#include <unistd.h>
#include <utility>

namespace tavrin::bridge::groups {

namespace {

using Json = nlohmann::json;

// with_identifier adds "/<identifier>" after under_home.
struct Place {
    std::string_view name;
    std::string_view under_home; // appended to the home directory
    bool with_identifier;
};

// "home", "temp" and "runtime" have an empty under_home; "temp" and "runtime" are answered in
// resolve_directory before this table is searched.
constexpr std::array<Place, 21> kPlaces{{
    {"appConfig", "/.config", true},
    {"appData", "/.local/share", true},
    {"appLocalData", "/.local/share", true},
    {"appCache", "/.cache", true},
    {"appLog", "/.local/state", true},
    {"home", "", false},
    {"config", "/.config", false},
    {"data", "/.local/share", false},
    {"localData", "/.local/share", false},
    {"cache", "/.cache", false},
    {"font", "/.local/share/fonts", false},
    {"desktop", "/Desktop", false},
    {"document", "/Documents", false},
    {"download", "/Downloads", false},
    {"picture", "/Pictures", false},
    {"audio", "/Music", false},
    {"video", "/Videos", false},
    {"public", "/Public", false},
    {"template", "/Templates", false},
    {"temp", "", false},
    {"runtime", "", false},
}};

// Leaves out "runtime" because it never resolves, so the error text names only directories that
// can succeed.
std::string known_names() {
    std::string names;
    for (const auto& place : kPlaces) {
        if (place.name == "runtime")
            continue;
        if (!names.empty())
            names += ", ";
        names += place.name;
    }
    return names;
}

// If getcwd fails, for example when the path does not fit in 4096 bytes, "/" is used as the base.
std::string current_directory() {
    std::array<char, 4096> buffer{};
    if (getcwd(buffer.data(), buffer.size()) == nullptr)
        return "/";
    return buffer.data();
}

// A non-empty "path" is resolved against the directory with "/" as the base: appCache with path
// "x" gives resolve({"<home>/.cache/<identifier>", "x"}, "/"). An empty path returns the directory
// alone.
base::Result<Json> resolve_directory_command(const Arguments& args, ShellAccess& shell) {
    auto name = args.string("directory");
    if (!name)
        return std::move(name).error();
    auto extra = args.optional_string("path");
    if (!extra)
        return std::move(extra).error();
    auto directory = resolve_directory(name.value(), shell.home(), shell.identity().identifier);
    if (!directory)
        return args.invalid("directory",
                            "unknown directory `" + name.value() + "`; expected one of " + known_names());
    if (extra.value() && !extra.value()->empty())
        return Json(path_text::resolve({*directory, *extra.value()}, "/"));
    return Json(*directory);
}

} // namespace

// With home "/home/a" and identifier "org.x", appLog gives "/home/a" + "/.local/state" + "/org.x"
// + "/logs".
std::optional<std::string> resolve_directory(std::string_view name, const std::string& home,
                                             const std::string& identifier) {
    if (name == "temp")
        return std::string("/tmp");
    if (name == "runtime")
        return std::nullopt; // only XDG_RUNTIME_DIR would say, and it is not read
    for (const auto& place : kPlaces) {
        if (place.name != name)
            continue;
        // A home of "/" is dropped whenever a suffix follows, so config gives "/.config" and not
        // "//.config".
        std::string path = home == "/" && !place.under_home.empty() ? "" : home;
        path += place.under_home;
        if (place.with_identifier)
            path += "/" + identifier;
        if (name == "appLog")
            path += "/logs";
        // An empty result, such as "home" with an empty home, becomes "/".
        return path.empty() ? std::string("/") : path;
    }
    return std::nullopt;
}

// Every branch that handles a command overwrites result, so the null Json() is never sent.
bool PathGroup::handle(std::string_view command_name, Invocation&& invocation) {
    const Arguments args(invocation.arguments, command_name);
    auto path_of = [&](std::string_view key) { return args.string(key); };
    base::Result<Json> result = Json();

    if (command_name == "resolve_directory") {
        result = resolve_directory_command(args, m_shell);
    } else if (command_name == "resolve" || command_name == "join") {
        // Only resolve uses the process's current directory as its base; join uses none.
        auto paths = args.strings("paths");
        if (!paths)
            result = std::move(paths).error();
        else if (command_name == "resolve")
            result = Json(path_text::resolve(paths.value(), current_directory()));
        else
            result = Json(path_text::join(paths.value()));
    } else if (command_name == "normalize" || command_name == "dirname" || command_name == "extname" ||
               command_name == "is_absolute") {
        auto path = path_of("path");
        if (!path)
            result = std::move(path).error();
        else if (command_name == "normalize")
            result = Json(path_text::normalize(path.value()));
        else if (command_name == "dirname")
            result = Json(path_text::dirname(path.value()));
        else if (command_name == "extname")
            result = Json(path_text::extname(path.value()));
        else
            result = Json(path_text::is_absolute(path.value()));
    } else if (command_name == "basename") {
        // Both arguments are read first, but a bad path is reported before a bad ext; an absent
        // ext is passed as "".
        auto path = path_of("path");
        auto ext = args.optional_string("ext");
        if (!path)
            result = std::move(path).error();
        else if (!ext)
            result = std::move(ext).error();
        else
            result = Json(path_text::basename(path.value(), ext.value().value_or("")));
    } else {
        // Unknown names send no reply.
        return false;
    }
    // Each handled command is answered exactly once, with its value or the argument error.
    answer(std::move(invocation.reply), std::move(result));
    return true;
}

} // namespace tavrin::bridge::groups
