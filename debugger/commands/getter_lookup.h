// Finding a named getter for the debugger.
#pragma once

#include <string_view>

#include "core/objects/object.h"
#include "debugger/commands/getter_map.h"
#include "debugger/protocol/debug_message.h"

// The getter for `name` on `object` (borrowed, may be null): the agent's
// getter map by the whole name first; otherwise, for a non-null object, the
// member name cut from the request ("<owner>.<member>.Get(...)" gives
// "<member>") among the property entries of the object's own class (not its
// parents'), the last entry first. An empty name, or none found: null. The
// class record is read through the guarded read: a bad object finds nothing.
GetterFunction DebugGetterLookup(std::string_view name, RuntimeObject* object) noexcept;
