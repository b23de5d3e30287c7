#pragma once
// A folder extraction writes into, held open by its descriptor so that every
// file and subfolder is made relative to it: a symbolic link planted under a
// member's name is replaced and never followed, and a subfolder is entered
// only when it is a real folder.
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
    int fd_ = -1;
};

} // namespace quorlend::tool
