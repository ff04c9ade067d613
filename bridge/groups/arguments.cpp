/*
 * Reads typed values out of a command's JSON arguments and turns every mismatch into an args error
 * whose message follows invalid_args_text. Each required reader goes through find, so absent and
 * null keys both report missing. Each optional reader first checks has, returns an empty optional
 * when absent and otherwise defers to its required counterpart, so a present value of the wrong
 * type is still an error. answer then sends either the value or the error's message to the page.
 */
#include "bridge/groups/arguments.hpp"

#include <cmath>
#include <limits>

namespace tavrin::bridge::groups {

namespace {

const char* type_name(const nlohmann::json& value) {
    return value.type_name();
}

} // namespace

// For name "id", command "remove_listener" and what "no listener" this gives "invalid args `id`
// for command `remove_listener`: no listener".
std::string invalid_args_text(std::string_view name, std::string_view command, std::string_view what) {
    return "invalid args `" + std::string(name) + "` for command `" + std::string(command) +
           "`: " + std::string(what);
}

// Only a JSON object is kept, by pointer into the variant, so the arguments must outlive this
// reader; raw bytes or a non-object leave m_object null and every key absent.
Arguments::Arguments(const bridge::Arguments& arguments, std::string_view command) : m_command(command) {
    if (const auto* json = std::get_if<nlohmann::json>(&arguments); json && json->is_object())
        m_object = json;
}

Arguments::Arguments(const nlohmann::json& object, std::string_view command) : m_command(command) {
    if (object.is_object())
        m_object = &object;
}

bool Arguments::has(std::string_view name) const {
    return find(name) != nullptr;
}

const nlohmann::json* Arguments::find(std::string_view name) const {
    if (!m_object)
        return nullptr;
    const auto found = m_object->find(name);
    // A key holding null is treated like a missing one, so {"id": null} reads as no id.
    if (found == m_object->end() || found->is_null())
        return nullptr;
    return &*found;
}

base::Error Arguments::invalid(std::string_view name, std::string_view what) const {
    return base::Error{"args", invalid_args_text(name, m_command, what)};
}

base::Result<std::string> Arguments::string(std::string_view name) const {
    const auto* value = find(name);
    if (!value)
        return invalid(name, "command " + m_command + " missing required key " + std::string(name));
    if (!value->is_string())
        return invalid(name, std::string("expected a string, found ") + type_name(*value));
    return value->get<std::string>();
}

// Absent gives an empty optional without error; present but not a string still fails, so {"title":
// 5} is rejected.
base::Result<std::optional<std::string>> Arguments::optional_string(std::string_view name) const {
    if (!has(name))
        return std::optional<std::string>();
    auto value = string(name);
    if (!value)
        return std::move(value).error();
    return std::optional<std::string>(std::move(value).value());
}

base::Result<bool> Arguments::boolean(std::string_view name) const {
    const auto* value = find(name);
    if (!value)
        return invalid(name, "command " + m_command + " missing required key " + std::string(name));
    if (!value->is_boolean())
        return invalid(name, std::string("expected a boolean, found ") + type_name(*value));
    return value->get<bool>();
}

base::Result<std::optional<bool>> Arguments::optional_boolean(std::string_view name) const {
    if (!has(name))
        return std::optional<bool>();
    auto value = boolean(name);
    if (!value)
        return std::move(value).error();
    return std::optional<bool>(value.value());
}

base::Result<std::uint32_t> Arguments::u32(std::string_view name) const {
    const auto* value = find(name);
    if (!value)
        return invalid(name, "command " + m_command + " missing required key " + std::string(name));
    // Three JSON number kinds are accepted: unsigned and signed integers within 0..4294967295, and
    // floats with no fractional part in that range. So 7, 7.0 and 4294967295 pass, while -1, 7.5
    // and 4294967296 fail.
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(value->get<std::uint64_t>());
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0 &&
        value->get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(value->get<std::int64_t>());
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // NaN fails number >= 0, and the floor test rejects any fraction.
        if (number >= 0 && number <= std::numeric_limits<std::uint32_t>::max() &&
            std::floor(number) == number)
            return static_cast<std::uint32_t>(number);
    }
    return invalid(name, "expected an integer from 0 to 4294967295");
}

base::Result<std::optional<std::uint32_t>> Arguments::optional_u32(std::string_view name) const {
    if (!has(name))
        return std::optional<std::uint32_t>();
    auto value = u32(name);
    if (!value)
        return std::move(value).error();
    return std::optional<std::uint32_t>(value.value());
}

base::Result<double> Arguments::number(std::string_view name) const {
    const auto* value = find(name);
    if (!value)
        return invalid(name, "command " + m_command + " missing required key " + std::string(name));
    if (!value->is_number())
        return invalid(name, std::string("expected a number, found ") + type_name(*value));
    // Integers are accepted too and converted to double; infinities and NaN are rejected.
    const double number = value->get<double>();
    if (!std::isfinite(number))
        return invalid(name, "expected a finite number");
    return number;
}

base::Result<std::vector<std::string>> Arguments::strings(std::string_view name) const {
    const auto* value = find(name);
    if (!value)
        return invalid(name, "command " + m_command + " missing required key " + std::string(name));
    if (!value->is_array())
        return invalid(name, std::string("expected an array of strings, found ") + type_name(*value));
    std::vector<std::string> result;
    // The first non-string element fails the whole read, naming that element's type.
    for (const auto& element : *value) {
        if (!element.is_string())
            return invalid(name, std::string("expected an array of strings, found an element of type ") +
                                     type_name(element));
        result.push_back(element.get<std::string>());
    }
    return result;
}

base::Result<std::vector<std::uint8_t>> Arguments::bytes(std::string_view name) const {
    const auto* value = find(name);
    if (!value)
        return invalid(name, "command " + m_command + " missing required key " + std::string(name));
    if (!value->is_array())
        return invalid(name, std::string("expected an array of bytes, found ") + type_name(*value));
    std::vector<std::uint8_t> result;
    result.reserve(value->size());
    for (const auto& element : *value) {
        // Only integer elements in 0..255 pass; 1.0, -1 or 256 reject the whole array.
        if (!element.is_number_integer() || element.get<std::int64_t>() < 0 ||
            element.get<std::int64_t>() > 255)
            return invalid(name, "expected an array of integers from 0 to 255");
        result.push_back(static_cast<std::uint8_t>(element.get<std::int64_t>()));
    }
    return result;
}

void answer(Reply&& reply, base::Result<nlohmann::json> result) {
    // Only the error's message field reaches the page.
    if (result)
        std::move(reply).ok(std::move(result).value());
    else
        std::move(reply).error(std::move(result).error().message);
}

} // namespace tavrin::bridge::groups
