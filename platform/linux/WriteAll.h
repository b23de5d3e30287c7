#pragma once
// Writing a whole buffer to a POSIX descriptor, for the Linux settings file,
// the Linux extraction to a folder and the tool's output folder alike.
#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace quorlend::platform {

// Writes bytes[0..size), again after an interrupted or short write. False when
// a write fails (errno says why) or writes nothing (errno is then 0).
inline bool WriteWholeBuffer(int fd, const void* bytes, uint32_t size) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    for (uint32_t done = 0; done < size;) {
        const ssize_t wrote = ::write(fd, at + done, size_t(size - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote == 0)
            errno = 0;
        if (wrote <= 0)
            return false;
        done += uint32_t(wrote);
    }
    return true;
}

} // namespace quorlend::platform
