/*
 * A collection adds itself to the program's collection list when constructed and removes itself
 * when destroyed.
 */
#include <orvek/collections/OrvekCollection.h>

#include <orvek/collections/CollectionList.h>

#include <utility>

namespace orvek {

OrvekCollection::OrvekCollection(std::string title) : title_(std::move(title)) {
    CollectionList().Add(*this);
}

OrvekCollection::~OrvekCollection() {
    CollectionList().Remove(*this);
}

} // namespace orvek
