#include "library/ElementClasses.h"

#include "kernel/TextFormat.h"

#include <deque>
#include <unordered_map>
#include <utility>

namespace orvek {
namespace {

struct ClassKey {
    std::string name;
    ProcessBody body;
    bool operator==(const ClassKey&) const = default;
};

struct ClassKeyHash {
    std::size_t operator()(const ClassKey& key) const {
        return std::hash<std::string>()(key.name) ^ (key.body.Hash() * 0x9E3779B97F4A7C15ull);
    }
};

// The records in order of first use, and an index on them: a model that gives every
// element a base name of its own still finds its record without walking the whole list.
struct ElementClasses {
    std::deque<TElementClass> records;
    std::unordered_map<ClassKey, TElementClass*, ClassKeyHash> index;
};

// Deliberately never destroyed: the registries' shut-down empties it, and a program may shut
// them down from a static object's destructor, before or after this file's objects.
ElementClasses& State() {
    static auto* state = new ElementClasses();
    return *state;
}

} // namespace

std::string NumberedElementName(const std::string& name, ProcessBody body) {
    std::string base = Trimmed(name);
    ClassKey key{base, body};
    auto& [records, index] = State();
    auto found = index.find(key);
    TElementClass* record;
    if (found != index.end()) {
        record = found->second;
    } else {
        records.push_back(TElementClass{0, base, body, nullptr});
        record = &records.back();
        if (records.size() > 1) records[records.size() - 2].Next = record;
        index.emplace(std::move(key), record);
    }
    ++record->Created;
    return record->Created == 1 ? base : base + std::to_string(record->Created);
}

const TElementClass* FirstElementClass() {
    const auto& records = State().records;
    return records.empty() ? nullptr : &records.front();
}

void ClearElementClasses() {
    State().index.clear();
    State().records.clear();
}

} // namespace orvek
