#pragma once

// Reading a command's JSON arguments with the errors a page receives:
// "invalid args `{name}` for command `{command}`: {what}".

#include "base/result.hpp"
#include "bridge/command_group.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::bridge::groups {

std::string invalid_args_text(std::string_view name, std::string_view command, std::string_view what);

// The arguments of one call. Raw bytes and JSON that is not an object read
// as an object with no keys, so every required key then reports missing.
class Arguments {
public:
    Arguments(const bridge::Arguments& arguments, std::string_view command);
    // A JSON object nested in the arguments; it must outlive this reader.
    Arguments(const nlohmann::json& object, std::string_view command);

    bool has(std::string_view name) const;
    // The value under name, or null when absent (an explicit null counts as absent).
    const nlohmann::json* find(std::string_view name) const;
    base::Error invalid(std::string_view name, std::string_view what) const;

    base::Result<std::string> string(std::string_view name) const;
    base::Result<std::optional<std::string>> optional_string(std::string_view name) const;
    base::Result<bool> boolean(std::string_view name) const;
    base::Result<std::optional<bool>> optional_boolean(std::string_view name) const;
    base::Result<std::uint32_t> u32(std::string_view name) const;
    base::Result<std::optional<std::uint32_t>> optional_u32(std::string_view name) const;
    base::Result<double> number(std::string_view name) const;
    base::Result<std::vector<std::string>> strings(std::string_view name) const;
    // Bytes given as an array of integers 0..255.
    base::Result<std::vector<std::uint8_t>> bytes(std::string_view name) const;

    std::string_view command() const { return m_command; }

private:
    const nlohmann::json* m_object = nullptr;
    std::string m_command;
};

// Sends a result: the value, or the error's message as the page's error.
void answer(Reply&& reply, base::Result<nlohmann::json> result);

} // namespace tavrin::bridge::groups
