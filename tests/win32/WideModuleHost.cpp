// The wide-character backend of the host calls: the module's W entry points,
// as a host that uses them calls them. Paths go in as UTF-16 (converted from
// the ANSI code page), names are compared as UTF-16 (converted from code
// page 932, the archives' own), and the 828- or 848-byte records are decoded
// with their names converted back to code page 932, so that the tables'
// expectations hold unchanged for both sets of entry points.
#include "tests/support/Host.h"
#include "tests/win32/HostModule.h"
#include "tests/win32/ModuleCalls.h"

#include <cstring>

namespace quorlend::testing {
namespace {

using host::Receive;
using host::UntouchedHandle;

using GetPluginInfoWFn = int(WINAPI*)(int, wchar_t*, int);
using IsSupportedWFn = int(WINAPI*)(const wchar_t*, ULONG_PTR);
using GetArchiveInfoWFn = int(WINAPI*)(const wchar_t*, LONG_PTR, UINT, HGLOBAL*);
using GetFileInfoWFn = int(WINAPI*)(const wchar_t*, LONG_PTR, const wchar_t*, UINT, void*);
using GetFileWFn = int(WINAPI*)(const wchar_t*, LONG_PTR, void*, UINT, host::ProgressFn, LONG_PTR);

#if defined(_WIN64)
constexpr uint32_t WideRecordSize = 848, NumberWidth = 8;
#else
constexpr uint32_t WideRecordSize = 828, NumberWidth = 4;
#endif

template <typename Fn> Fn Find(const char* name) {
    FARPROC address = GetProcAddress(host::LoadedModule(), name);
    EXPECT_NE(address, nullptr) << "no export named " << name;
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
}

std::wstring Widen(const std::string& text, UINT codePage) {
    int units = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(units > 0 ? size_t(units) : 1, L'\0');
    MultiByteToWideChar(codePage, 0, text.c_str(), -1, wide.data(), units);
    wide.resize(wide.size() - 1);
    return wide;
}

uint32_t Le32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// A 200-unit UTF-16 field as the 200-byte code-page-932 field of an ANSI
// record: the name converted back, zeros after it.
std::vector<uint8_t> NarrowField(const uint8_t* field) {
    std::wstring text;
    for (uint32_t i = 0; i < 200 && (field[2 * i] | field[2 * i + 1]) != 0; ++i)
        text.push_back(wchar_t(field[2 * i] | field[2 * i + 1] << 8));
    std::vector<uint8_t> bytes(200, 0);
    if (!text.empty())
        WideCharToMultiByte(932, 0, text.c_str(), int(text.size()),
                            reinterpret_cast<char*>(bytes.data()), 199, nullptr, nullptr);
    // A unit behind the terminator must be zero as well.
    for (uint32_t i = uint32_t(text.size()); i < 200; ++i)
        if ((field[2 * i] | field[2 * i + 1]) != 0)
            bytes[199] = 0xEE; // breaks the zero-filled check
    return bytes;
}

HostRecord DecodeWideRecord(const uint8_t* bytes) {
    HostRecord record;
    record.method.assign(reinterpret_cast<const char*>(bytes), 8);
    const uint8_t* at = bytes + 8;
    record.position = Le32(at);
    record.compsize = Le32(at + NumberWidth);
    record.filesize = Le32(at + 2 * NumberWidth);
    record.timestamp = Le32(at + 3 * NumberWidth);
#if defined(_WIN64)
    record.upperHalvesZero = Le32(at + 4) == 0 && Le32(at + 12) == 0 && Le32(at + 20) == 0 &&
                             Le32(at + 28) == 0 && Le32(at + 32 + 804) == 0;
#endif
    at += 4 * NumberWidth;
    record.path = NarrowField(at);
    record.filename = NarrowField(at + 400);
    record.crc = Le32(at + 800);
    return record;
}

class WideModuleHost final : public Host {
public:
    const char* Name() const override { return "module, wide entry points"; }

    int PluginInfo(int infoNumber, char* buffer, int bufferLength) override {
        static const auto call = Find<GetPluginInfoWFn>("GetPluginInfoW");
        if (!call)
            return ResultNotImplemented;
        // The strings are ASCII: a buffer of n units for a buffer of n bytes.
        std::wstring wide(bufferLength > 0 ? size_t(bufferLength) : 1, L'\x5A5A');
        int length = call(infoNumber, buffer ? wide.data() : nullptr, bufferLength);
        for (int i = 0; buffer && i < bufferLength; ++i)
            if (wide[size_t(i)] != L'\x5A5A')
                buffer[i] = char(wide[size_t(i)]);
        return length;
    }

    int IsSupported(const std::string& path, uint32_t fileHead) override {
        static const auto call = Find<IsSupportedWFn>("IsSupportedW");
        return call ? call(Widen(path, CP_ACP).c_str(), ULONG_PTR(fileHead)) : 0;
    }

    HostListing List(const std::string& path, int32_t offset, uint32_t flags) override {
        static const auto call = Find<GetArchiveInfoWFn>("GetArchiveInfoW");
        if (!call)
            return {};
        const std::wstring widePath = Widen(path, CP_ACP);
        return host::ListThrough(
            [&](HGLOBAL* list) {
                return call(widePath.c_str(), LONG_PTR(offset), UINT(flags), list);
            },
            WideRecordSize, DecodeWideRecord);
    }

    HostLookup Lookup(const std::string& path, const std::string& memberName,
                      uint32_t flags) override {
        static const auto call = Find<GetFileInfoWFn>("GetFileInfoW");
        if (!call)
            return {};
        const std::wstring widePath = Widen(path, CP_ACP), wideName = Widen(memberName, 932);
        return host::LookUpThrough(
            [&](uint8_t* info) {
                return call(widePath.c_str(), 0, wideName.c_str(), UINT(flags), info);
            },
            WideRecordSize, DecodeWideRecord);
    }

    HostMember Extract(const std::string& path, uint32_t position, uint32_t flags) override {
        static const auto call = Find<GetFileWFn>("GetFileW");
        if (!call)
            return {};
        const std::wstring widePath = Widen(path, CP_ACP);
        return host::ExtractThrough([&](HGLOBAL* handle) {
            return call(widePath.c_str(), LONG_PTR(position), handle, UINT(flags), nullptr, 0);
        });
    }
};

} // namespace

Host& TheHost() {
    static WideModuleHost host;
    return host;
}

} // namespace quorlend::testing
