// UTF-8 <-> UTF-16 for Windows calls: the one pair every layer uses.
#pragma once

#include <string>
#include <string_view>

// The UTF-16 form of UTF-8 bytes (ill-formed sequences become U+FFFD); empty
// for empty input or input of more than 2^30 bytes. May throw
// std::bad_alloc.
std::wstring WideFromUTF8(std::string_view utf8);
// The UTF-8 form of UTF-16 units (unpaired surrogates become U+FFFD); empty
// for empty input or input of more than 2^29 units. May throw
// std::bad_alloc.
std::string UTF8FromWide(std::wstring_view wide);
