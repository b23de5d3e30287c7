#pragma once
// The BMP file of the last SMSSM picture composed that another picture is
// drawn on, so that the next picture of its chain decodes alone instead of
// the whole chain again. An archive's index owns one; it is used under the
// same rule as the index (the cache lock, or the one thread of the tool's
// archive) and released with it.
//
// Composing a chain into a block of n bytes gives the first n bytes of what
// a longer block gets (each picture writes only below the block's end), so a
// picture kept from a block of at least n bytes stands for the cold
// composition into n bytes.
#include <cstdint>

namespace quorlend {

class SmssmChainKeep {
public:
    // Larger pictures are not kept; their chains are composed whole.
    static constexpr uint32_t MaxBytes = 64u << 20;

    SmssmChainKeep() = default;
    SmssmChainKeep(const SmssmChainKeep&) = delete;
    SmssmChainKeep& operator=(const SmssmChainKeep&) = delete;
    ~SmssmChainKeep() { Release(); }

    void Release();
    // Takes other's picture and block; other is left empty.
    void TakeFrom(SmssmChainKeep& other);

    // Whether it holds entry entryIndex's picture in at least `length` bytes.
    bool Holds(uint32_t entryIndex, uint32_t length) const {
        return held_ && entryIndex_ == entryIndex && length_ >= length;
    }
    bool held() const { return held_; }
    uint8_t* bytes() const { return bytes_; }
    uint32_t length() const { return length_; }

    // Keeps bmpFile[0, length) as entry entryIndex's picture, in the block
    // held when it is large enough, else in a new one. When the picture is
    // over MaxBytes or no block can be had, nothing is kept.
    void Keep(uint32_t entryIndex, const uint8_t* bmpFile, uint32_t length);
    // The bytes now hold entry entryIndex's picture (composed in place).
    void Relabel(uint32_t entryIndex) { entryIndex_ = entryIndex; }
    // Holds no picture (a composition in place failed); the block stays for
    // the next one.
    void Forget() { held_ = false; }

private:
    uint8_t* bytes_ = nullptr; // fixed block of capacity_ bytes, or null
    uint32_t capacity_ = 0;    // 0..MaxBytes
    uint32_t length_ = 0;      // 54..capacity_ while held_
    uint32_t entryIndex_ = 0;  // meaningful while held_
    bool held_ = false;
};

} // namespace quorlend
