// The wide-character entry points as a host that uses them sees them: the
// records of 828 (32-bit) or 848 (64-bit) bytes field by field, member names
// converted from code page 932 (U+FFFD for bytes that are no character) and
// found by GetFileInfoW, an archive in a folder whose name the ANSI code page
// cannot spell, A and W calls mixed on one archive, the plug-in information,
// and extraction to a folder through both.
#include "tests/support/ArchiveWriters.h"
#include "tests/support/Host.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/TempFiles.h"
#include "tests/win32/HostModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quorlend::host {
namespace {

using testing::Bytes;
using WideString = std::u16string;

using GetPluginInfoWFn = int(WINAPI*)(int, wchar_t*, int);
using IsSupportedWFn = int(WINAPI*)(const wchar_t*, ULONG_PTR);
using GetArchiveInfoWFn = int(WINAPI*)(const wchar_t*, LONG_PTR, UINT, HGLOBAL*);
using GetFileInfoWFn = int(WINAPI*)(const wchar_t*, LONG_PTR, const wchar_t*, UINT, void*);
using GetFileWFn = int(WINAPI*)(const wchar_t*, LONG_PTR, void*, UINT, ProgressFn, LONG_PTR);

struct WideExports {
    GetPluginInfoWFn GetPluginInfoW = nullptr;
    IsSupportedWFn IsSupportedW = nullptr;
    GetArchiveInfoWFn GetArchiveInfoW = nullptr;
    GetFileInfoWFn GetFileInfoW = nullptr;
    GetFileWFn GetFileW = nullptr;
};

// The ASSERT returns from Find only, so a missing export fails the running test and leaves the
// pointer null. The cast goes through void (*)() because compilers that warn about casts between
// unlike function types accept that type as a go-between.
template <typename Fn> void Find(const char* name, Fn& out) {
    FARPROC address = GetProcAddress(LoadedModule(), name);
    ASSERT_NE(address, nullptr) << "no export named " << name;
    out = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
}

// Looks the exports up on first use. The flag is set before the lookups, so they run once per
// process and a missing export is reported only by the test that got here first.
const WideExports& Wide() {
    static WideExports exports;
    static bool found = false;
    if (!found) {
        found = true;
        Find("GetPluginInfoW", exports.GetPluginInfoW);
        Find("IsSupportedW", exports.IsSupportedW);
        Find("GetArchiveInfoW", exports.GetArchiveInfoW);
        Find("GetFileInfoW", exports.GetFileInfoW);
        Find("GetFileW", exports.GetFileW);
    }
    return exports;
}

// On Windows wchar_t and char16_t are both 16 bits wide, so the units can be passed on as they
// are. The pointer lives no longer than the string: a temporary may be given here only when the
// result is used within the same expression, as in a call argument.
const wchar_t* W(const WideString& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// Reads a little-endian number byte by byte, so the field needs no alignment. The bytes 50 03 with
// width 2 give 0x50 + 0x300 = 848. The width may be at most 8.
uint64_t Le(const uint8_t* bytes, uint32_t width) {
    uint64_t value = 0;
    for (uint32_t i = 0; i < width; ++i)
        value |= uint64_t(bytes[i]) << (8 * i);
    return value;
}

// The wide record, field by field.
#if defined(_WIN64)
constexpr uint32_t WideRecordSize = 848, NumberWidth = 8;
#else
// The sum is 8 bytes of method, four numbers, two names of 200 units (400 bytes each) and a 4-byte
// crc: 8 + 16 + 800 + 4 = 828. With 8-byte numbers it comes to 844, and 4 bytes of padding bring
// the record to 848, a multiple of 8.
constexpr uint32_t WideRecordSize = 828, NumberWidth = 4;
#endif
struct WideRecord {
    std::string method;
    uint64_t position = 0, compsize = 0, filesize = 0, timestamp = 0;
    WideString path, filename; // up to the terminator
    bool tailsZero = true;     // every unit behind each terminator, and the padding
    uint32_t crc = 0;
};

// Both loops share i: the first copies units up to a zero, the second goes on from there and
// checks that the rest are zero. For "ab" it checks units 2 to 199. A name that fills all 200
// units is taken whole, with nothing left to check. The flag is only ever combined with its old
// value, so a bad tail in one field is not hidden by a clean one in the next.
WideString UnitsUpToZero(const uint8_t* field, bool& tailsZero) {
    WideString text;
    uint32_t i = 0;
    for (; i < 200 && Le(field + 2 * i, 2) != 0; ++i)
        text.push_back(char16_t(Le(field + 2 * i, 2)));
    for (; i < 200; ++i)
        tailsZero = tailsZero && Le(field + 2 * i, 2) == 0;
    return text;
}

// Reads by offset and not through a struct, so the test does not depend on how the compiler lays
// one out. The buffer must hold WideRecordSize bytes. The path starts at 24 in the 32-bit record
// and at 40 in the 64-bit one, the filename 400 bytes later and the crc 800 bytes later.
WideRecord ReadWideRecord(const uint8_t* bytes) {
    WideRecord record;
    // The method stays in single bytes even in the wide record. Its eight letters fill the field,
    // so there is no terminator to look for.
    record.method.assign(reinterpret_cast<const char*>(bytes), 8);
    const uint8_t* at = bytes + 8;
    record.position = Le(at, NumberWidth);
    record.compsize = Le(at + NumberWidth, NumberWidth);
    record.filesize = Le(at + 2 * NumberWidth, NumberWidth);
    record.timestamp = Le(at + 3 * NumberWidth, NumberWidth);
    at += 4 * NumberWidth;
    record.path = UnitsUpToZero(at, record.tailsZero);
    record.filename = UnitsUpToZero(at + 400, record.tailsZero);
    record.crc = uint32_t(Le(at + 800, 4));
#if defined(_WIN64)
    record.tailsZero = record.tailsZero && Le(at + 804, 4) == 0;
#endif
    return record;
}

struct WideListing {
    int result = ResultUnknownFormat;
    std::vector<WideRecord> records;
};

// A failed call must leave the handle as it was, and the caller then finds the result code and no
// records.
WideListing ListWide(const WideString& path) {
    WideListing listing;
    HGLOBAL list = UntouchedHandle;
    listing.result = Wide().GetArchiveInfoW(W(path), 0, 0, &list);
    if (listing.result != ResultOk) {
        EXPECT_EQ(list, UntouchedHandle);
        return listing;
    }
    ReceivedBlock block = Receive(list);
    EXPECT_EQ(block.lockCount, 0u);
    EXPECT_EQ(block.bytes.size() % WideRecordSize, 0u);
    // One extra record closes the list and is recognised by a zero first byte. Eight names in
    // 32-bit records therefore make a block of 9 * 828 = 7452 bytes, and 7452 / 828 - 1 gives 8.
    const size_t count = block.bytes.size() / WideRecordSize - 1;
    for (size_t i = 0; i < count; ++i)
        listing.records.push_back(ReadWideRecord(block.bytes.data() + i * WideRecordSize));
    EXPECT_EQ(block.bytes[count * WideRecordSize], 0) << "end marker";
    return listing;
}

// Flag 0x100 delivers into a memory handle. An untouched handle yields an empty block, so a caller
// that expects a failure needs no handling of its own. The position goes through LONG_PTR, which
// has 32 bits in a 32-bit build, so positions beyond that can be tried only in a 64-bit one.
ReceivedBlock ExtractWide(const WideString& path, uint64_t position, int expected = ResultOk) {
    HGLOBAL handle = UntouchedHandle;
    EXPECT_EQ(Wide().GetFileW(W(path), LONG_PTR(position), &handle, 0x100, nullptr, 0), expected);
    if (handle == UntouchedHandle)
        return {};
    return Receive(handle);
}

// Files by wide path, as a host in such a folder makes them.
void WriteWideFile(const WideString& path, const Bytes& bytes) {
    HANDLE file = CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), DWORD(bytes.size()), &wrote, nullptr));
    CloseHandle(file);
}

// A file that cannot be opened reads as empty. The comparisons in the tests still notice a missing
// file, because every expected content has at least one byte.
Bytes ReadWideFile(const WideString& path) {
    HANDLE file =
        CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    Bytes bytes(GetFileSize(file, nullptr));
    DWORD got = 0;
    ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr);
    CloseHandle(file);
    // Keeps only what was really read, so a failed or short read shows up as a difference and not
    // as trailing zeros.
    bytes.resize(got);
    return bytes;
}

// Subfolders are listed as well as files, and the count taken on folder_ relies on that. A folder
// that cannot be searched gives an empty list.
std::vector<WideString> FilesIn(const WideString& folder) {
    std::vector<WideString> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(W(folder + u"\\*"), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // The first entry has already arrived with FindFirstFileW, so the body has to run before the
    // next one is asked for.
    do {
        WideString name(reinterpret_cast<const char16_t*>(found.cFileName));
        if (name != u"." && name != u"..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Copies each char into one unit without any conversion, which is right for ASCII only. The
// temporary folder's path must therefore be plain ASCII.
WideString Widen(const std::string& ascii) {
    return WideString(ascii.begin(), ascii.end());
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Member names in code page 932 and what a wide host must see of them.
struct NameCase {
    std::string stored;
    WideString shown;
};
// The order and the spelling matter to the tests: entry 0 must stay plain.txt, and the katakana
// and mixed-case names are looked up literally. An unassigned pair turns into a single U+FFFD, so
// 85 40 disappears as a whole, but a lead byte without a valid trail byte is replaced alone: in 81
// 20 the space survives.
const std::vector<NameCase>& NameCases() {
    static const std::vector<NameCase> cases = {
        {"plain.txt", u"plain.txt"},
        {"\x83\x65\x83\x58\x83\x67.txt", u"\u30C6\u30B9\u30C8.txt"}, // katakana "tesuto"
        {"\x93\xFA\x96\x7B\x8C\xEA", u"\u65E5\u672C\u8A9E"},         // "nihongo"
        {"\xB1\xB2", u"\uFF71\uFF72"},                               // half-width katakana
        {"bad\x85\x40z", u"bad\uFFFDz"},    // a pair in a row the code page leaves empty
        {"lead\x81", u"lead\uFFFD"},        // a lead byte with no trail byte
        {"pair\x81\x20x", u"pair\uFFFD x"}, // a lead byte before a byte no trail
        {"MiXeD.Bmp", u"MiXeD.Bmp"},
    };
    return cases;
}

class HostWide : public ::testing::Test {
protected:
    // Writes the same bytes under two paths, one that the A calls can name and one that only the W
    // calls can, so a position listed from either file is valid in the other. Each member's text
    // carries its index, which makes a mix-up between members visible.
    void SetUp() override {
        ASSERT_NE(LoadedModule(), nullptr) << ModulePath();
        std::vector<testing::BinMember> members;
        for (size_t i = 0; i < NameCases().size(); ++i)
            members.push_back({NameCases()[i].stored,
                               testing::LzwEncode(Text("member " + std::to_string(i) + " bytes"))});
        archive_ = testing::WriteBinArchive(members);
        asciiPath_ = dir_.Write("names.bin", archive_);
        // A folder no ANSI code page spells: Japanese and an emoji.
        folder_ = Widen(dir_.path()) + u"\\\u6F22\u5B57\U0001F600";
        ASSERT_TRUE(CreateDirectoryW(W(folder_), nullptr));
        widePath_ = folder_ + u"\\\u30A2\u30FC\u30AB\u30A4\u30D6.bin";
        WriteWideFile(widePath_, archive_);
    }

    testing::TempDir dir_;
    Bytes archive_;
    std::string asciiPath_;
    WideString folder_, widePath_;
};

TEST_F(HostWide, RecordsCarryConvertedNamesAndTheAnsiRecordsNumbers) {
    EXPECT_EQ(Wide().IsSupportedW(W(widePath_), 0), 1);
    const WideListing wide = ListWide(widePath_);
    ASSERT_EQ(wide.result, ResultOk);
    const std::vector<testing::HostRecord> ansi =
        testing::ListRecords(testing::TheHost(), asciiPath_);
    // The two lists are indexed together with NameCases below, so a wrong count has to end the
    // test here.
    ASSERT_EQ(wide.records.size(), NameCases().size());
    ASSERT_EQ(ansi.size(), NameCases().size());
    for (size_t i = 0; i < ansi.size(); ++i) {
        SCOPED_TRACE(i);
        const WideRecord& record = wide.records[i];
        EXPECT_EQ(record.method, "Quorlend");
        EXPECT_EQ(record.position, ansi[i].position);
        EXPECT_EQ(record.compsize, ansi[i].compsize);
        EXPECT_EQ(record.filesize, ansi[i].filesize);
        EXPECT_EQ(record.timestamp, 0u);
        EXPECT_EQ(record.crc, 0u);
        EXPECT_TRUE(record.path.empty());
        EXPECT_TRUE(record.tailsZero);
        EXPECT_TRUE(record.filename == NameCases()[i].shown);
        // The A records keep the stored bytes.
        EXPECT_EQ(ansi[i].Name(), NameCases()[i].stored);
    }
}

// Names are compared after conversion, so even one containing U+FFFD is found by the text the
// listing shows. The half-width name is stored as U+FF71 U+FF72, and the lookup for U+FF51 U+FF52
// differs from it by exactly 0x20 in each unit. Folding that looked only at the low byte would
// take 51 for the letter Q, turn it into 71 and wrongly find a match.
TEST_F(HostWide, LookupFindsConvertedNamesFoldingOnlyAsciiLetters) {
    for (const NameCase& name : NameCases()) {
        SCOPED_TRACE(name.stored);
        std::vector<uint8_t> info(WideRecordSize, UntouchedByte);
        ASSERT_EQ(Wide().GetFileInfoW(W(widePath_), 0, W(name.shown), 0, info.data()), ResultOk);
        EXPECT_TRUE(ReadWideRecord(info.data()).filename == name.shown);
    }
    std::vector<uint8_t> info(WideRecordSize, UntouchedByte);
    EXPECT_EQ(Wide().GetFileInfoW(W(widePath_), 0, W(u"mixed.bmp"), 0, info.data()),
              ResultUnknownFormat);
    EXPECT_EQ(info, std::vector<uint8_t>(WideRecordSize, UntouchedByte));
    ASSERT_EQ(Wide().GetFileInfoW(W(widePath_), 0, W(u"mixed.bmp"), 0x80, info.data()), ResultOk);
    EXPECT_TRUE(ReadWideRecord(info.data()).filename == u"MiXeD.Bmp");
    // Only ASCII letters fold: full-width and katakana do not.
    EXPECT_EQ(Wide().GetFileInfoW(W(widePath_), 0, W(u"\uFF51\uFF52"), 0x80, info.data()),
              ResultUnknownFormat);
    // The katakana must match exactly while the ASCII extension folds, both within one name.
    EXPECT_EQ(Wide().GetFileInfoW(W(widePath_), 0, W(u"\u30C6\u30B9\u30C8.TXT"), 0x80, info.data()),
              ResultOk);
}

// The A and W calls are interleaved on one file to show that neither disturbs the other's results.
// The 64-bit check at the end adds 2^32 to a valid position: if the upper half were dropped on the
// way, the sum would name the first member and the call would succeed.
TEST_F(HostWide, AnsiAndWideCallsOnOneArchiveAgree) {
    const std::vector<testing::HostRecord> ansi =
        testing::ListRecords(testing::TheHost(), asciiPath_);
    ASSERT_FALSE(ansi.empty());
    const WideString asciiWide = Widen(asciiPath_);
    for (const testing::HostRecord& record : ansi) {
        SCOPED_TRACE(record.position);
        // Listed by A, extracted by W, and the other way round, on one path.
        const ReceivedBlock byWide = ExtractWide(asciiWide, record.position);
        const testing::HostMember byAnsi = testing::TheHost().Extract(asciiPath_, record.position);
        EXPECT_EQ(byWide.bytes, byAnsi.bytes);
        EXPECT_EQ(byWide.size, record.filesize);
        // The same archive through the folder only W can name.
        EXPECT_EQ(ExtractWide(widePath_, record.position).bytes, byAnsi.bytes);
    }
    const WideListing wide = ListWide(asciiWide);
    ASSERT_EQ(wide.records.size(), ansi.size());
    // Listed once more through A, now that W calls have used the same path.
    EXPECT_EQ(testing::ListRecords(testing::TheHost(), asciiPath_).size(), ansi.size());
    // A position wider than 32 bits names no member.
#if defined(_WIN64)
    ExtractWide(widePath_, (uint64_t(1) << 32) + ansi[0].position, ResultUnknownFormat);
#endif
}

TEST_F(HostWide, PluginInformationIsTheAnsiTextWithTheBufferRuleInUnits) {
    // Runs past the numbers that have a text as well: for those both calls must return 0, and the
    // remaining checks are skipped.
    for (int number = 0; number < 11; ++number) {
        SCOPED_TRACE(number);
        char ansi[256];
        // The A call counts its buffer in bytes and the W call in units, so both are offered room
        // for 256 characters.
        const int ansiLength = ModuleExports().GetPluginInfo(number, ansi, sizeof ansi);
        wchar_t wide[256];
        const int wideLength = Wide().GetPluginInfoW(number, wide, 256);
        ASSERT_EQ(wideLength, ansiLength);
        for (int i = 0; i < ansiLength; ++i)
            EXPECT_EQ(uint16_t(wide[i]), uint8_t(ansi[i]));
        if (ansiLength == 0)
            continue;
        EXPECT_EQ(wide[wideLength], 0);
        // Three units hold two characters and the terminator.
        wchar_t small[4] = {1, 1, 1, 1};
        // The return value is the number of characters written without the terminator, cut to fit:
        // a text of one character gives 1, and anything longer gives 2.
        EXPECT_EQ(Wide().GetPluginInfoW(number, small, 3), ansiLength < 2 ? ansiLength : 2);
        EXPECT_EQ(small[ansiLength < 2 ? ansiLength : 2], 0);
        EXPECT_EQ(small[3], 1) << "written past the buffer";
        EXPECT_EQ(Wide().GetPluginInfoW(number, small, 0), 0);
    }
}

TEST_F(HostWide, MembersGoIntoAFolderUnderTheirListedNames) {
    const WideString out = folder_ + u"\\out";
    ASSERT_TRUE(CreateDirectoryW(W(out), nullptr));
    const std::vector<testing::HostRecord> ansi =
        testing::ListRecords(testing::TheHost(), asciiPath_);
    for (size_t i = 0; i < ansi.size(); ++i) {
        SCOPED_TRACE(i);
        const testing::HostMember memory = testing::TheHost().Extract(asciiPath_, ansi[i].position);
        // With flags 0 the third argument is the name of a folder and not the address of a handle.
        // The parameter is not const, hence the cast.
        ASSERT_EQ(Wide().GetFileW(W(widePath_), LONG_PTR(ansi[i].position),
                                  const_cast<wchar_t*>(W(out)), 0, nullptr, 0),
                  ResultOk);
        // The file name is the converted one, so replacement characters and spaces from the
        // listing appear on disk too.
        EXPECT_EQ(ReadWideFile(out + u"\\" + NameCases()[i].shown), memory.bytes);
    }
    EXPECT_EQ(FilesIn(out).size(), ansi.size()) << "no temporary file is left";

    // The ANSI call writes under the name its listing gives, into an ANSI folder.
    const std::string ansiOut = dir_.path() + "\\ansi-out";
    ASSERT_TRUE(CreateDirectoryA(ansiOut.c_str(), nullptr));
    // The A prototype declares this parameter as a pointer to a handle, so the folder name has to
    // be cast to that type. Flags 0 tell the module to read it as text.
    ASSERT_EQ(ModuleExports().GetFile(
                  asciiPath_.c_str(), LONG_PTR(ansi[0].position),
                  reinterpret_cast<HGLOBAL*>(const_cast<char*>(ansiOut.c_str())), 0, nullptr, 0),
              ResultOk);
    EXPECT_EQ(testing::ReadWholeFile(ansiOut + "\\plain.txt"),
              testing::TheHost().Extract(asciiPath_, ansi[0].position).bytes);

    // A folder that does not exist: the write error, and nothing made.
    const WideString missing = folder_ + u"\\missing";
    EXPECT_EQ(Wide().GetFileW(W(widePath_), LONG_PTR(ansi[0].position),
                              const_cast<wchar_t*>(W(missing)), 0, nullptr, 0),
              9);
    // The missing folder must not be created on the way to the error.
    EXPECT_EQ(GetFileAttributesW(W(missing)), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(FilesIn(folder_).size(), 2u) << "the archive and out";
}

// Separators and the colon are each replaced by an underscore, so "C:\x" becomes C__x. The name
// ".." has nothing to replace and still cannot be a file name, so that member is named after its
// position.
TEST_F(HostWide, NamesThatCouldLeaveTheFolderAreMadeSafe) {
    const std::vector<testing::BinMember> members = {
        {"..\\up.txt", testing::LzwEncode(Text("one"))},
        {"C:\\x", testing::LzwEncode(Text("two"))},
        {"..", testing::LzwEncode(Text("three"))},
    };
    const std::string path = dir_.Write("unsafe.bin", testing::WriteBinArchive(members));
    const std::vector<testing::HostRecord> records = testing::ListRecords(testing::TheHost(), path);
    // Fatal, since the third record's position is needed for the fallback name.
    ASSERT_EQ(records.size(), 3u);
    const WideString out = folder_ + u"\\safe";
    ASSERT_TRUE(CreateDirectoryW(W(out), nullptr));
    for (const testing::HostRecord& record : records)
        ASSERT_EQ(Wide().GetFileW(W(Widen(path)), LONG_PTR(record.position),
                                  const_cast<wchar_t*>(W(out)), 0, nullptr, 0),
                  ResultOk);
    EXPECT_EQ(ReadWideFile(out + u"\\.._up.txt"), Text("one"));
    EXPECT_EQ(ReadWideFile(out + u"\\C__x"), Text("two"));
    char fallback[32];
    // The position is written as eight upper-case hex digits with leading zeros, so a member at
    // 0x2A would become member-0000002A.
    std::snprintf(fallback, sizeof fallback, "member-%08X", unsigned(records[2].position));
    EXPECT_EQ(ReadWideFile(out + u"\\" + Widen(fallback)), Text("three"));
    EXPECT_EQ(FilesIn(out).size(), 3u);
    // Had the stored ".." been followed, the file would have landed here, in the parent of the
    // output folder.
    EXPECT_EQ(GetFileAttributesW(W(folder_ + u"\\up.txt")), INVALID_FILE_ATTRIBUTES);
}

} // namespace
} // namespace quorlend::host
