#pragma once
// The two work areas of a whole-member decode (the dictionary and the decode
// stack, LzwWorkAreaSize bytes each), kept from one decode for the next
// while the module is attached: a decode then allocates neither and finds
// their pages already in memory. Neither needs clearing in between (the
// expander tells the entries its own run defined from any others).
//
// Every decode of the module runs under the cache lock, so one pair serves
// all. A decode takes each area from its place and puts it back with atomic
// exchanges, so that decodes outside the lock (tests, tools, threads of
// their own) are as safe and merely find the place empty.
#include <cstdint>

namespace quorlend {

enum class LzwWorkAreaKind : uint32_t { Dictionary, DecodeStack };

// Module attach: from now on decodes leave their work areas for the next.
void KeepLzwWorkAreas();
// Module detach: releases the kept areas; decodes release their own again.
void ReleaseKeptLzwWorkAreas();

// One work area held by a decode: the kept one when there is one, else a new
// fixed block of LzwWorkAreaSize bytes.
class LzwWorkAreaBlock {
public:
    explicit LzwWorkAreaBlock(LzwWorkAreaKind kind) : kind_(kind) {}
    LzwWorkAreaBlock(const LzwWorkAreaBlock&) = delete;
    LzwWorkAreaBlock& operator=(const LzwWorkAreaBlock&) = delete;
    ~LzwWorkAreaBlock() { Release(); }

    // False, with nothing held, when no area is kept and no block can be had.
    bool Acquire();
    // Back to its place while areas are kept and the place is empty, else freed.
    void Release();
    uint8_t* data() const { return data_; }

private:
    LzwWorkAreaKind kind_;
    uint8_t* data_ = nullptr;
};

} // namespace quorlend
