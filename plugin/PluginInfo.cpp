#include "plugin/PluginInfo.h"

namespace quorlend {
namespace {

// From index 2 on: a file-name mask and the title of the kind such files hold.
const char* const pluginInfo[PluginInfoCount] = {
    "00AM",
    "Ostrevane Archive Extractor by the Quorlend developers",
    "*.dat",
    "Ostrevane(SMSSM) Archive",
    "*.vaf;*.dat;*.11;*.21;*.22",
    "Ostrevane(VAF) Archive",
    "*.bin",
    "Ostrevane(BIN) Archive",
    "*.vct",
    "Ostrevane(VCT) Archive",
};

} // namespace

const char* PluginInfoString(uint32_t infoNumber) {
    return infoNumber < PluginInfoCount ? pluginInfo[infoNumber] : nullptr;
}

} // namespace quorlend
