// Extraction to a folder through the real module, with member names that
// Windows gives a meaning of their own: device names in their forms, and
// names that differ only by trailing dots or spaces. Every member must land
// in a plain file of the folder under the rule's name, one file per member,
// and nothing may be written anywhere else: not to a device (the prefix's
// ports and printer are mapped to files that must stay empty, see
// map-devices.sh), not beside the folder, not in a drive's root or the
// current folder. An empty or blank folder takes nothing.
#include "tests/support/ArchiveWriters.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/TempFiles.h"
#include "tests/support/WindowsNameCases.h"
#include "tests/win32/HostModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace quorlend::host {
namespace {

using testing::Bytes;
using testing::WindowsNameCase;
using testing::WindowsNameCases;
using WideString = std::u16string;
using GetFileWFn = int(WINAPI*)(const wchar_t*, LONG_PTR, void*, UINT, ProgressFn, LONG_PTR);

constexpr int ResultWriteError = 9;

GetFileWFn GetFileW() {
    FARPROC address = GetProcAddress(LoadedModule(), "GetFileW");
    return reinterpret_cast<GetFileWFn>(reinterpret_cast<void (*)()>(address));
}

WideString Widen(const std::string& ascii) {
    return WideString(ascii.begin(), ascii.end());
}

const wchar_t* W(const WideString& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The names in a folder, as FindFirstFileW lists them.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.insert(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// Whether a file of exactly this name is in the folder (full path): asked by
// the literal form, so that no device answers for it and no trailing dot or
// space is dropped.
bool HasEntry(const std::string& folder, const std::string& name) {
    std::string path = "\\\\?\\" + folder;
    if (path.back() != '\\')
        path += '\\';
    return GetFileAttributesW(W(Widen(path + name))) != INVALID_FILE_ATTRIBUTES;
}

std::string CurrentFolder() {
    char folder[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}

// The ports and the printer as the test's prefix maps them: each an empty
// regular file before the cases run.
struct MappedDevice {
    std::string name; // as a device: "LPT1"
    std::string file; // the regular file it writes into
};
std::vector<MappedDevice> MappedDevices() {
    std::vector<MappedDevice> devices;
    const char* folder = std::getenv("QUORLEND_HOST_DEVICE_DIR");
    if (!folder)
        return devices;
    for (const char* port : {"COM", "LPT"})
        for (char n = '1'; n <= '9'; ++n)
            devices.push_back({std::string(port) + n, ""});
    devices.push_back({"PRN", ""});
    devices.push_back({"AUX", ""});
    for (MappedDevice& device : devices) {
        std::string lower = device.name;
        for (char& c : lower)
            c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        device.file = std::string(folder) + "\\" + lower;
    }
    return devices;
}

// The size of a mapped device's file, by its literal path (its name, "lpt1",
// would be the device itself by an ordinary path), or of what the device
// opens (a file put in place of the mapping counts too). 0xFFFFFFFF when
// neither opens.
DWORD DeviceBytes(const std::string& fileOrDevice) {
    const bool device = fileOrDevice.find('\\') == std::string::npos;
    const std::string path = (device ? "\\\\.\\" : "\\\\?\\") + fileOrDevice;
    HANDLE opened = CreateFileW(W(Widen(path)), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return 0xFFFFFFFF;
    const DWORD size = GetFileSize(opened, nullptr);
    CloseHandle(opened);
    return size;
}

class HostFolderNames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(LoadedModule(), nullptr) << ModulePath();
        ASSERT_NE(GetFileW(), nullptr);
        devices_ = MappedDevices();
        ASSERT_FALSE(devices_.empty())
            << "QUORLEND_HOST_DEVICE_DIR names no folder of mapped devices (CTest sets it)";
        // Each device really is a regular file, and it is empty.
        for (const MappedDevice& device : devices_) {
            ASSERT_EQ(DeviceBytes(device.name), 0u) << device.name << " is not mapped to a file";
            ASSERT_EQ(DeviceBytes(device.file), 0u) << device.file;
        }
        std::vector<testing::BinMember> members;
        for (size_t k = 0; k < WindowsNameCases().size(); ++k) {
            const std::string text = "member " + std::to_string(k) + " of the Windows names";
            members.push_back({WindowsNameCases()[k].member,
                               testing::LzwEncode(Bytes(text.begin(), text.end()))});
        }
        archive_ = dir_.Write("windows.bin", testing::WriteBinArchive(members));
        records_ = testing::ListRecords(testing::TheHost(), archive_);
        ASSERT_EQ(records_.size(), WindowsNameCases().size());
    }

public:
    // Member k into the folder by the ANSI or the wide call.
    int ExtractAnsi(const std::string& folder, size_t k) const {
        return ModuleExports().GetFile(
            archive_.c_str(), LONG_PTR(records_[k].position),
            reinterpret_cast<HGLOBAL*>(const_cast<char*>(folder.c_str())), 0, nullptr, 0);
    }
    int ExtractWide(const std::string& folder, size_t k) const {
        const WideString wide = Widen(folder);
        return GetFileW()(W(Widen(archive_)), LONG_PTR(records_[k].position),
                          const_cast<wchar_t*>(W(wide)), 0, nullptr, 0);
    }

protected:
    // Nothing of these names outside the folders the cases wrote into: not
    // in the roots of drive C and of the current drive, the current folder,
    // the temporary folder, or beside the archive; every device file empty.
    void ExpectNothingOutside(const std::set<std::string>& insideTheArchivesFolder) const {
        const std::string temporary = dir_.path().substr(0, dir_.path().find_last_of('\\'));
        const std::vector<std::string> elsewhere = {"C:\\", CurrentFolder().substr(0, 3),
                                                    CurrentFolder(), temporary};
        std::set<std::string> names;
        for (const WindowsNameCase& c : WindowsNameCases()) {
            names.insert(c.member);
            names.insert(c.file);
        }
        for (const std::string& folder : elsewhere)
            for (const std::string& name : names)
                EXPECT_FALSE(HasEntry(folder, name)) << "'" << name << "' in " << folder;
        EXPECT_EQ(FilesIn(dir_.path()), insideTheArchivesFolder);
        for (const MappedDevice& device : devices_) {
            EXPECT_EQ(DeviceBytes(device.file), 0u) << device.file << " was written to";
            EXPECT_EQ(DeviceBytes(device.name), 0u) << device.name << " was written to";
        }
    }

    testing::TempDir dir_;
    std::vector<MappedDevice> devices_;
    std::string archive_;
    std::vector<testing::HostRecord> records_;
};

TEST_F(HostFolderNames, DeviceNamesAndTrailingDotsOrSpacesBecomePlainFilesOfTheirOwn) {
    const struct {
        const char* label;
        int (HostFolderNames::*extract)(const std::string&, size_t) const;
    } calls[] = {{"GetFile", &HostFolderNames::ExtractAnsi},
                 {"GetFileW", &HostFolderNames::ExtractWide}};
    std::set<std::string> inside = {"windows.bin"};
    for (const auto& call : calls) {
        SCOPED_TRACE(call.label);
        const std::string out = dir_.path() + "\\" + call.label;
        ASSERT_TRUE(CreateDirectoryA(out.c_str(), nullptr));
        inside.insert(call.label);
        std::set<std::string> expected;
        for (size_t k = 0; k < records_.size(); ++k) {
            const WindowsNameCase& c = WindowsNameCases()[k];
            SCOPED_TRACE("'" + c.member + "'");
            EXPECT_EQ((this->*call.extract)(out, k), ResultOk);
            expected.insert(c.file);
            // Opened again by its ordinary path, as any Windows program would.
            EXPECT_EQ(testing::ReadWholeFile(out + "\\" + c.file),
                      testing::TheHost().Extract(archive_, records_[k].position).bytes);
        }
        EXPECT_EQ(FilesIn(out), expected) << "one file per member, no temporary left";
    }
    ExpectNothingOutside(inside);
}

TEST_F(HostFolderNames, AnEmptyBlankOrMissingFolderTakesNothing) {
    const std::string missing = dir_.path() + "\\missing";
    for (const std::string& folder :
         {std::string(), std::string(" "), std::string("   "), missing}) {
        SCOPED_TRACE("folder '" + folder + "'");
        for (size_t k = 0; k < records_.size(); ++k) {
            SCOPED_TRACE("'" + WindowsNameCases()[k].member + "'");
            EXPECT_EQ(ExtractAnsi(folder, k), ResultWriteError);
            EXPECT_EQ(ExtractWide(folder, k), ResultWriteError);
        }
    }
    ExpectNothingOutside({"windows.bin"});
}

// The file is opened by a literal full path made from the folder: the folder
// itself is still read as the ordinary calls read it (forward slashes, ".."
// parts, a trailing separator, a path relative to the current folder).
TEST_F(HostFolderNames, FolderSpellingsResolveAsTheSystemResolvesThem) {
    size_t lpt1 = 0;
    while (lpt1 < records_.size() && WindowsNameCases()[lpt1].member != "LPT1")
        ++lpt1;
    ASSERT_LT(lpt1, records_.size());
    const Bytes bytes = testing::TheHost().Extract(archive_, records_[lpt1].position).bytes;
    for (const char* name : {"slashes", "dots", "trailing", "relative"})
        ASSERT_TRUE(CreateDirectoryA((dir_.path() + "\\" + name).c_str(), nullptr));
    std::string slashes = dir_.path() + "\\slashes";
    for (char& c : slashes)
        c = c == '\\' ? '/' : c;
    const std::string before = CurrentFolder();
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.path().c_str()));
    const struct {
        std::string folder, written;
    } cases[] = {
        {slashes, "slashes"},
        {dir_.path() + "\\trailing\\..\\dots", "dots"},
        {dir_.path() + "\\trailing\\", "trailing"},
        {"relative", "relative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(ExtractAnsi(c.folder, lpt1), ResultOk);
        EXPECT_EQ(ExtractWide(c.folder, lpt1), ResultOk);
        EXPECT_EQ(FilesIn(dir_.path() + "\\" + c.written), std::set<std::string>{"LPT1_"});
        EXPECT_EQ(testing::ReadWholeFile(dir_.path() + "\\" + c.written + "\\LPT1_"), bytes);
    }
    ASSERT_TRUE(SetCurrentDirectoryA(before.c_str()));
    ExpectNothingOutside({"windows.bin", "slashes", "dots", "trailing", "relative"});
}

} // namespace
} // namespace quorlend::host
