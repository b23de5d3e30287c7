#pragma once
// A private folder for one test's archive files, removed afterwards.
#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::testing {

class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::string& path() const { return path_; }
    // Writes bytes to path()/name and returns the full path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::string PathOf(const std::string& name) const;
    static void WriteTo(const std::string& fullPath, const std::vector<uint8_t>& bytes);

private:
    std::string path_;
};

std::vector<uint8_t> ReadWholeFile(const std::string& path);

} // namespace quorlend::testing
