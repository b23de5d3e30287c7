/*
 * Gives a test its own folder, created by the constructor and deleted with its contents by the
 * destructor, plus whole-file binary reads and writes. Write builds the path with PathOf and hands
 * it to WriteTo.
 */
#include "tests/support/TempFiles.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quorlend::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // Separates folders made within one process even when the clock reads the same twice; atomic,
    // so threads may create them at once.
    static std::atomic<unsigned> serial{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path base = fs::temp_directory_path() /
                    ("quorlend-test-" + std::to_string(stamp) + "-" + std::to_string(serial++));
    fs::create_directories(base);
    path_ = base.string();
}

TempDir::~TempDir() {
    // The error_code form reports failure without a filesystem exception, which must not leave a
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempDir::PathOf(const std::string& name) const {
    return (fs::path(path_) / name).string();
}

void TempDir::WriteTo(const std::string& fullPath, const std::vector<uint8_t>& bytes) {
    std::ofstream out(fullPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string full = PathOf(name);
    WriteTo(full, bytes);
    return full;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    // A file that cannot be opened yields an empty vector, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

} // namespace quorlend::testing
