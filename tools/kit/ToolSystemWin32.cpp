#include "tools/kit/ToolSystem.h"

#include <cstdarg>
#include <thread>
#include <vector>
#include <windows.h>

namespace quorlend::tool {
namespace {

// The console behind the stream, or null when it goes to a file or a pipe.
HANDLE ConsoleOf(FILE* stream) {
    const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

// UTF-8 (and WTF-8, the tool's paths) as UTF-16; bytes that are no
// character show as U+FFFD.
std::wstring Utf16Of(const char* text, size_t length) {
    std::wstring wide;
    while (length > 0) {
        const int piece = length > 0x10000000 ? 0x10000000 : int(length);
        const int units = MultiByteToWideChar(CP_UTF8, 0, text, piece, nullptr, 0);
        if (units <= 0)
            break;
        const size_t at = wide.size();
        wide.resize(at + size_t(units));
        MultiByteToWideChar(CP_UTF8, 0, text, piece, &wide[at], units);
        text += piece;
        length -= size_t(piece);
    }
    return wide;
}

} // namespace

void WriteText(FILE* stream, const std::string& text) {
    const HANDLE console = ConsoleOf(stream);
    if (!console) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream); // what went through the C library before comes first
    const std::wstring wide = Utf16Of(text.data(), text.size());
    for (size_t at = 0; at < wide.size();) {
        const DWORD piece = wide.size() - at > 16384 ? 16384 : DWORD(wide.size() - at);
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + at, piece, &written, nullptr) || written == 0)
            return;
        at += written;
    }
}

void PrintText(FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length > 0) {
        std::vector<char> text(size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        WriteText(stream, std::string(text.data(), size_t(length)));
    }
    va_end(again);
}

bool IsTerminal(FILE* stream) {
    return ConsoleOf(stream) != nullptr;
}

// A console takes no escape sequences unless asked to: the line is blanked
// and the cursor brought back.
std::string LineEraser(size_t length) {
    return "\r" + std::string(length, ' ') + "\r";
}

std::string LastErrorText() {
    const DWORD error = GetLastError();
    // The reasons users meet most, in the words the tool uses on Linux, so
    // that its messages read the same on both.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "No such file or directory";
    case ERROR_ACCESS_DENIED:
        return "Permission denied";
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return "File exists";
    case ERROR_DIRECTORY:
        return "Not a directory";
    default:
        break;
    }
    wchar_t* text = nullptr;
    const DWORD units = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (units > 0 && text) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, text, int(units), nullptr, 0, nullptr, nullptr);
        if (bytes > 0) {
            message.resize(size_t(bytes));
            WideCharToMultiByte(CP_UTF8, 0, text, int(units), &message[0], bytes, nullptr, nullptr);
        }
    }
    if (text)
        LocalFree(text);
    // The system's messages end in a full stop and a line break.
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(error) : message;
}

std::string NameAsFilesCompareIt(const std::string& utf8Name) {
    std::wstring wide = Utf16Of(utf8Name.data(), utf8Name.size());
    if (!wide.empty())
        CharUpperBuffW(&wide[0], DWORD(wide.size()));
    std::string folded;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                          nullptr, nullptr);
    if (bytes <= 0)
        return utf8Name;
    folded.resize(size_t(bytes));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &folded[0], bytes, nullptr,
                        nullptr);
    return folded;
}

uint32_t CoresAvailable() {
    DWORD_PTR process = 0, system = 0;
    uint32_t cores = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process != 0; process &= process - 1)
            ++cores;
    if (cores == 0)
        cores = std::thread::hardware_concurrency();
    return cores ? cores : 1;
}

} // namespace quorlend::tool
