#pragma once
// Reads the code stream of a member, most significant bit first, from a
// bounded window of its stored bytes. The window is either all stored bytes
// (a whole extraction) or a small buffer that a StoredByteSource refills as
// the decoder consumes it (the listing's peek).
#include "common/ByteOrder.h"

#include <cstdint>

namespace quorlend {

// A window of stored bytes: window[next..end) not yet read.
struct StoredWindow {
    const uint8_t* window;
    uint32_t next;
    uint32_t end;
};

// Supplies more stored bytes when the window runs low.
class StoredByteSource {
public:
    // Keeps the unread bytes of `current`, appends what it can and returns
    // the new window (`current` itself when nothing more comes). Values in
    // and out, so that a reader's state can live in registers.
    virtual StoredWindow Refill(StoredWindow current) = 0;

protected:
    ~StoredByteSource() = default;
};

// The reader keeps a bit position and leaves the stored bytes alone: the
// next code starts at bit `bitOffset` (0..7, first bit most significant) of
// window byte `next`. A read near the end of the window asks the source for
// more only when the bits it needs are not all there.
class LzwBitReader {
public:
    // window[0..end) holds stored bytes; reading starts at byte `next`.
    void Start(const uint8_t* window, uint32_t next, uint32_t end, StoredByteSource* source) {
        window_ = window;
        next_ = next;
        end_ = end;
        bitOffset_ = 0;
        source_ = source;
    }

    // The next `count` bits (1..32) as a number, first bit most significant.
    // False, with nothing consumed, when fewer than `count` bits are left.
    bool Read(uint32_t count, uint32_t& value) {
        if (end_ - next_ < 8)
            return ReadNearEnd(count, value);
        value = uint32_t((LoadBe64(window_ + next_) << bitOffset_) >> (64 - count));
        Skip(count);
        return true;
    }

    // For the code loop, which reads straight from the window while whole
    // loads stay inside it, then hands back how many bits it consumed.
    const uint8_t* window() const { return window_; }
    uint32_t next() const { return next_; }
    uint32_t end() const { return end_; }
    uint32_t bitOffset() const { return bitOffset_; }
    void Skip(uint32_t bits) {
        bits += bitOffset_;
        next_ += bits >> 3;
        bitOffset_ = bits & 7;
    }

private:
    bool ReadNearEnd(uint32_t count, uint32_t& value) {
        if (BitsLeft() < count && source_) {
            StoredWindow more = source_->Refill(StoredWindow{window_, next_, end_});
            window_ = more.window;
            next_ = more.next;
            end_ = more.end;
            if (end_ - next_ >= 8)
                return Read(count, value);
        }
        if (BitsLeft() < count)
            return false;
        uint64_t bits = 0;
        for (uint32_t i = 0; next_ + i < end_; ++i)
            bits |= uint64_t(window_[next_ + i]) << (56 - 8 * i);
        value = uint32_t((bits << bitOffset_) >> (64 - count));
        Skip(count);
        return true;
    }
    // Only called with fewer than 8 bytes in the window.
    uint32_t BitsLeft() const { return (end_ - next_) * 8 - bitOffset_; }

    const uint8_t* window_ = nullptr;
    uint32_t next_ = 0;      // window byte holding the next unread bit: 0..end_
    uint32_t end_ = 0;       // bytes in the window
    uint32_t bitOffset_ = 0; // bits of window_[next_] already read: 0..7 (0 when next_ == end_)
    StoredByteSource* source_ = nullptr;
};

} // namespace quorlend
