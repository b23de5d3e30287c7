#pragma once
// What a kind keeps for one index beyond its entries: made by the kind's
// index step in space the index gives it (after the entry table, in the
// same block, so that it costs no allocation of its own), owned by the index
// and destroyed with it. The index and the extraction frame hand it to the
// kind's own steps without knowing what it holds.
#include "common/Check.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace quorlend {

class KindState {
public:
    KindState() = default;
    KindState(const KindState&) = delete;
    KindState& operator=(const KindState&) = delete;
    virtual ~KindState() = default;

    // Drops what extraction kept from one call to the next; what the index
    // step made stays.
    virtual void ReleaseKept() = 0;
};

// Destroys a state an index step made (its space stays the caller's). Out of
// line, like ArchiveIndex::ReleaseKept, so that the virtual calls are made
// in the module's own code, which is built without type information.
void DestroyKindState(KindState* state);

// The space an index step may make its state in.
class KindStateSpace {
public:
    // What the space guarantees of an address; a state needs no more.
    static constexpr uint32_t Alignment = 8;

    KindStateSpace(void* bytes, uint32_t size) : bytes_(bytes), size_(size) {}

    uint32_t size() const { return size_; }
    // Makes the kind's state at the start of the space, with room after it
    // (state + 1) for the rest of what the space holds.
    template <typename State, typename... Arguments> State* Make(Arguments&&... arguments) {
        static_assert(std::is_base_of_v<KindState, State>, "a kind state");
        static_assert(alignof(State) <= Alignment, "the space's alignment serves the state");
        QUORLEND_CHECK(made_ == nullptr && bytes_ != nullptr && sizeof(State) <= size_);
        State* state = new (bytes_) State(std::forward<Arguments>(arguments)...);
        made_ = state;
        return state;
    }
    KindState* made() const { return made_; }

private:
    void* bytes_;
    uint32_t size_;
    KindState* made_ = nullptr;
};

} // namespace quorlend
