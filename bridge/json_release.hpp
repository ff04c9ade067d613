#pragma once

// Cheap disposal of large JSON values. nlohmann's destructor takes every
// array and object apart through a heap stack of all their elements, so a
// page's payload of a million numbers costs a 16 MiB copy on its way out,
// paid before the page gets its answer. Emptying the containers innermost
// first leaves only scalars to destroy, in place.

#include "bridge/command_request.hpp"

#include <nlohmann/json.hpp>

namespace tavrin::bridge {

// Leaves `value` an empty array or object (scalars are left alone).
void release_json(nlohmann::json& value);

// The same for JSON arguments; raw bytes are left alone.
void release_arguments(Arguments& arguments);

} // namespace tavrin::bridge
