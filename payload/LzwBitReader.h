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

class LzwBitReader {
public:
    // window[0..end) holds stored bytes; reading starts at byte `next`.
    void Start(const uint8_t* window, uint32_t next, uint32_t end, StoredByteSource* source) {
        window_ = window;
        next_ = next;
        end_ = end;
        source_ = source;
        bits_ = 0;
        bitCount_ = 0;
    }

    // The next `count` bits (1..32) as a number, first bit most significant.
    // False, with nothing consumed, when fewer than `count` bits are left.
    bool Read(uint32_t count, uint32_t& value) {
        if (bitCount_ < count) {
            Fill();
            if (bitCount_ < count)
                return false;
        }
        value = uint32_t(bits_ >> (64 - count));
        bits_ <<= count;
        bitCount_ -= count;
        return true;
    }

private:
    // Tops the bit buffer up to at least 57 bits while bytes remain. Bits
    // below bitCount_ are either zero or the stream's own next bits, so
    // or-ing the same bytes in again changes nothing.
    void Fill() {
        if (end_ - next_ < 8 && source_) {
            StoredWindow more = source_->Refill(StoredWindow{window_, next_, end_});
            window_ = more.window;
            next_ = more.next;
            end_ = more.end;
        }
        if (end_ - next_ >= 8) {
            bits_ |= LoadBe64(window_ + next_) >> bitCount_;
            uint32_t taken = (63 - bitCount_) >> 3;
            next_ += taken;
            bitCount_ += taken * 8;
            return;
        }
        while (bitCount_ <= 56 && next_ < end_) {
            bits_ |= uint64_t(window_[next_]) << (56 - bitCount_);
            ++next_;
            bitCount_ += 8;
        }
    }

    const uint8_t* window_ = nullptr;
    uint32_t next_ = 0; // next window byte to enter the bit buffer: 0..end_
    uint32_t end_ = 0;  // bytes in the window
    StoredByteSource* source_ = nullptr;
    uint64_t bits_ = 0;     // unread bits, first at the top
    uint32_t bitCount_ = 0; // 0..64
};

} // namespace quorlend
