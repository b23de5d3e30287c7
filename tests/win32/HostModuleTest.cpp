// The module file itself as a host finds it: it loads, its six functions are
// there by name and by ordinal, and its version resource says what it is.
#include "tests/win32/HostModule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace quorlend::host {
namespace {

TEST(HostModule, LoadsAndExportsTheSixNamesWithOrdinalsInAlphabeticalOrder) {
    HMODULE module = LoadedModule();
    ASSERT_NE(module, nullptr) << ModulePath();
    const char* const names[] = {"ConfigurationDlg", "GetArchiveInfo", "GetFile",
                                 "GetFileInfo",      "GetPluginInfo",  "IsSupported"};
    for (WORD ordinal = 1; ordinal <= 6; ++ordinal) {
        FARPROC byName = GetProcAddress(module, names[ordinal - 1]);
        FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
        EXPECT_NE(byName, nullptr) << names[ordinal - 1];
        EXPECT_EQ(byName, byOrdinal) << names[ordinal - 1] << " is not ordinal " << ordinal;
    }
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(7)), nullptr);
    // The stdcall-decorated spellings are not what the host looks for.
    EXPECT_EQ(GetProcAddress(module, "GetPluginInfo@12"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "_GetPluginInfo@12"), nullptr);
}

std::string VersionString(const std::vector<char>& info, const char* name) {
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &length) ||
        length < sizeof(Translation))
        return "<no translation>";
    char query[128];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", translations[0].language,
                  translations[0].codePage, name);
    char* value = nullptr;
    if (!VerQueryValueA(info.data(), query, reinterpret_cast<void**>(&value), &length) || !value)
        return "<missing>";
    return std::string(value);
}

TEST(HostModule, CarriesTheVersionResource) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(ModulePath().c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource in " << ModulePath();
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(ModulePath().c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // 0.4.0.4: (0 << 16 | 4) in both halves.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00000004u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000004u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00000004u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000004u);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));

    struct Expected {
        const char* name;
        const char* value;
    };
    const Expected strings[] = {
        {"InternalName", "Quorlend"},
        {"ProductName", "Quorlend"},
        {"FileDescription", "Quorlend"},
        {"OriginalFilename", "QUORLEND.SPI"},
        {"Comments", "Ostrevane Archive Extractor."},
        {"FileVersion", "0.4.0.4"},
        {"ProductVersion", "0.4.0.4"},
    };
    for (const Expected& expected : strings)
        EXPECT_EQ(VersionString(info, expected.name), expected.value) << expected.name;
}

TEST(HostModule, ConfigurationDlgRefusesFunctionCodesOtherThanOne) {
    const Exports& exports = ModuleExports();
    ASSERT_NE(exports.ConfigurationDlg, nullptr);
    for (int function : {0, 2, 3, -1})
        EXPECT_EQ(exports.ConfigurationDlg(nullptr, function), -1) << function;
}

} // namespace
} // namespace quorlend::host
