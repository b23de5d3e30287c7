/*
 * Answers through C library and Linux calls, with no state of its own.
 */
#include "tools/kit/ToolSystem.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace quorlend::tool {

void WriteText(FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

void PrintText(FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stream, format, arguments);
    va_end(arguments);
}

bool IsTerminal(FILE* stream) {
    return ::isatty(::fileno(stream)) != 0;
}

std::string LineEraser(size_t) {
    // Erases from column 0 to the line's end, so the length is not needed.
    return "\r\x1b[K";
}

std::string LastErrorText() {
    // Call this before anything else can change errno.
    return std::strerror(errno);
}

std::string NameAsFilesCompareIt(const std::string& utf8Name) {
    return utf8Name;
}

uint32_t CoresAvailable() {
    cpu_set_t set;
    // Pinned to 2 of 8 CPUs, this gives 2; on failure the hardware count serves, where 0 means
    // unknown.
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return uint32_t(CPU_COUNT(&set));
    const unsigned cores = std::thread::hardware_concurrency();
    return cores ? cores : 1;
}

} // namespace quorlend::tool
