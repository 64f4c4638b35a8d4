#include <orvek/kernel/OrvekProcessElement.h>

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include "kernel/BlockCache.h"
#include "kernel/CurrentKernel.h"
#include "kernel/ModelError.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace orvek {
namespace {

// Blocks that operator new has handed out and no element constructor has claimed yet (more
// than one while the constructor of an element makes another).
struct Block {
    char* begin = nullptr;
    std::size_t size = 0;
};
thread_local std::vector<Block> unclaimedBlocks;

thread_local SizedBlockCache freedElements;

// The block made by operator new in which `address` lies, which it then claims; an empty
// block where there is none.
Block ClaimBlock(const void* address) {
    const char* a = static_cast<const char*>(address);
    for (auto block = unclaimedBlocks.rbegin(); block != unclaimedBlocks.rend(); ++block) {
        if (a >= block->begin && a < block->begin + block->size) {
            const Block claimed = *block;
            unclaimedBlocks.erase(std::next(block).base());
            return claimed;
        }
    }
    return {};
}

} // namespace

void* OrvekProcessElement::operator new(std::size_t size) {
    void* memory = freedElements.Take(size);
    unclaimedBlocks.push_back({static_cast<char*>(memory), size});
    return memory;
}

void OrvekProcessElement::operator delete(void* memory, std::size_t size) noexcept {
    ClaimBlock(memory);
    freedElements.Give(memory, size);
}

OrvekProcessElement::OrvekProcessElement(std::string name, double creationTime)
    : Name(std::move(name)), CreationTime(creationTime) {
    const Block block = ClaimBlock(this);
    allocation_ = block.begin;
    allocationSize_ = block.size;
}

OrvekProcessElement::~OrvekProcessElement() {
    DiscardSuspendedProcess();
    if (kernel == nullptr) return;
    auto& pending = kernel->destroyList;
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
}

void OrvekProcessElement::operator delete(OrvekProcessElement* element, std::destroying_delete_t) {
    element->DiscardSuspendedProcess();
    void* memory = element->allocation_;
    const std::size_t size = element->allocationSize_;
    element->~OrvekProcessElement();
    if (memory != nullptr) freedElements.Give(memory, size);
}

void OrvekProcessElement::DiscardSuspendedProcess() {
    if (kernel != nullptr && kernel->discarding == this) [[unlikely]] {
        // A destructor in its own process, which is being unwound, destroys it: the unwinding
        // would go on in an element that is gone, and its discarder would write into it.
        ModelError(ModelErrorId::DestroyedWhileUnwound, {Name});
    }
    if (kernel != nullptr && kernel->status.CurrentElement == this && kernel->status.RunState != rsEnded) {
        // Its process is still on the way: freeing the element would pull the ground from under it.
        ModelError(ModelErrorId::DestroyedWhileRunning, {Name});
    }
    if (notice_ && kernel != nullptr) kernel->set.Release(kernel->set.Unschedule(this));
    KeptStack.Discard();
}

void OrvekProcessElement::Process() {
    const std::string warning = ClockText() + " Warning: " + Name + " has no process defined";
    CallOnMainStack([&] { CurrentHost().Warning(warning); });
    SuspendCurrent(Suspension::Abandon);
}

void OrvekProcessElement::ScheduleProcess(double time) {
    RequireTimeIsANumber(time, "ScheduleProcess", *this);
    TSavedStack stack;
    if (KeptStack) {
        stack = std::move(KeptStack); // goes on where it was suspended
    } else {
        resumePoint_ = ResumePoint::ProcessStart;
    }
    KernelState& k = RequireKernel("ScheduleProcess");
    const double now = k.status.Clock;
    if (now > time)
        k.set.ScheduleOnState(this, true, now, std::move(stack));
    else
        k.set.ScheduleOnTime(this, time, now, std::move(stack));
    k.pacing.AnnounceNewEvent();
}

void OrvekProcessElement::TakeOutNotice(const char* call, TElementStatus status, bool keepProcess) {
    TEventNotice* notice = RequireKernel(call).set.Unschedule(this);
    Status = status;
    EventTime = Never;
    if (!notice) return; // callers test Scheduled first; without a notice the set stays as it is
    // A notice without a saved stack belongs to a process that has not started yet.
    if (keepProcess && notice->Stack) KeptStack = std::move(notice->Stack);
    kernel->set.Release(notice);
    kernel->pacing.AnnounceNewEvent();
}

void OrvekProcessElement::RemoveProcess(bool toData) {
    TakeOutNotice("RemoveProcess", esData, false);
    Status = toData ? esData : esPassive;
}

void OrvekProcessElement::InterruptProcess() {
    TakeOutNotice("InterruptProcess", esInterrupted, true);
}

void OrvekProcessElement::CancelProcess() {
    TakeOutNotice("CancelProcess", esPassive, true);
}

void OrvekProcessElement::CancelResume() {
    KeptStack.Discard();
    Status = esData;
}

} // namespace orvek
