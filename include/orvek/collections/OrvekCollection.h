#pragma once
// The collection that models create: collection data with a title. It registers itself in
// CollectionList (and so in the grid of the collections window) for as long as it exists.

#include <orvek/collections/OrvekCollectionData.h>

#include <cstdint>
#include <string>

namespace orvek {

class OrvekCollection : public OrvekCollectionData {
public:
    // The title heads the CSV file, labels the grid row and the status line, and is the key
    // by which the settings file names the collection.
    explicit OrvekCollection(std::string title);
    ~OrvekCollection() override; // leaves CollectionList (its row goes), then its figure

    const std::string& Title() const { return title_; }
    // The grid row that shows the collection: its position in CollectionList plus one;
    // 0 once it has been taken out of the list.
    std::int32_t GridRow() const { return gridRow_; }

protected:
    std::string Label() const override { return title_; }

private:
    friend class CollectionRegistry;

    const std::string title_;
    std::int32_t gridRow_ = 0;
};

} // namespace orvek
