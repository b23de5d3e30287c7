#pragma once
// What the tool asks of the system it runs on beside its files: how its
// text reaches the user, what a system error says, and how many cores it
// may use. One implementation a platform (ToolSystemLinux.cpp,
// ToolSystemWin32.cpp).
#include <cstdint>
#include <cstdio>
#include <string>

#if defined(__MINGW32__)
#define QUORLEND_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define QUORLEND_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#endif

namespace quorlend::tool {

// Writes UTF-8 text to stdout or stderr: on a Windows console as Unicode
// characters, everywhere else as the bytes themselves.
void WriteText(FILE* stream, const std::string& text);
// The same for printf-style text.
void PrintText(FILE* stream, const char* format, ...) QUORLEND_PRINTF_FORMAT(2, 3);

// True when the stream is a terminal (a console on Windows): where a
// progress line is drawn.
bool IsTerminal(FILE* stream);
// What takes back a progress line of `length` bytes drawn on a terminal.
std::string LineEraser(size_t length);

// The last failed system call's reason (errno, or GetLastError on Windows).
std::string LastErrorText();

// The characters that separate the names in a path.
#if defined(_WIN32)
constexpr char PathSeparators[] = "/\\";
#else
constexpr char PathSeparators[] = "/";
#endif
inline bool IsPathSeparator(char c) {
    return c == '/' || (PathSeparators[1] != 0 && c == PathSeparators[1]);
}

// The name in the form in which the file system tells names apart: itself
// on Linux; on Windows with its letters in capitals, as the system folds
// them when it compares names.
std::string NameAsFilesCompareIt(const std::string& utf8Name);

// The cores this process may run on; at least 1.
uint32_t CoresAvailable();

} // namespace quorlend::tool
