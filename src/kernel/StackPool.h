#pragma once
// Process stacks carved out of large slabs.
//
// A guarded stack per process costs two memory mappings, and Linux allows about 65,000,
// so models with 100,000 processes and more take their stacks from slabs instead: one
// mapping holds many stacks, with one guard page below the lowest. Between neighbouring
// stacks lies a red zone: the lowest page of every stack, which stays untouched (it reads
// as zero and costs no memory) until a process runs past the end of its stack. The kernel
// checks the red zone at every suspension and reports an overflow as a fatal error.

#include <boost/context/stack_context.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace orvek {

class StackPool {
public:
    // Usable bytes per stack (rounded up to whole pages).
    explicit StackPool(std::size_t usableSize);
    ~StackPool();
    StackPool(const StackPool&) = delete;
    StackPool& operator=(const StackPool&) = delete;

    boost::context::stack_context Allocate();
    void Deallocate(boost::context::stack_context& stack);

    // False when something has written into the red zone below the stack whose top is `top`.
    bool RedZoneIntact(const void* top) const;

    // The pool for stacks of this usable size; pools live as long as the program.
    static StackPool& ForSize(std::size_t usableSize);

private:
    void AddSlab();

    std::size_t usableSize_;
    std::size_t stride_; // red zone + usable stack
    std::vector<char*> slabs_;
    std::vector<char*> free_; // stack tops ready for reuse
};

// The stack allocator handed to boost::context::fiber: a non-owning handle on a pool that
// also tells its owner which stack it gave out (for the overflow check).
class PooledStack {
public:
    PooledStack(StackPool& pool, void*& top) : pool_(&pool), top_(&top) {}
    boost::context::stack_context allocate() {
        boost::context::stack_context stack = pool_->Allocate();
        *top_ = stack.sp;
        return stack;
    }
    void deallocate(boost::context::stack_context& stack) { pool_->Deallocate(stack); }

private:
    StackPool* pool_;
    void** top_;
};

} // namespace orvek
