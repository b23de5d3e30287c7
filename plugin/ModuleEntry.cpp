/*
 * Sets up the cache, the LZW work areas and the background colour at attach; detach saves the
 * colour before releasing the other two.
 */
#include "plugin/ModuleEntry.h"

#include "payload/LzwWorkAreaKeep.h"
#include "plugin/ArchiveCache.h"
#include "plugin/Settings.h"

namespace quorlend {
namespace {
void* moduleInstance = nullptr;
}

void ModuleAttach(void* instance) {
    InitArchiveCache();
    KeepLzwWorkAreas();
    moduleInstance = instance;
    LoadBackgroundColor();
}

void ModuleDetach() {
    SaveBackgroundColor();
    ReleaseArchiveCache();
    ReleaseKeptLzwWorkAreas();
}

void* ModuleInstance() {
    return moduleInstance;
}

} // namespace quorlend
