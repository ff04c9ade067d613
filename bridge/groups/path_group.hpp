#pragma once

// The `path` command group: the application's and the user's directories,
// and path texts with "/" semantics (no file system access).

#include "bridge/command_group.hpp"

#include <optional>
#include <string>

namespace tavrin::bridge::groups {

class ShellAccess;

// The directories resolve_directory knows, by the name a page passes.
// Linux counterparts of the macOS places (Application Support, Caches,
// Library/Logs) under the home directory; the environment is not read
// beyond HOME, so XDG_* variables and user-dirs.dirs are not consulted.
//
//   appConfig     <home>/.config/<identifier>
//   appData       <home>/.local/share/<identifier>
//   appLocalData  <home>/.local/share/<identifier>
//   appCache      <home>/.cache/<identifier>
//   appLog        <home>/.local/state/<identifier>/logs
//   home          <home>
//   config        <home>/.config          data, localData  <home>/.local/share
//   cache         <home>/.cache           font             <home>/.local/share/fonts
//   desktop       <home>/Desktop          document         <home>/Documents
//   download      <home>/Downloads        picture          <home>/Pictures
//   audio         <home>/Music            video            <home>/Videos
//   public        <home>/Public           template         <home>/Templates
//   temp          /tmp
std::optional<std::string> resolve_directory(std::string_view name, const std::string& home,
                                             const std::string& identifier);

class PathGroup final : public CommandGroup {
public:
    PathGroup(ShellAccess& shell, std::optional<std::string> script)
        : m_shell(shell), m_script(std::move(script)) {}

    // ^CommandGroup
    std::string_view identifier() const override { return "path"; }
    std::optional<std::string> page_script() const override { return m_script; }
    bool handle(std::string_view command_name, Invocation&& invocation) override;

private:
    ShellAccess& m_shell;
    std::optional<std::string> m_script;
};

} // namespace tavrin::bridge::groups
