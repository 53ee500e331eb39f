// The named getters the debugger may call on objects of the stopped program.
#pragma once

#include <map>
#include <string>

// A getter's code address. Object getters are cdecl (object, 32-bit
// parameter) and return in the register their kind uses (EAX, EDX:EAX or
// ST(0)); global getters are cdecl (32-bit parameter) returning EAX. The
// caller casts to the signature of the kind it asks for.
using GetterFunction = void (*)();

// Getter names, compared byte for byte, to their functions.
using GetterMap = std::map<std::string, GetterFunction, std::less<>>;

// One row of a static getter table.
struct GetterRow {
  const char* name;
  GetterFunction function;  // kGetterNotYetBound: the row is not registered
};

// Rows whose getter the library does not have yet (text edits, lists,
// pop-up menus, tab panels, a window's bounds and limits) carry this instead
// of a function, so the table keeps its shape while those getters land.
constexpr GetterFunction kGetterNotYetBound = nullptr;

// Inserts the rows in order; a name met again takes the later function.
// Unbound rows are skipped. Returns false when memory ran out (the map then
// holds the rows inserted before).
bool DebugGetterRegisterTable(GetterMap& map, const GetterRow* rows, size_t count) noexcept;
// The library's own table (72 rows), for the host's install.
void DebugGetterRegisterLibraryTable(GetterMap& map) noexcept;
