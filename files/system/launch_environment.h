// Launching documents and addresses, radix texts of dynamic values, the
// numeric-literal test, the Windows version test, the command line and
// environment variables, and IPv4 address texts. String arguments are
// holders (borrowed); string results are new references for the caller.
#pragma once

#include <cstdint>

#include "core/strings/string_record.h"
#include "values/variants/variant.h"

// The digits of an Int32 (32 bits), or of an Int64 or a string that reads
// as a whole number (64 bits), in base 16 / 8 / 2; other kinds give null. A
// string that is not a number raises TypeMismatchException (null).
RT_ENTRY StringRecord* ValueToHexText(VariantValue value) noexcept;
RT_ENTRY StringRecord* ValueToOctalText(VariantValue value) noexcept;
RT_ENTRY StringRecord* ValueToBinaryText(VariantValue value) noexcept;

// Opens the document, folder or address with the shell ("open", no
// parameters, shown normally). Returns the shell's value: above 32 when it
// started. An empty text, or one that does not convert to UTF-16, launches
// nothing and gives 2 (file not found; the latter also a failed check).
RT_ENTRY intptr_t DocumentLaunch(StringRecord** text) noexcept;

// 0: not a numeric literal; 1: an integer literal (&b, &o, &h radix forms,
// or decimal digits with a value up to 2^63 - 1); 2: a real literal (a full
// stop, an exponent, or an integer beyond that range).
RT_ENTRY int32_t NumericLiteralTest(StringRecord** text) noexcept;
// Pure form of the test over bytes.
int32_t NumericLiteralClass(const uint8_t* bytes, uint32_t length) noexcept;

// True on Windows 6.0 or later.
RT_ENTRY RtBool OSIsVersion6OrLater() noexcept;
// The process's command line in UTF-8.
RT_ENTRY StringRecord* CommandLineGet() noexcept;
// The variable's value in UTF-8 (the empty string when it is not set; of
// any length); a null or empty name gives null.
RT_ENTRY StringRecord* EnvironmentVariableGet(StringRecord** name) noexcept;
// Sets the variable (a null or empty value removes it); a null or empty
// name does nothing.
RT_ENTRY void EnvironmentVariableSet(StringRecord** name, StringRecord** value) noexcept;

// Dotted decimal, most significant byte first (192.168.0.1 = 0xC0A80001).
RT_ENTRY StringRecord* IPv4ToText(uint32_t address) noexcept;
// The same tagged ASCII.
RT_ENTRY StringRecord* IPv4TextAscii(uint32_t address) noexcept;

// Two queries that have nothing to answer on this system: the first stores
// 0 in its out word and gives false, the second stores 0 in its three. A
// null address is skipped.
RT_ENTRY RtBool ReservedQueryA(int32_t* out) noexcept;
RT_ENTRY void ReservedQueryB(int32_t* first, int32_t* second, int32_t* third) noexcept;
