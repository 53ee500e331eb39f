// ArrayGetValue: a jump into the array's own get slot, so that the element
// comes back in whatever register its kind uses (EAX, EDX:EAX or ST(0)) and
// any number of indexes passes through untouched.
#include "values/arrays/array.h"
#include "core/exceptions/raise.h"

extern "C" int64_t ArrayGetValueOfNil() noexcept;

// A nil array (or one without a table): nil-object raised, 0 in EDX:EAX.
extern "C" int64_t ArrayGetValueOfNil() noexcept {
  RaiseNilObject();
  return 0;
}

#define RT_ASM_NAME2(prefix, name) #prefix #name
#define RT_ASM_NAME1(prefix, name) RT_ASM_NAME2(prefix, name)
#define RT_ASM_NAME(name) RT_ASM_NAME1(__USER_LABEL_PREFIX__, name)

static_assert(offsetof(RuntimeArray, table) == 24 && offsetof(ArrayMethodTable, get) == 0);

__asm__(
    ".text\n"
    ".globl " RT_ASM_NAME(ArrayGetValue) "\n"
    ".p2align 4\n"
    RT_ASM_NAME(ArrayGetValue) ":\n"
    "  movl 4(%esp), %eax\n"
    "  testl %eax, %eax\n"
    "  jz 1f\n"
    "  movl 24(%eax), %eax\n"
    "  testl %eax, %eax\n"
    "  jz 1f\n"
    "  jmp *(%eax)\n"
    "1:\n"
    "  jmp " RT_ASM_NAME(ArrayGetValueOfNil) "\n");
