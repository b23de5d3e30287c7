#pragma once
// A folder extraction writes into, held open (by its descriptor on Linux,
// its handle on Windows) so that every file and subfolder is made inside
// it: a symbolic link planted under a member's name is replaced and never
// followed, and a subfolder is entered only when it is a real folder (on
// Windows: no junction or other reparse point).
#include <cstdint>
#include <string>

namespace quorlend::tool {

class OutputFolder {
public:
    OutputFolder() = default;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    OutputFolder(OutputFolder&& other) noexcept;
    OutputFolder& operator=(OutputFolder&& other) noexcept;
    ~OutputFolder();

    // The folder the user chose, made with its parents when missing. It may
    // be reached through links: that is the user's choice. "" or the reason.
    std::string OpenChosen(const std::string& path);
    // A folder that exists already (followed through links, the user's
    // choice). "" or the reason.
    std::string OpenExisting(const std::string& path);
    // The folder name inside parent, made when missing; an existing entry
    // that is a link or no folder is refused. "" or the reason.
    std::string OpenInside(const OutputFolder& parent, const std::string& name);

    // Writes a file of that name here: under a temporary name first, then
    // renamed into place, replacing whatever file or link had the name.
    // "" or the reason.
    std::string WriteFile(const std::string& name, const uint8_t* data, uint32_t size) const;

private:
#if defined(_WIN32)
    // The folder held open without delete sharing, so that it cannot be
    // renamed or replaced by a link while files are written into it; and
    // its full path in the literal form ("\\?\C:\..."), as WTF-8.
    void* handle_ = nullptr;
    std::string path_;
#else
    int fd_ = -1;
#endif
};

} // namespace quorlend::tool
