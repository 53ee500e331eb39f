// Entry points whose string parameters say how they are passed, and three
// that do not: the parameter check must name exactly the three.
#pragma once

RT_ENTRY void HolderTaken(StringRecord** s, StringRecord*** arrays) noexcept;
RT_ENTRY StringRecord* ResultOnly(int32_t n) noexcept;
RT_ENTRY void ValueTaken(StringByValue s, StringRecordRef t) noexcept;
RT_ENTRY void BareOnOneLine(StringRecord* s) noexcept;
RT_ENTRY void BareOnTheSecondLine(int32_t a,
                                  StringRecord *s) noexcept;
#define BARE_IN_A_MACRO(Name)                                  \
  RT_ENTRY void Name##BareInAMacro(int32_t values[2],          \
                                   const StringRecord* s) noexcept { \
  }
