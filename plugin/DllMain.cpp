// The module's entry routine: only process attach and detach do anything.
#include "plugin/ModuleEntry.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        quorlend::ModuleAttach(instance);
        break;
    case DLL_PROCESS_DETACH:
        quorlend::ModuleDetach();
        break;
    default:
        break;
    }
    return TRUE;
}
