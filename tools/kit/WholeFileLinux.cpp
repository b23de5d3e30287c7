#include "tools/kit/WholeFile.h"

#include "platform/linux/ReplaceFile.h"
#include "tools/kit/FileNaming.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlend::tool {
namespace {

// A file descriptor, closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        why = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // Room for the size the file has now, then read in large pieces to its
    // end (one that grows meanwhile is read to its new end).
    constexpr uint64_t Largest = 0xFFFFFFFFu;
    constexpr size_t Piece = size_t(1) << 20;
    struct stat status;
    bytes.clear();
    if (::fstat(file.get(), &status) == 0 && status.st_size > 0 &&
        uint64_t(status.st_size) <= Largest)
        bytes.reserve(size_t(status.st_size) + 1); // + 1: the read that sees the end
    while (bytes.size() <= Largest) {
        const size_t held = bytes.size();
        if (bytes.capacity() == held)
            bytes.reserve(held + Piece);
        bytes.resize(bytes.capacity());
        const ssize_t got = ::read(file.get(), bytes.data() + held, bytes.size() - held);
        bytes.resize(held + size_t(got > 0 ? got : 0));
        if (got == 0)
            break;
        if (got < 0 && errno != EINTR) {
            why = "cannot read " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    if (bytes.size() > Largest) {
        why = "larger than an archive can hold";
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const uint8_t* bytes, uint32_t size,
                    std::string& why) {
    const PathParts parts = SplitPath(path);
    const Descriptor folder(::open(parts.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || parts.name.empty() || parts.name == "." || parts.name == "..") {
        why = folder.get() < 0 ? std::strerror(errno) : "not a file name";
        return false;
    }
    if (!platform::ReplaceFileAt(folder.get(), parts.name.c_str(), bytes, size,
                                 platform::Replacement{0666, true})) {
        why = errno ? std::strerror(errno) : "nothing written";
        return false;
    }
    return true;
}

} // namespace quorlend::tool
