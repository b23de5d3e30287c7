// The settings store for Linux: one text file, $XDG_CONFIG_HOME/quorlend/
// settings.conf (with ~/.config when XDG_CONFIG_HOME is unset, empty or not
// an absolute path), holding lines "Name=decimal number". It is replaced as a
// whole: a new file is written next to it, flushed, and renamed over it, so
// that a crash never leaves a half-written file behind.
#include "platform/SettingsStore.h"

#include "platform/linux/ReplaceFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlend::platform {
namespace {

constexpr uint32_t PathCapacity = 4096;
// A file larger than this was not written by the module and is not read.
constexpr uint32_t FileCapacity = 4096;
constexpr char FolderName[] = "/quorlend";
constexpr char FileName[] = "/settings.conf";
constexpr char FileHeader[] = "# Quorlend settings, written by the plug-in at every unload.\n";

struct SettingsPath {
    char text[PathCapacity];
    uint32_t baseLength = 0;   // the configuration folder ($XDG_CONFIG_HOME)
    uint32_t folderLength = 0; // .../quorlend
    uint32_t length = 0;       // .../quorlend/settings.conf
};

bool Append(SettingsPath& path, const char* part, uint32_t partLength) {
    if (partLength >= PathCapacity - path.length)
        return false;
    std::memcpy(path.text + path.length, part, partLength);
    path.length += partLength;
    path.text[path.length] = '\0';
    return true;
}

bool IsAbsolute(const char* value) {
    return value && value[0] == '/';
}

// False when neither variable gives a usable folder or the path is too long.
bool FindSettingsPath(SettingsPath& path) {
    path.length = 0;
    path.text[0] = '\0';
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (IsAbsolute(xdg)) {
        if (!Append(path, xdg, uint32_t(std::strlen(xdg))))
            return false;
    } else {
        const char* home = std::getenv("HOME");
        if (!IsAbsolute(home) || !Append(path, home, uint32_t(std::strlen(home))) ||
            !Append(path, "/.config", 8))
            return false;
    }
    path.baseLength = path.length;
    if (!Append(path, FolderName, sizeof FolderName - 1))
        return false;
    path.folderLength = path.length;
    return Append(path, FileName, sizeof FileName - 1);
}

// Creates every missing folder of text[0..length), like mkdir -p, private
// to the user as the XDG rules ask.
bool MakeFolders(char* text, uint32_t length) {
    for (uint32_t i = 1; i <= length; ++i) {
        if (i < length && text[i] != '/')
            continue;
        char saved = text[i];
        text[i] = '\0';
        bool made = ::mkdir(text, 0700) == 0 || errno == EEXIST;
        text[i] = saved;
        if (!made)
            return false;
    }
    struct stat info;
    char saved = text[length];
    text[length] = '\0';
    bool isFolder = ::stat(text, &info) == 0 && S_ISDIR(info.st_mode);
    text[length] = saved;
    return isFolder;
}

bool IsBlank(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r';
}

uint8_t LowerAscii(uint8_t c) {
    return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : c;
}

bool SameName(const uint8_t* text, uint32_t length, const char* name) {
    uint32_t i = 0;
    for (; i < length; ++i) {
        if (name[i] == '\0' || LowerAscii(text[i]) != LowerAscii(uint8_t(name[i])))
            return false;
    }
    return name[i] == '\0';
}

// A value is one or more decimal digits and nothing else; one that needs
// more than 32 bits is more than four bytes long.
StoredValue ParseValue(const uint8_t* text, uint32_t length) {
    StoredValue value;
    if (length == 0)
        return value;
    uint64_t number = 0;
    bool tooLong = false;
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return value;
        number = number * 10 + uint64_t(text[i] - '0');
        if (number > 0xFFFFFFFFu) {
            tooLong = true;
            number = 0xFFFFFFFFu; // keeps the product small while the digits are checked
        }
    }
    if (tooLong) {
        value.state = StoredState::TooLong;
        return value;
    }
    value.state = StoredState::Present;
    value.length = 4;
    for (uint32_t i = 0; i < 4; ++i)
        value.bytes[i] = uint8_t(number >> (8 * i));
    return value;
}

// One line of the file, without its end: "Name=Value" with optional blanks
// around both. Comment lines (# or ;) and lines without '=' name nothing.
void ParseLine(const uint8_t* line, uint32_t length, const char* const* names, uint32_t count,
               StoredValue* values) {
    uint32_t start = 0;
    while (start < length && IsBlank(line[start]))
        ++start;
    if (start == length || line[start] == '#' || line[start] == ';')
        return;
    uint32_t equals = start;
    while (equals < length && line[equals] != '=')
        ++equals;
    if (equals == length)
        return;
    uint32_t nameEnd = equals;
    while (nameEnd > start && IsBlank(line[nameEnd - 1]))
        --nameEnd;
    uint32_t valueStart = equals + 1;
    while (valueStart < length && IsBlank(line[valueStart]))
        ++valueStart;
    uint32_t valueEnd = length;
    while (valueEnd > valueStart && IsBlank(line[valueEnd - 1]))
        --valueEnd;
    for (uint32_t i = 0; i < count; ++i) {
        // The last line that names a value decides it.
        if (SameName(line + start, nameEnd - start, names[i]))
            values[i] = ParseValue(line + valueStart, valueEnd - valueStart);
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int get() const { return fd_; }
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

} // namespace

bool ReadStoredValues(const char* const* names, uint32_t count, StoredValue* values) {
    for (uint32_t i = 0; i < count; ++i)
        values[i] = StoredValue{};
    SettingsPath path;
    if (!FindSettingsPath(path))
        return false;
    Descriptor file(::open(path.text, O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;

    uint8_t text[FileCapacity + 1];
    uint32_t length = 0;
    while (length < sizeof text) {
        ssize_t got = ::read(file.get(), text + length, sizeof text - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return true; // unreadable: every value stays missing
        if (got == 0)
            break;
        length += uint32_t(got);
    }
    if (length > FileCapacity)
        return true; // not a file of ours: every value stays missing

    uint32_t lineStart = 0;
    while (lineStart < length) {
        uint32_t lineEnd = lineStart;
        while (lineEnd < length && text[lineEnd] != '\n')
            ++lineEnd;
        ParseLine(text + lineStart, lineEnd - lineStart, names, count, values);
        lineStart = lineEnd + 1;
    }
    return true;
}

bool WriteStoredValues(const char* const* names, const uint32_t* values, uint32_t count) {
    char text[FileCapacity];
    uint32_t length = sizeof FileHeader - 1;
    std::memcpy(text, FileHeader, length);
    for (uint32_t i = 0; i < count; ++i) {
        int n = std::snprintf(text + length, sizeof text - length, "%s=%u\n", names[i],
                              unsigned(values[i]));
        if (n < 0 || uint32_t(n) >= sizeof text - length)
            return false;
        length += uint32_t(n);
    }

    SettingsPath path;
    if (!FindSettingsPath(path) || !MakeFolders(path.text, path.folderLength))
        return false;
    path.text[path.folderLength] = '\0';
    Descriptor folder(::open(path.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Private to the user, as the folder is.
    return folder.get() >= 0 &&
           ReplaceFileAt(folder.get(), FileName + 1, text, length, Replacement{0600, true});
}

uint32_t DescribeSettingsStore(char* buffer, uint32_t size) {
    SettingsPath path;
    if (!FindSettingsPath(path))
        return 0;
    if (size > 0) {
        uint32_t n = path.length < size - 1 ? path.length : size - 1;
        std::memcpy(buffer, path.text, n);
        buffer[n] = '\0';
    }
    return path.length;
}

} // namespace quorlend::platform
