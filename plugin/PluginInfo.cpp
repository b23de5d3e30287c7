#include "plugin/PluginInfo.h"

namespace quorlend {
namespace {

constexpr const char* InterfaceVersion = "00AM";
constexpr const char* PluginDescription = "Ostrevane Archive Extractor by the Quorlend developers";

} // namespace

const char* PluginInfoString(uint32_t infoNumber) {
    if (infoNumber == 0)
        return InterfaceVersion;
    if (infoNumber == 1)
        return PluginDescription;
    if (infoNumber >= PluginInfoCount)
        return nullptr;
    // From number 2 on, per kind in probe order: its file-name mask, then
    // the title of what such files hold.
    const ArchiveKindInfo& kind = ArchiveKinds[(infoNumber - 2) / 2];
    return infoNumber % 2 == 0 ? kind.filterMask : kind.title;
}

} // namespace quorlend
