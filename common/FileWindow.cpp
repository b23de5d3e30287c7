/*
 * Serves byte ranges from one buffer: a request that the held bytes cover costs no read, and
 * another refills the buffer from its own position, so pointers handed out earlier then show other
 * bytes.
 */
#include "common/FileWindow.h"

namespace quorlend {

FileWindow::FileWindow(const ArchiveFile& file, uint32_t fileSize)
    : file_(file), fileSize_(fileSize) {}

const uint8_t* FileWindow::Bytes(uint32_t position, uint32_t count) {
    if (count > Capacity || position > fileSize_ || count > fileSize_ - position)
        return nullptr; // past the end: no read could deliver them
    if (position >= start_ && position - start_ <= length_ &&
        count <= length_ - (position - start_))
        return buffer_.data() + (position - start_);
    if (noMemory_)
        return nullptr;
    if (!buffer_.data()) {
        const uint32_t size = fileSize_ < Capacity ? fileSize_ : Capacity;
        if (!buffer_.Allocate(size)) {
            noMemory_ = true;
            return nullptr;
        }
    }
    const uint32_t remaining = fileSize_ - position;
    // At least count, since count fits both the file's remainder and the buffer.
    const uint32_t want = remaining < buffer_.size() ? remaining : buffer_.size();
    // Emptied before the read, which may leave the buffer half overwritten on failure.
    length_ = 0;
    if (file_.ReadAt(position, buffer_.data(), want) != ResultOk)
        return nullptr;
    start_ = position;
    length_ = want;
    return buffer_.data();
}

} // namespace quorlend
