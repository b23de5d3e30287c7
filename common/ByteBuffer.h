#pragma once
// A growing run of bytes in fixed scratch memory, for encoders whose output
// size is known only at the end. Every growth can fail, and says so, so that
// the encoder can answer ResultNoMemory.
#include <cstdint>

namespace quorlend {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer();

    // Room for `extra` more bytes past size() without another growth; false
    // when the memory cannot be had or the total would pass what a block can
    // be (2 GiB - 1).
    bool Reserve(uint32_t extra);
    bool Append(const uint8_t* bytes, uint32_t count);
    bool AppendByte(uint8_t value) { return Append(&value, 1); }
    // Forgets the bytes, keeps the memory.
    void Clear() { size_ = 0; }
    void Release();

    uint8_t* data() const { return data_; }
    uint32_t size() const { return size_; }
    uint32_t capacity() const { return capacity_; }
    // The capacity a growth to `needed` bytes asks for; 0 when no block can
    // be that large.
    static uint32_t GrownCapacity(uint32_t capacity, uint32_t needed);
    // For a writer that filled reserved room through data(): the new size,
    // at most capacity().
    void SetSize(uint32_t size) { size_ = size <= capacity_ ? size : capacity_; }

private:
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
};

} // namespace quorlend
