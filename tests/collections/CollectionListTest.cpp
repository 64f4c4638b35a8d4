// The registry of collections and the grid rows that follow it.

#include <orvek/collections/CollectionList.h>
#include <orvek/collections/OrvekCollection.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orvek::testing {
namespace {

// Checks that the collection list keeps collections in creation order, numbers their grid rows
// from 1 and tells an attached listener about additions and removals. A collection enters the list
// when it is constructed and leaves it when it is destroyed or taken out, so object lifetimes
// drive the tests. RecordingRows turns the callbacks into strings, and the Registry fixture
// attaches it before each test and detaches it afterwards. The list lives outside the fixture, so
// a collection left over would shift the rows of a later test; hence the emptiness checks on both
// sides.
class RecordingRows : public CollectionRows {
public:
    std::vector<std::string> events;
    void RowAdded(OrvekCollection& c) override {
        events.push_back("add " + c.Title() + " " + std::to_string(c.GridRow()));
    }
    void RowRemoved(std::int32_t row) override { events.push_back("remove " + std::to_string(row)); }
};

class Registry : public ::testing::Test {
protected:
    RecordingRows rows;

    void SetUp() override {
        ASSERT_TRUE(CollectionList().Empty());
        CollectionList().SetRows(&rows);
    }
    void TearDown() override {
        // The collections are locals of the test body and are gone by now, so their removals still
        // reached the rows. The list is not part of the fixture, so its pointer to the rows member
        // is cleared before that member is destroyed.
        CollectionList().SetRows(nullptr);
        EXPECT_TRUE(CollectionList().Empty());
    }

    static std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        for (const OrvekCollection* c : CollectionList())
            titles.push_back(c->Title() + "@" + std::to_string(c->GridRow()));
        return titles;
    }
};

TEST_F(Registry, ListsCollectionsInCreationOrderWithTheirRows) {
    OrvekCollection left("Waitingtime ships arriving left");
    OrvekCollection right("Waitingtime ships arriving right");
    OrvekCollection passing("Passing time");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Waitingtime ships arriving left@1",
                                                  "Waitingtime ships arriving right@2", "Passing time@3"}));
    EXPECT_EQ(rows.events,
              (std::vector<std::string>{"add Waitingtime ships arriving left 1",
                                        "add Waitingtime ships arriving right 2", "add Passing time 3"}));
    EXPECT_EQ(&CollectionList()[2], &passing);
    EXPECT_EQ(CollectionList().IndexOf(right), 1);
}

TEST_F(Registry, DestroyingACollectionMovesTheLaterRowsUp) {
    OrvekCollection a("A");
    auto b = std::make_unique<OrvekCollection>("B");
    OrvekCollection c("C");
    OrvekCollection d("D");
    rows.events.clear();
    b.reset();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"A@1", "C@2", "D@3"}));
    // One event names B's row 2. C moving from 3 to 2 and D from 4 to 3 are not reported, so a
    // grid has to move its later rows up itself.
    EXPECT_EQ(rows.events, std::vector<std::string>{"remove 2"});
    OrvekCollection e("E");
    EXPECT_EQ(e.GridRow(), 4);
}

// The collections window takes each collection out of the list, writes it and destroys it.
TEST_F(Registry, ACollectionTakenOutIsRemovedOnlyOnce) {
    auto a = std::make_unique<OrvekCollection>("A");
    OrvekCollection b("B");
    rows.events.clear();
    EXPECT_TRUE(CollectionList().Remove(*a));
    // Row 0 marks a collection outside the list; listed ones start at 1.
    EXPECT_EQ(a->GridRow(), 0);
    EXPECT_EQ(b.GridRow(), 1);
    EXPECT_FALSE(CollectionList().Remove(*a));
    a.reset();
    EXPECT_EQ(rows.events, std::vector<std::string>{"remove 1"});
    EXPECT_EQ(Titles(), std::vector<std::string>{"B@1"});
}

TEST_F(Registry, FindsTheFirstCollectionWithExactlyThatTitle) {
    OrvekCollection first("Passing time");
    OrvekCollection second("Passing time");
    OrvekCollection other("passing time");
    EXPECT_EQ(CollectionList().Find("Passing time"), &first);
    EXPECT_EQ(CollectionList().Find("passing time"), &other);
    EXPECT_EQ(CollectionList().Find("Passing time "), nullptr);
    EXPECT_EQ(CollectionList().Find(""), nullptr);
}

} // namespace
} // namespace orvek::testing
