#include "plugin/ModuleEntry.h"

#include "plugin/ArchiveCache.h"
#include "plugin/Settings.h"

namespace quorlend {
namespace {
void* moduleInstance = nullptr;
}

void ModuleAttach(void* instance) {
    InitArchiveCache();
    moduleInstance = instance;
    LoadBackgroundColor();
}

void ModuleDetach() {
    SaveBackgroundColor();
    ReleaseArchiveCache();
}

void* ModuleInstance() {
    return moduleInstance;
}

} // namespace quorlend
