/*
 * Gives elements distinct names by counting per pair of trimmed base name and process body. A
 * request tries the last record used, then the index, then adds a record, whose count supplies the
 * suffix. The records also form a list in order of first use.
 */
#include <orvek/library/ElementClasses.h>

#include <orvek/kernel/TextFormat.h>
#include <orvek/library/Library.h>

#include <charconv>
#include <iterator>
#include <utility>

namespace orvek {

std::size_t ElementClassRegistry::KeyHash::operator()(const Key& key) const {
    return std::hash<std::string>()(key.name) ^ (key.body.Hash() * 0x9E3779B97F4A7C15ull);
}

std::string ElementClassRegistry::NextName(std::string_view name, ProcessBody body) {
    TElementClass* record = last_;
    // Compares the untrimmed name, so a repeat skips trimming and lookup; " Ship" after "Ship"
    // misses here but finds the same record through the index.
    if (record == nullptr || !(record->ProcessAddress == body) || lastName_ != name) {
        std::string base = Trimmed(std::string(name));
        Key key{base, body};
        auto found = index_.find(key);
        if (found != index_.end()) {
            record = found->second;
        } else {
            // The index, last_ and Next keep pointers to records, so growth of records_ must not
            // move them.
            records_.push_back(TElementClass{0, base, body, nullptr});
            record = &records_.back();
            if (records_.size() > 1) records_[records_.size() - 2].Next = record;
            index_.emplace(std::move(key), record);
        }
        last_ = record;
        lastName_ = name;
    }
    // One string built in place and returned as it is: a short name needs no allocation.
    std::string numbered(record->Name);
    // Created goes 0 to 1 for plain "Ship", then 2 gives "Ship2".
    if (++record->Created > 1) {
        char digits[20];
        const char* end = std::to_chars(std::begin(digits), std::end(digits), record->Created).ptr;
        numbered.append(digits, static_cast<std::size_t>(end - digits));
    }
    return numbered;
}

void ElementClassRegistry::Clear() {
    index_.clear();
    records_.clear();
    // Left set, it would point to a destroyed record that NextName reads first.
    last_ = nullptr;
    lastName_.clear();
}

std::string NumberedElementName(std::string_view name, ProcessBody body) {
    return CurrentLibrary("Create").classes.NextName(name, body);
}

const TElementClass* FirstElementClass() {
    return CurrentLibrary("FirstElementClass").classes.First();
}

} // namespace orvek
