/*
 * Runs tasks on the main GLib loop. post queues each task, held on the heap, as a default-priority
 * idle source, and run_on_main runs it inline when already on the main thread. Both refuse once
 * closed.
 */
#include "platform/gtk/main_thread.hpp"

#include <glib.h>

namespace tavrin::platform::gtk {
namespace {

using Task = std::function<void()>;

gboolean run_task(gpointer data) {
    (*static_cast<Task*>(data))();
    // Each task runs once, and removing the source then triggers free_task.
    return G_SOURCE_REMOVE;
}

void free_task(gpointer data) {
    delete static_cast<Task*>(data);
}

} // namespace

bool MainThreadPoster::post(std::function<void()> task) {
    if (!m_open.load()) {
        return false;
    }
    // The destroy-notify frees the task whether or not it ever ran.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new Task(std::move(task)), free_task);
    return true;
}

bool MainThreadPoster::run_on_main(std::function<void()> task) {
    if (is_main_thread()) {
        if (!m_open.load()) {
            return false;
        }
        task();
        return true;
    }
    return post(std::move(task));
}

} // namespace tavrin::platform::gtk
