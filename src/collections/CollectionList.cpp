/*
 * Keeps an ordered list of pointers to collections it does not own, and tells each collection its
 * row in that list. Lookups go by title or by address, both by linear search. Adding and removing
 * settle the row numbers first and only then notify the row listener, if one is set.
 */
#include <orvek/collections/CollectionList.h>

#include <orvek/collections/OrvekCollection.h>

#include <algorithm>

namespace orvek {

CollectionRegistry& CollectionList() {
    if (CollectionRegistry* current = CollectionRegistry::Current()) return *current;
    // A program without a root of its own: one list, made on first use and never destroyed,
    // since collections may still leave it after main returns.
    static auto* made = new CollectionRegistry();
    return *made;
}

// When titles repeat, the earliest entry wins; null means no match.
OrvekCollection* CollectionRegistry::Find(const std::string& title) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const OrvekCollection* c) { return c->Title() == title; });
    return found == entries_.end() ? nullptr : *found;
}

std::int32_t CollectionRegistry::IndexOf(const OrvekCollection& collection) const {
    const auto found = std::find(entries_.begin(), entries_.end(), &collection);
    return found == entries_.end() ? -1 : static_cast<std::int32_t>(found - entries_.begin());
}

void CollectionRegistry::Add(OrvekCollection& collection) {
    entries_.push_back(&collection);
    collection.gridRow_ = Count();
    if (rows_ != nullptr) rows_->RowAdded(collection);
}

bool CollectionRegistry::Remove(OrvekCollection& collection) {
    const std::int32_t index = IndexOf(collection);
    if (index < 0) return false;
    entries_.erase(entries_.begin() + index);
    collection.gridRow_ = 0;
    // Rows count from 1: after index 1 of four goes, old rows 3 and 4 become 2 and 3, and the
    // listener is told row 2.
    for (std::int32_t i = index; i < Count(); ++i)
        entries_[static_cast<std::size_t>(i)]->gridRow_ = i + 1;
    if (rows_ != nullptr) rows_->RowRemoved(index + 1);
    return true;
}

} // namespace orvek
