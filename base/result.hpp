#pragma once

// Errors travel as values: every fallible operation returns Result<T>, and
// only the start-up routine turns an error into a report and an exit.

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavrin::base {

struct Error {
    // Short machine-readable kind ("url", "z85", "menu", ...), shown in the
    // diagnostic rendering before the message.
    std::string kind;
    // Human-readable text: "Component: what failed".
    std::string message;

    // "kind: message", the diagnostic rendering used in start-up reports.
    std::string render() const { return kind.empty() ? message : kind + ": " + message; }
};

inline Error make_error(std::string kind, std::string message) {
    return Error{std::move(kind), std::move(message)};
}

template <typename T>
class [[nodiscard]] Result {
public:
    using ValueType = T;

    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(m_state);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(m_state);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(m_state));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const& {
        assert(!ok());
        return std::get<1>(m_state);
    }
    Error&& error() && {
        assert(!ok());
        return std::get<1>(std::move(m_state));
    }

private:
    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    using ValueType = void;

    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }

    const Error& error() const& {
        assert(!ok());
        return m_error;
    }
    Error&& error() && {
        assert(!ok());
        return std::move(m_error);
    }

private:
    Error m_error;
    bool m_failed = false;
};

} // namespace tavrin::base
