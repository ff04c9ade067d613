/*
 * Backs the platform menu tree with GLib menu models and one GSimpleAction per non-separator item.
 * GtkMenuImpl keeps an ordered list of GTK items, and each change to that list calls
 * GtkApp::main_menu_changed so the bar model is rebuilt from the tree. build_model and
 * build_bar_model turn the tree into fresh GMenu objects, with separators becoming section breaks.
 * GtkMenuItemImpl registers its action and accelerator with the application when it is built, and
 * removes both again when it is destroyed. Choosing an item runs its own handler if it has one;
 * otherwise its standard action goes along the responder chain.
 */
#include "platform/gtk/gtk_menu.hpp"

#include "platform/gtk/accelerator.hpp"
#include "platform/gtk/gtk_application.hpp"

namespace tavrin::platform::gtk {

void GtkMenuImpl::append(std::shared_ptr<MenuItem> item) {
    // A failed cast yields null, so an item made by another backend is dropped silently and the
    // bar is not rebuilt.
    auto gtk_item = std::dynamic_pointer_cast<GtkMenuItemImpl>(item);
    if (!gtk_item) {
        return; // an item of another backend cannot hang in a GTK menu
    }
    m_items.push_back(std::move(gtk_item));
    m_app.main_menu_changed();
}

void GtkMenuImpl::insert(std::size_t index, std::shared_ptr<MenuItem> item) {
    auto gtk_item = std::dynamic_pointer_cast<GtkMenuItemImpl>(item);
    // An index equal to the size appends and a larger one is ignored: with 3 items, insert(3, x)
    // puts x last and insert(4, x) does nothing.
    if (!gtk_item || index > m_items.size()) {
        return;
    }
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), std::move(gtk_item));
    m_app.main_menu_changed();
}

void GtkMenuImpl::remove_at(std::size_t index) {
    // An out-of-range index is ignored without a rebuild.
    if (index >= m_items.size()) {
        return;
    }
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    m_app.main_menu_changed();
}

// Items gather in the current section, and each separator closes it. Empty sections are skipped,
// so leading, trailing or doubled separators add nothing: [A, sep, sep, B] gives two sections, {A}
// and {B}. The appended section and submenu models are held by the parent model, so the local
// references are released at once.
GMenu* GtkMenuImpl::build_model() const {
    GMenu* model = g_menu_new();
    GMenu* section = g_menu_new();
    auto flush = [&] {
        if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) {
            g_menu_append_section(model, nullptr, G_MENU_MODEL(section));
        }
        g_object_unref(section);
        section = g_menu_new();
    };
    for (const auto& item : m_items) {
        if (item->is_separator()) {
            flush();
            continue;
        }
        std::string label = menu_label_for(item->title());
        // A submenu item enters the model only as a link with its label; the item's own action,
        // accelerator and icon are not used for it.
        if (auto submenu = item->gtk_submenu()) {
            GMenu* child = submenu->build_model();
            g_menu_append_submenu(section, label.c_str(), G_MENU_MODEL(child));
            g_object_unref(child);
            continue;
        }
        GMenuItem* entry = g_menu_item_new(label.c_str(), item->detailed_action().c_str());
        // The "accel" attribute only shows the shortcut text; the key binding itself is registered
        // with the application in apply_accelerator.
        if (!item->accelerator().empty()) {
            g_menu_item_set_attribute(entry, "accel", "s", item->accelerator().c_str());
        }
        if (item->icon() != nullptr) {
            g_menu_item_set_icon(entry, item->icon());
        }
        g_menu_append_item(section, entry);
        g_object_unref(entry);
    }
    // Appends the last open section; the fresh empty section that flush leaves behind is released
    // on the next line.
    flush();
    g_object_unref(section);
    return model;
}

GMenu* GtkMenuImpl::build_bar_model() const {
    GMenu* model = g_menu_new();
    // Only items carrying a GTK submenu become top-level menus; plain items and separators at the
    // bar level are skipped.
    for (const auto& item : m_items) {
        auto submenu = item->gtk_submenu();
        if (!submenu) {
            continue;
        }
        GMenu* child = submenu->build_model();
        // The submenu's own title wins; the item's title is used only when the submenu's title is
        // empty.
        const std::string& title = submenu->title().empty() ? item->title() : submenu->title();
        g_menu_append_submenu(model, menu_label_for(title).c_str(), G_MENU_MODEL(child));
        g_object_unref(child);
    }
    return model;
}

GtkMenuItemImpl::GtkMenuItemImpl(GtkApp& app, MenuItemAttributes attributes, bool separator)
    : m_app(app), m_attributes(std::move(attributes)), m_separator(separator) {
    // A separator gets no action, so m_action stays null and the setters that check it return
    // early.
    if (m_separator) {
        return;
    }
    // Every item gets an action, even one that does nothing, so its enabled
    // state is exactly what the shell set and not GTK's guess.
    // A check item's action carries a boolean state, which GTK shows as the
    // check mark. It changes only through set_checked: choosing the item
    // calls its handler, which decides.
    std::string name = m_app.next_action_name();
    // Whether checked holds a value decides if this is a check item; the value itself only sets
    // the initial state.
    m_action = m_attributes.checked ? g_simple_action_new_stateful(
                                          name.c_str(), nullptr, g_variant_new_boolean(*m_attributes.checked))
                                    : g_simple_action_new(name.c_str(), nullptr);
    // The action must be in the application before apply_accelerator, which addresses it by its
    // detailed name.
    m_detailed_action = m_app.add_action(m_action);
    g_simple_action_set_enabled(m_action, m_attributes.enabled);
    g_signal_connect(m_action, "activate", G_CALLBACK(on_activate), this);
    apply_accelerator();
    if (m_attributes.icon) {
        set_icon(m_attributes.icon);
    }
}

// An empty accelerator string clears any binding by passing an empty, null-terminated list rather
// than a list holding "".
void GtkMenuItemImpl::apply_accelerator() {
    m_accelerator = accelerator_for(m_attributes.key_equivalent, m_attributes.modifier_mask);
    const char* accels[] = {m_accelerator.c_str(), nullptr};
    const char* none[] = {nullptr};
    gtk_application_set_accels_for_action(m_app.native(), m_detailed_action.c_str(),
                                          m_accelerator.empty() ? none : accels);
}

GtkMenuItemImpl::~GtkMenuItemImpl() {
    if (m_icon != nullptr) {
        g_object_unref(m_icon);
    }
    if (m_action != nullptr) {
        // Disconnecting first means an activation during teardown cannot reach this item. The
        // binding and the action are then removed from the application, and the item's own
        // reference is dropped.
        g_signal_handlers_disconnect_by_data(m_action, this);
        const char* none[] = {nullptr};
        gtk_application_set_accels_for_action(m_app.native(), m_detailed_action.c_str(), none);
        g_action_map_remove_action(G_ACTION_MAP(m_app.native()), g_action_get_name(G_ACTION(m_action)));
        g_object_unref(m_action);
    }
}

void GtkMenuItemImpl::set_submenu(std::shared_ptr<Menu> submenu) {
    // The cast is null for a submenu of another backend. It is still kept in m_submenu, but
    // build_model then treats the item as a plain entry.
    m_gtk_submenu = std::dynamic_pointer_cast<GtkMenuImpl>(submenu);
    m_submenu = std::move(submenu);
    m_app.main_menu_changed();
}

void GtkMenuItemImpl::set_enabled(bool enabled) {
    // No rebuild is needed here: the enabled state lives on the action, which the model refers to
    // only by name.
    m_attributes.enabled = enabled;
    if (m_action != nullptr) {
        g_simple_action_set_enabled(m_action, enabled);
    }
}

void GtkMenuItemImpl::set_title(const std::string& title) {
    m_attributes.title = title;
    m_app.main_menu_changed();
}

void GtkMenuItemImpl::set_checked(bool checked) {
    // Ignored for separators and for items built without a checked value. The stored optional
    // keeps a value, so the item stays a check item.
    if (m_action == nullptr || !m_attributes.checked) {
        return; // not a check item
    }
    m_attributes.checked = checked;
    g_simple_action_set_state(m_action, g_variant_new_boolean(checked));
}

void GtkMenuItemImpl::set_key_equivalent(const std::string& key_equivalent, std::uint64_t modifier_mask) {
    // A separator has no action to bind, so its key equivalent is left unchanged.
    if (m_action == nullptr) {
        return;
    }
    m_attributes.key_equivalent = key_equivalent;
    m_attributes.modifier_mask = modifier_mask;
    apply_accelerator();
    m_app.main_menu_changed();
}

void GtkMenuItemImpl::set_icon(std::optional<MenuIcon> icon) {
    if (m_icon != nullptr) {
        g_object_unref(m_icon);
        m_icon = nullptr;
    }
    // Only a well-formed image becomes an icon; anything else shows none.
    if (icon && icon->width > 0 && icon->height > 0 &&
        icon->rgba.size() == static_cast<std::size_t>(icon->width) * icon->height * 4) {
        // Rows are tightly packed at width × 4 bytes: a 16 × 16 icon needs exactly 1024 bytes, and
        // any other length leaves the item without an icon.
        GBytes* pixels = g_bytes_new(icon->rgba.data(), icon->rgba.size());
        GdkTexture* texture =
            gdk_memory_texture_new(static_cast<int>(icon->width), static_cast<int>(icon->height),
                                   GDK_MEMORY_R8G8B8A8, pixels, icon->width * 4);
        // The texture is encoded as PNG so that a bytes-backed GIcon can carry it in the menu
        // model. The pixel bytes and texture are released once the PNG exists.
        GBytes* png = gdk_texture_save_to_png_bytes(texture);
        m_icon = g_bytes_icon_new(png);
        g_bytes_unref(png);
        g_object_unref(texture);
        g_bytes_unref(pixels);
    }
    // The attribute is stored even when the image was refused, so it still reads back what the
    // shell set.
    m_attributes.icon = std::move(icon);
    m_app.main_menu_changed();
}

void GtkMenuItemImpl::on_activate(GSimpleAction*, GVariant*, gpointer self) {
    auto* item = static_cast<GtkMenuItemImpl*>(self);
    // An item's own handler takes precedence; the standard action is used only when no handler was
    // given.
    if (item->m_attributes.on_activate) {
        item->m_attributes.on_activate();
        return;
    }
    item->m_app.perform_standard_action(item->m_attributes.action);
}

} // namespace tavrin::platform::gtk
