// The colour's registry key around real loads and unloads of QUORLEND.SPI:
// each case starts from a key of its own making, loads the module (attach
// reads the key), unloads it (detach writes the colour it holds) and looks at
// what was written.
#include "tests/settings/HostRegistry.h"
#include "tests/win32/HostModule.h"

#include <gtest/gtest.h>

namespace quorlend::host {
namespace {

// A value as raw bytes with a type of its own choice, so that a case can store a size that does
// not fit the type or a type the module does not write.
struct StoredBefore {
    const char* name;
    DWORD type;
    std::vector<uint8_t> data;
};

// The registry keeps a REG_DWORD in little-endian order: 1000 becomes E8 03 00 00.
std::vector<uint8_t> Dword(uint32_t n) {
    return {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
}

struct RegistryCase {
    const char* name;
    // Makes a difference only when `before` is empty, since `WriteRegistryValue` creates the key
    // itself. It separates a missing key from one without values.
    bool keyExists;
    std::vector<StoredBefore> before;
    uint32_t blue, green, red; // what the module read, and so wrote back
};

class HostRegistryTest : public ::testing::TestWithParam<RegistryCase> {};

TEST_P(HostRegistryTest, UnloadWritesWhatTheLoadRead) {
    const RegistryCase& c = GetParam();
    // Values left by an earlier case would be read by the load, so each case has to start without
    // the key.
    ASSERT_TRUE(DeleteSettingsKey());
    if (c.keyExists) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    for (const StoredBefore& value : c.before)
        ASSERT_TRUE(WriteRegistryValue(value.name, value.type, value.data)) << value.name;

    HMODULE module = LoadLibraryA(ModulePath().c_str());
    ASSERT_NE(module, nullptr) << "LoadLibraryA failed, error " << GetLastError();
    ASSERT_TRUE(FreeLibrary(module));
    HMODULE still = nullptr;
    // FreeLibrary only lowers the reference count. If something else still held the module, detach
    // would not have run and the checks below would look at the values stored before, so the case
    // stops here.
    ASSERT_FALSE(GetModuleHandleExA(0, ModulePath().c_str(), &still)) << "not unloaded";

    // An empty description means a REG_DWORD of four bytes with this number, so these lines also
    // check that the module rewrote values stored with another type or not stored at all.
    EXPECT_EQ(DescribeDwordValue("Blue", c.blue), "");
    EXPECT_EQ(DescribeDwordValue("Green", c.green), "");
    EXPECT_EQ(DescribeDwordValue("Red", c.red), "");
}

// The defaults are blue 0, green 255 and red 0, and a number above 255 is cut to 255. In
// TypeIsIgnored the single byte 12 replaces the low byte of green's default 0x000000FF and gives
// 12, while red's bytes 2C 01 over the default 0 give 0x012C = 300, which reads as 255. Eight
// bytes do not fit, so blue 9 and green 8 in LongerThanFourBytesKeepDefaults have no effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostRegistryTest,
    ::testing::Values(RegistryCase{"NoKeyIsPureGreen", false, {}, 0, 255, 0},
                      RegistryCase{"EmptyKeyIsPureGreen", true, {}, 0, 255, 0},
                      RegistryCase{"AllThree",
                                   true,
                                   {{"Blue", REG_DWORD, Dword(1)},
                                    {"Green", REG_DWORD, Dword(2)},
                                    {"Red", REG_DWORD, Dword(3)}},
                                   1,
                                   2,
                                   3},
                      RegistryCase{"Red1000ReadsAs255",
                                   true,
                                   {{"Blue", REG_DWORD, Dword(4)},
                                    {"Green", REG_DWORD, Dword(5)},
                                    {"Red", REG_DWORD, Dword(1000)}},
                                   4,
                                   5,
                                   255},
                      RegistryCase{"NoGreenGivesGreen255",
                                   true,
                                   {{"Blue", REG_DWORD, Dword(6)}, {"Red", REG_DWORD, Dword(7)}},
                                   6,
                                   255,
                                   7},
                      RegistryCase{"AllBitsReadAs255",
                                   true,
                                   {{"Blue", REG_DWORD, Dword(0xFFFFFFFF)},
                                    {"Green", REG_DWORD, Dword(256)},
                                    {"Red", REG_DWORD, Dword(255)}},
                                   255,
                                   255,
                                   255},
                      // Longer than four bytes: the component keeps its default.
                      RegistryCase{"LongerThanFourBytesKeepDefaults",
                                   true,
                                   {{"Blue", REG_BINARY, {9, 0, 0, 0, 0, 0, 0, 0}},
                                    {"Green", REG_QWORD, {8, 0, 0, 0, 0, 0, 0, 0}},
                                    {"Red", REG_DWORD, Dword(10)}},
                                   0,
                                   255,
                                   10},
                      // The type is not looked at; fewer bytes replace only the lowest
                      // bytes of the default.
                      RegistryCase{"TypeIsIgnored",
                                   true,
                                   {{"Blue", REG_BINARY, Dword(11)},
                                    {"Green", REG_BINARY, {12}},
                                    {"Red", REG_BINARY, {0x2C, 0x01}}},
                                   11,
                                   12,
                                   255}),
    [](const ::testing::TestParamInfo<RegistryCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here and wants each name once in
        // the suite.
        return std::string(info.param.name);
    });

// Follows one value through in full: the byte 40 is laid over green's default 255, giving 40, and
// unloading stores it as the four bytes 28 00 00 00. The type is checked apart from the data, so a
// failure shows which of the two is wrong.
TEST(HostRegistry, ValuesOfOtherTypesComeBackAsDwords) {
    ASSERT_TRUE(DeleteSettingsKey());
    ASSERT_TRUE(WriteRegistryValue("Green", REG_BINARY, {40}));
    HMODULE module = LoadLibraryA(ModulePath().c_str());
    ASSERT_NE(module, nullptr);
    // The value is written during this call, so reading it back any earlier would still show the
    // REG_BINARY byte.
    FreeLibrary(module);
    RegistryValue green = ReadRegistryValue("Green");
    EXPECT_TRUE(green.present);
    EXPECT_EQ(green.type, DWORD(REG_DWORD));
    EXPECT_EQ(green.data, Dword(40));
}

} // namespace
} // namespace quorlend::host
