#pragma once
// Blocks of memory freed and kept for the next allocation of their size. A model makes and
// ends elements and enters and leaves queues all the time; taking a block off a list costs
// a fraction of the general allocator's work. Every list is bounded, so that a model that
// once held many elements gives the rest back. Under AddressSanitizer every block goes
// straight to the allocator, which then watches each one on its own.
//
// A cache serves one thread: simulations on different threads never share a block.

#include <cstddef>
#include <new>

namespace orvek {

#if defined(ORVEK_ASAN)
inline constexpr bool KeepFreedBlocks = false;
#else
inline constexpr bool KeepFreedBlocks = true;
#endif

// Blocks of one size, at most `kept` of them.
class BlockList {
public:
    explicit BlockList(std::size_t kept = 4096) : kept_(kept) {}
    BlockList(const BlockList&) = delete;
    BlockList& operator=(const BlockList&) = delete;
    ~BlockList() {
        while (first_ != nullptr)
            ::operator delete(Pop());
    }

    void* Take(std::size_t size) {
        if (KeepFreedBlocks && first_ != nullptr) return Pop();
        return ::operator new(size);
    }
    void Give(void* memory) noexcept {
        if (!KeepFreedBlocks || count_ == kept_) {
            ::operator delete(memory);
            return;
        }
        first_ = new (memory) Slot{first_};
        ++count_;
    }

private:
    struct Slot {
        Slot* next;
    };

    void* Pop() {
        Slot* slot = first_;
        first_ = slot->next;
        --count_;
        return slot;
    }

    Slot* first_ = nullptr;
    std::size_t count_ = 0;
    std::size_t kept_;
};

// Blocks of up to MaxSize bytes in lists by their size rounded up to 16 bytes; larger ones
// go to the allocator. The caller gives a block back with the size it asked for.
class SizedBlockCache {
public:
    static constexpr std::size_t MaxSize = 1024;

    void* Take(std::size_t size) { return size <= MaxSize ? lists_[Index(size)].Take(Rounded(size)) : ::operator new(size); }
    void Give(void* memory, std::size_t size) noexcept {
        if (size <= MaxSize)
            lists_[Index(size)].Give(memory);
        else
            ::operator delete(memory);
    }

private:
    static constexpr std::size_t Granule = 16;
    static std::size_t Index(std::size_t size) { return size == 0 ? 0 : (size - 1) / Granule; }
    static std::size_t Rounded(std::size_t size) { return (Index(size) + 1) * Granule; }

    BlockList lists_[MaxSize / Granule];
};

} // namespace orvek
