#pragma once

// Owning and weak handles for GObjects, so every reference the backend takes
// is given back on every path, and a late callback can ask whether its object
// is still there instead of touching freed memory.

#include <utility>

#include <glib-object.h>

namespace tavrin::platform::gtk {

// Holds one strong reference. `adopt` takes over a reference the caller
// already owns (a *_new() result); `retain` adds one (and sinks a floating one).
template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    static GObjectPtr adopt(T* object) {
        GObjectPtr p;
        p.m_object = object;
        return p;
    }
    static GObjectPtr retain(T* object) {
        GObjectPtr p;
        if (object != nullptr) {
            p.m_object = static_cast<T*>(g_object_ref_sink(object));
        }
        return p;
    }
    ~GObjectPtr() { reset(); }
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    GObjectPtr(const GObjectPtr& other) : m_object(other.m_object) {
        if (m_object != nullptr) {
            g_object_ref(m_object);
        }
    }
    GObjectPtr& operator=(const GObjectPtr& other) {
        if (this != &other) {
            GObjectPtr copy(other);
            *this = std::move(copy);
        }
        return *this;
    }

    void reset() {
        if (m_object != nullptr) {
            g_object_unref(std::exchange(m_object, nullptr));
        }
    }
    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

// A weak reference that is safe to read from any thread (GWeakRef is).
template <typename T>
class GWeakPtr {
public:
    explicit GWeakPtr(T* object) { g_weak_ref_init(&m_ref, object); }
    ~GWeakPtr() { g_weak_ref_clear(&m_ref); }
    GWeakPtr(const GWeakPtr&) = delete;
    GWeakPtr& operator=(const GWeakPtr&) = delete;

    // A strong reference, or empty when the object is gone.
    GObjectPtr<T> lock() { return GObjectPtr<T>::adopt(static_cast<T*>(g_weak_ref_get(&m_ref))); }

private:
    GWeakRef m_ref;
};

} // namespace tavrin::platform::gtk
