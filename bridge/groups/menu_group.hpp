#pragma once

// The `menu` command group: menus that pages build, kept in the calling web
// view's resource table and named by resource id.
//
// Objects have a kind: "Menu", "Submenu", "MenuItem", "CheckMenuItem",
// "IconMenuItem" or "Predefined". Commands that act on an object take
// {rid, kind}; the kind must be the object's. Objects are answered as
// {rid, id, kind}.
//
//   new {kind, options?, handler?}            -> {rid, id, kind}
//     options: id?, text (Submenu and items), enabled?, accelerator?
//     ("CmdOrCtrl+Shift+S"), checked? (CheckMenuItem), icon? (an image rid,
//     IconMenuItem), item (Predefined: "Separator", "Copy", "Cut", "Paste",
//     "SelectAll", "Undo", "Redo", "Minimize", "Zoom", "Fullscreen", "Hide",
//     "HideOthers", "CloseWindow", "Quit", "About", "Services"), items?
//     (Menu, Submenu: existing objects {rid, kind} or new ones {kind, ...}).
//     handler: a channel; every item made by this call posts its id there
//     when the user chooses it.
//   append / prepend {rid, kind, items}, insert {rid, kind, items, position}
//   remove {rid, kind, item: {rid, kind}}, remove_at {rid, kind, position}
//   items {rid, kind}, get {rid, kind, id}
//   popup {rid, kind, window?, at?: {x, y}}   (content coordinates, logical)
//   create_default                            -> the standard bar as a Menu
//   set_as_app_menu {rid}                     replaces the application's menu
//     bar; the default bar is not restored afterwards
//   set_as_window_menu {rid, window?}, set_as_windows_menu_for_nsapp {rid},
//   set_as_help_menu_for_nsapp {rid}          (Submenu)
//   text / set_text, is_enabled / set_enabled, set_accelerator,
//   is_checked / set_checked, set_icon        {rid, kind, ...}
//
// Choosing a page's item posts its id to the main loop; the group's event
// hook forwards it to the channel of the `new` call that made the item.
// Items of the standard bar carry no id handler and never produce one.

#include "bridge/command_group.hpp"
#include "bridge/groups/menu_node.hpp"
#include "bridge/groups/page_channel.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tavrin::bridge::groups {

class ShellAccess;

class MenuGroup final : public CommandGroup, public std::enable_shared_from_this<MenuGroup> {
public:
    explicit MenuGroup(ShellAccess& shell) : m_shell(shell) {}

    // ^CommandGroup
    std::string_view identifier() const override { return "menu"; }
    bool handle(std::string_view command_name, Invocation&& invocation) override;
    void on_event(const RunEvent& event) override;

    void on_page_committed(const std::string& web_view_label);

private:
    class Call;

    ShellAccess& m_shell;
    std::mutex m_mutex;
    // Item id -> the channel of the page that made the item.
    std::map<std::string, std::shared_ptr<PageChannel>> m_handlers;

    friend class Call;
};

std::string wrong_kind_text(ResourceId rid, std::string_view kind);

} // namespace tavrin::bridge::groups
