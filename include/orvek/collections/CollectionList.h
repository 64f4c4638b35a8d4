#pragma once
// The registry of every existing OrvekCollection, in creation order. It does not own the
// collections: each one enters it when it is created and leaves it when it is destroyed.
// Entry i is shown in row i + 1 of the collections window's grid, which follows the list
// through CollectionRows.

#include <orvek/kernel/Nested.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvek {

class OrvekCollection;

// The grid that shows one row per collection (the collections window).
class CollectionRows {
public:
    virtual ~CollectionRows() = default;
    virtual void RowAdded(OrvekCollection& collection) = 0; // its GridRow is the new row
    virtual void RowRemoved(std::int32_t row) = 0;          // the rows below move up one row
};

// A new list becomes the current one (CollectionList()); the one it replaces is current again
// when it goes. The desktop program's root holds one.
class CollectionRegistry : public Nested<CollectionRegistry> {
public:
    using Entries = std::vector<OrvekCollection*>;

    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
    bool Empty() const { return entries_.empty(); }
    OrvekCollection& operator[](std::int32_t index) const {
        return *entries_.at(static_cast<std::size_t>(index));
    }
    Entries::const_iterator begin() const { return entries_.begin(); }
    Entries::const_iterator end() const { return entries_.end(); }

    // The first collection titled exactly `title` (case matters), or none.
    OrvekCollection* Find(const std::string& title) const;
    // The position of `collection`, or -1.
    std::int32_t IndexOf(const OrvekCollection& collection) const;

    // Takes `collection` out of the list (not destroying it); the later ones move up a row.
    // False when it was not in the list.
    bool Remove(OrvekCollection& collection);

    // The grid that follows the list (not owned); nullptr for none.
    void SetRows(CollectionRows* rows) { rows_ = rows; }

private:
    friend class OrvekCollection;
    void Add(OrvekCollection& collection);

    Entries entries_;
    CollectionRows* rows_ = nullptr;
};

// The program's list.
CollectionRegistry& CollectionList();

} // namespace orvek
