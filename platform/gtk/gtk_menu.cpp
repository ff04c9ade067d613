#include "platform/gtk/gtk_menu.hpp"

#include "platform/gtk/accelerator.hpp"
#include "platform/gtk/gtk_application.hpp"

namespace tavrin::platform::gtk {

void GtkMenuImpl::append(std::shared_ptr<MenuItem> item) {
    auto gtk_item = std::dynamic_pointer_cast<GtkMenuItemImpl>(item);
    if (!gtk_item) {
        return; // an item of another backend cannot hang in a GTK menu
    }
    m_items.push_back(std::move(gtk_item));
    m_app.main_menu_changed();
}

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
        if (auto submenu = item->gtk_submenu()) {
            GMenu* child = submenu->build_model();
            g_menu_append_submenu(section, label.c_str(), G_MENU_MODEL(child));
            g_object_unref(child);
            continue;
        }
        GMenuItem* entry = g_menu_item_new(label.c_str(), item->detailed_action().c_str());
        if (!item->accelerator().empty()) {
            g_menu_item_set_attribute(entry, "accel", "s", item->accelerator().c_str());
        }
        g_menu_append_item(section, entry);
        g_object_unref(entry);
    }
    flush();
    g_object_unref(section);
    return model;
}

GtkMenuItemImpl::GtkMenuItemImpl(GtkApp& app, MenuItemAttributes attributes, bool separator)
    : m_app(app), m_attributes(std::move(attributes)), m_separator(separator) {
    if (m_separator) {
        return;
    }
    // Every item gets an action, even one that does nothing, so its enabled
    // state is exactly what the shell set and not GTK's guess.
    m_action = g_simple_action_new(m_app.next_action_name().c_str(), nullptr);
    m_detailed_action = m_app.add_action(m_action);
    g_simple_action_set_enabled(m_action, m_attributes.enabled);
    g_signal_connect(m_action, "activate", G_CALLBACK(on_activate), this);
    m_accelerator = accelerator_for(m_attributes.key_equivalent, m_attributes.modifier_mask);
    if (!m_accelerator.empty()) {
        const char* accels[] = {m_accelerator.c_str(), nullptr};
        gtk_application_set_accels_for_action(m_app.native(), m_detailed_action.c_str(), accels);
    }
}

GtkMenuItemImpl::~GtkMenuItemImpl() {
    if (m_action != nullptr) {
        g_signal_handlers_disconnect_by_data(m_action, this);
        const char* none[] = {nullptr};
        gtk_application_set_accels_for_action(m_app.native(), m_detailed_action.c_str(), none);
        g_action_map_remove_action(G_ACTION_MAP(m_app.native()), g_action_get_name(G_ACTION(m_action)));
        g_object_unref(m_action);
    }
}

void GtkMenuItemImpl::set_submenu(std::shared_ptr<Menu> submenu) {
    m_gtk_submenu = std::dynamic_pointer_cast<GtkMenuImpl>(submenu);
    m_submenu = std::move(submenu);
    m_app.main_menu_changed();
}

void GtkMenuItemImpl::set_enabled(bool enabled) {
    m_attributes.enabled = enabled;
    if (m_action != nullptr) {
        g_simple_action_set_enabled(m_action, enabled);
    }
}

void GtkMenuItemImpl::on_activate(GSimpleAction*, GVariant*, gpointer self) {
    auto* item = static_cast<GtkMenuItemImpl*>(self);
    if (item->m_attributes.on_activate) {
        item->m_attributes.on_activate();
        return;
    }
    item->m_app.perform_standard_action(item->m_attributes.action);
}

} // namespace tavrin::platform::gtk
