/* The sample application's launcher: a plain Windows program whose resource
   101 says where its code image starts in its own file. The library does the
   rest. */
#include <windows.h>

__declspec(dllimport) int __cdecl ApplicationStart(void* appModule);

int main(void) { return ApplicationStart(GetModuleHandleW(NULL)); }
