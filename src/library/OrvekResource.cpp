#include <orvek/library/OrvekResource.h>

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Statements.h>
#include <orvek/library/Library.h>
#include <orvek/library/OrvekElement.h>
#include "kernel/ModelError.h"

#include <algorithm>
#include <string>

namespace orvek {

OrvekResource::Claim::Claim(OrvekResource* resource, OrvekElement* element)
    : resource(resource), element(element), next(&resource->claims_), prev(resource->claims_.prev) {
    prev->next = this;
    next->prev = this;
}

OrvekResource::Claim::~Claim() {
    // Left without the unit (its process unwound by Stop or the element's destruction): the
    // claim is withdrawn, or the unit already handed to it passed on.
    if (!returned && resource != nullptr) resource->Withdraw(*this);
    Unlink();
}

void OrvekResource::Claim::Unlink() {
    prev->next = next;
    next->prev = prev;
    next = prev = this;
}

namespace {
// A resource keeps statistics on the clock: it needs the program's kernel before anything else.
Library& LibraryOfANewResource() {
    RequireKernelFor("Resource");
    return CurrentLibrary("Resource");
}
} // namespace

OrvekResource::OrvekResource(const std::string& name, std::int32_t capacity)
    : library_(&LibraryOfANewResource()), claimants_(name), capacity_(capacity) {
    if (capacity < 1) ModelError(ModelErrorId::ResourceCapacity, {name, std::to_string(capacity)});
    statisticsStart_ = lastChange_ = Now();
    library_->resources.push_back(this);
}

OrvekResource::~OrvekResource() {
    if (library_ != nullptr) std::erase(library_->resources, this);
    while (claims_.next != &claims_) {
        Claim* claim = claims_.next;
        claim->resource = nullptr;
        claim->Unlink();
    }
}

void OrvekResource::Acquire() {
    OrvekProcessElement* current = CurrentElement();
    if (!OnProcessStack() || current == nullptr) ModelError(ModelErrorId::NoCurrentElement, {"Acquire"});
    OrvekElement* element = Claimant(current);
    // Every claim passes through the queue, so that its statistics cover all of them.
    element->EnterQueue(claimants_);
    // Units are free only while no claim waits: Release hands a unit straight on.
    if (inUse_ < capacity_) {
        element->LeaveQueue(claimants_);
        ChangeInUse(+1);
        AddHolder(element);
        ++acquisitions_;
        return;
    }
    Claim claim(this, element);
    // Woken by Grant; woken otherwise (a Resume by the model), it waits on.
    while (!claim.granted)
        Passivate();
    claim.returned = true;
}

OrvekElement* OrvekResource::Claimant(OrvekProcessElement* current) {
    // A dynamic_cast walks the class tree on every claim; a class found to be an element
    // once is one for good.
    const std::type_info& type = typeid(*current);
    if (&type != elementType_) {
        if (dynamic_cast<OrvekElement*>(current) == nullptr)
            ModelError(ModelErrorId::ClaimantNoElement, {current->Name, Name()});
        elementType_ = &type;
    }
    return static_cast<OrvekElement*>(current);
}

void OrvekResource::Release() {
    if (inUse_ == 0) ModelError(ModelErrorId::ReleaseNothingInUse, {Name()});
    OrvekProcessElement* current = CurrentElement();
    if (!OnProcessStack() || current == nullptr) ModelError(ModelErrorId::NoCurrentElement, {"Release"});
    if (!RemoveHolder(current)) ModelError(ModelErrorId::ReleaseNotHeld, {current->Name, Name()});
    PassOnUnit();
}

void OrvekResource::PassOnUnit() {
    for (Claim* claim = claims_.next; claim != &claims_; claim = claim->next) {
        if (!claim->granted) {
            Grant(*claim);
            return;
        }
    }
    ChangeInUse(-1);
}

void OrvekResource::AddHolder(const OrvekProcessElement* element) {
    for (Holding& holding : holders_) {
        if (holding.element == element) {
            ++holding.units;
            return;
        }
    }
    holders_.push_back({element, 1});
}

bool OrvekResource::RemoveHolder(const OrvekProcessElement* element) {
    for (auto holding = holders_.begin(); holding != holders_.end(); ++holding) {
        if (holding->element != element) continue;
        if (--holding->units == 0) holders_.erase(holding);
        return true;
    }
    return false;
}

void OrvekResource::Grant(Claim& claim) {
    claim.granted = true;
    AddHolder(claim.element);
    claim.element->LeaveQueue(claimants_);
    ++acquisitions_;
    // A claimant the model has resumed or cancelled meanwhile finds its unit when it goes on.
    if (claim.element->Status == esPassive) claim.element->Resume(Now());
}

void OrvekResource::Withdraw(Claim& claim) {
    if (claim.granted) {
        RemoveHolder(claim.element);
        PassOnUnit();
        return;
    }
    // Looked up in the queue, not through the element: an element destroyed as a member
    // object has already left its queues, and the rest of it is gone.
    for (const TNode* node = claimants_.Head().Next(); node != &claimants_.Head(); node = node->Next()) {
        if (node->Element() == claim.element) {
            claim.element->LeaveQueue(claimants_);
            return;
        }
    }
}

void OrvekResource::ChangeInUse(std::int32_t by) {
    const double now = Now();
    busyArea_ += inUse_ * (now - lastChange_);
    lastChange_ = now;
    inUse_ += by;
}

double OrvekResource::AvgInUse() const {
    const double now = Now();
    if (now <= statisticsStart_) return inUse_;
    return (busyArea_ + inUse_ * (now - lastChange_)) / (now - statisticsStart_);
}

void OrvekResource::ShiftTimes(double by) {
    statisticsStart_ += by;
    lastChange_ += by;
}

void OrvekResource::ResetStatistics() {
    statisticsStart_ = lastChange_ = Now();
    busyArea_ = 0;
    acquisitions_ = 0;
    claimants_.ResetStatistics();
}

} // namespace orvek
