// The module file itself as a host finds it: it loads, its six functions are
// there by name and by ordinal, and its version resource says what it is.
#include "tests/win32/HostModule.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace quorlend::host {
namespace {

// The six names with ordinals 1-6 in alphabetical order, then the five wide
// versions with 7-11.
TEST(HostModule, LoadsAndExportsTheSixNamesThenTheWideOnesByOrdinal) {
    HMODULE module = LoadedModule();
    ASSERT_NE(module, nullptr) << ModulePath();
    const char* const names[] = {"ConfigurationDlg", "GetArchiveInfo", "GetFile",
                                 "GetFileInfo",      "GetPluginInfo",  "IsSupported",
                                 "GetArchiveInfoW",  "GetFileInfoW",   "GetFileW",
                                 "GetPluginInfoW",   "IsSupportedW"};
    for (WORD ordinal = 1; ordinal <= 11; ++ordinal) {
        FARPROC byName = GetProcAddress(module, names[ordinal - 1]);
        FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
        EXPECT_NE(byName, nullptr) << names[ordinal - 1];
        EXPECT_EQ(byName, byOrdinal) << names[ordinal - 1] << " is not ordinal " << ordinal;
    }
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(12)), nullptr);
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
#if defined(_WIN64)
        {"OriginalFilename", "QUORLEND.SPH"},
#else
        {"OriginalFilename", "QUORLEND.SPI"},
#endif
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

TEST(HostModule, BlocksOutliveTheModuleAndItAttachesAgainAfterDetach) {
    // A second copy of the file is a module of its own, so that loading and
    // freeing it runs the attach and detach routine each time.
    testing::TempDir dir;
    std::string copy = dir.PathOf("COPY.SPI");
    ASSERT_TRUE(CopyFileA(ModulePath().c_str(), copy.c_str(), FALSE)) << GetLastError();
    const testing::Bytes member = {'B', 'M', 1, 2, 3};
    std::string archive = dir.Write("one.vaf", testing::WriteVafArchive({member}));
    for (int round = 0; round < 3; ++round) {
        HMODULE module = LoadLibraryA(copy.c_str());
        ASSERT_NE(module, nullptr) << GetLastError();
        EXPECT_NE(module, LoadedModule());
        auto getFile = reinterpret_cast<GetFileFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "GetFile")));
        ASSERT_NE(getFile, nullptr);
        HGLOBAL handle = nullptr;
        EXPECT_EQ(getFile(archive.c_str(), 8, &handle, 0x100, nullptr, 0), 0);
        ASSERT_TRUE(FreeLibrary(module));
        // The host owns the block: it stays valid after the module is gone.
        ReceivedBlock block = Receive(handle);
        EXPECT_EQ(block.lockCount, 0u);
        EXPECT_EQ(block.bytes, member) << "round " << round;
    }
}

} // namespace
} // namespace quorlend::host
