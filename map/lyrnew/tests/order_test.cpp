// The draw order.
#include "lyr_fixture.h"
#include "lyrnew/order.h"

#include <vector>

namespace {

// Checks the draw order against five Region layers that SetUp makes in one geographic file for
// each test. Order() reads the whole order back, lowest layer first, as bare id values, and the
// tests compare that list with a literal one after each change. The fresh database gives the
// layers ids 0 to 4, so a number in an expected list is also an index into `layers`.
class OrderTest : public LayerTest
{
protected:
    void SetUp() override
    {
        // The base step comes first because OpenFile and Make work on the database it creates.
        LayerTest::SetUp();
        FileSlot& geo = OpenFile(1, "MAP", FileKind::Geographic);
        for (const char* name : {"a", "b", "c", "d", "e"})
            layers.push_back(Make(geo, name, LayerType::Region));
    }

    /// The layers from the bottom up.
    std::vector<std::int16_t> Order()
    {
        std::vector<std::int16_t> ids;
        for (int i = 0; i < LyrOrderEntries(*db); ++i)
            ids.push_back(LyrOrderLayerAt(*db, i).value);
        return ids;
    }

    std::vector<LayerId> layers;
};

using Ids = std::vector<std::int16_t>;

TEST_F(OrderTest, NewLayersLandOnTopInIdOrder)
{
    EXPECT_EQ(Order(), (Ids{0, 1, 2, 3, 4}));
    // Looks up the position from the layer, the inverse of the walk in Order(), so both directions
    // must agree.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(LyrOrderGetPos(*db, layers[static_cast<std::size_t>(i)]), i);
}

TEST_F(OrderTest, Moves)
{
    struct Case
    {
        int layer;
        OrderMove how;
        int n;
        Ids expected;
    };
    // The cases build on each other: each starts from the order the one before left. In the fifth,
    // layer 2 stands at position 1 of 3 2 4 1 0 and goes up two places to position 3.
    const Case cases[] = {
        {4, OrderMove::Up, 1, {0, 1, 2, 3, 4}},       // the top layer stays on top
        {3, OrderMove::ToBottom, 0, {3, 0, 1, 2, 4}}, // the others shift up by one
        {1, OrderMove::ToTop, 0, {3, 0, 2, 4, 1}},
        {0, OrderMove::Down, 9, {3, 2, 4, 1, 0}}, // down past the bottom: on top
        {2, OrderMove::Up, 2, {3, 4, 1, 2, 0}},
        {2, OrderMove::Down, -1, {3, 4, 1, 0, 2}}, // a negative step moves the other way
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            LyrMoveInOrder(*db, layers[static_cast<std::size_t>(c.layer)], static_cast<int>(c.how), c.n), 0);
        EXPECT_EQ(Order(), c.expected) << c.layer;
    }
    // An unknown move code gives -1, whereas a move that changes nothing, like the first case,
    // still gives 0.
    EXPECT_EQ(LyrMoveInOrder(*db, layers[0], 7, 0), -1);
}

TEST_F(OrderTest, NotypeLayersHaveNoPlaceAndDeletedOnesCloseTheGap)
{
    FileSlot& table = OpenFile(2, "T", FileKind::Table);
    const LayerId t = Make(table, "T", LayerType::Notype);
    EXPECT_EQ(LyrOrderGetPos(*db, t), kOrderNone);
    // The move reports success, yet the layer must not gain a place by it.
    EXPECT_EQ(LyrMoveInOrder(*db, t, static_cast<int>(OrderMove::ToBottom), 0), 0);
    EXPECT_EQ(LyrOrderGetPos(*db, t), kOrderNone);

    ASSERT_EQ(LyrDelete(*db, layers[1]), 0);
    EXPECT_EQ(Order(), (Ids{0, 2, 3, 4}));
    EXPECT_EQ(LyrOrderGetPos(*db, layers[4]), 3);
}

TEST_F(OrderTest, SavedPositionsReadForSomeLayersPutTheOthersOnTopInTheirOrder)
{
    // Makes the order differ from id order, so the result shows that unplaced layers 4, 0, 1 keep
    // their former order rather than being sorted by id.
    LyrMoveInOrder(*db, layers[4], static_cast<int>(OrderMove::ToBottom), 0); // 4 0 1 2 3
    LyrOrderMarkAll(*db);
    LyrOrderPlace(*db, layers[2], 0, 1);
    LyrOrderPlace(*db, layers[3], 1, 1);
    LyrOrderUnmarkAll(*db);
    EXPECT_EQ(Order(), (Ids{2, 3, 4, 0, 1}));
    for (LayerId id : layers)
        EXPECT_FALSE(LyrGetOrderMark(*db, id));
}

TEST_F(OrderTest, TheOnlyDrawableLayerMovedToTheTopIsAtZero)
{
    for (std::size_t i = 1; i < layers.size(); ++i)
        LyrDelete(*db, layers[i]);
    LyrMoveInOrder(*db, layers[0], static_cast<int>(OrderMove::ToTop), 0);
    EXPECT_EQ(LyrOrderGetPos(*db, layers[0]), 0);
    EXPECT_EQ(LyrOrderEntries(*db), 1);
}

} // namespace
