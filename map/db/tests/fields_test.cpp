// Column properties over descriptors: reads with their sizes, writes with their limits.
#include "db/fields.h"
#include "db/pseudo.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The base column that the tests copy and then change in one respect at a time. It sets neither
// flags nor displayWidth nor relatedName, so what they read for those comes from the descriptor's
// defaults.
ColumnDescriptor NumberColumn()
{
    ColumnDescriptor d;
    d.name = "UNEMP";
    d.type = 'N';
    d.width = 5;
    d.decimals = 1;
    d.valueClass = kClassNumber;
    d.longText = "Unemployment rate";
    return d;
}

// Hands over a buffer of exactly sizeof(T) bytes, so the returned size checks the width of the
// property as well: reading a two-byte property as a four-byte T fails the expectation. The bytes
// are copied out with memcpy, which needs a trivially copyable T. A failed expectation does not
// stop the test.
template <typename T> T Read(const ColumnDescriptor& d, ColumnProperty code, const FieldFacts& facts = {})
{
    std::array<std::uint8_t, sizeof(T)> out{};
    EXPECT_EQ(DbDescriptorProp(d, facts, static_cast<int>(code), out), static_cast<int>(sizeof(T)));
    T value{};
    std::memcpy(&value, out.data(), sizeof(T));
    return value;
}

// The array starts zeroed and has room for the longest text these tests store, 253 characters and
// its zero, so the result can be read as a C string.
std::string ReadText(const ColumnDescriptor& d, ColumnProperty code)
{
    std::array<std::uint8_t, 300> out{};
    EXPECT_GT(DbDescriptorProp(d, {}, static_cast<int>(code), out), 0);
    return reinterpret_cast<const char*>(out.data());
}

// Appends the terminating zero that the property writes take along with the text, so a text of 253
// characters goes in as 254 bytes.
std::vector<std::uint8_t> Text(const std::string& s)
{
    std::vector<std::uint8_t> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

TEST(ColumnProperties, TypesOfColumnsAndPseudoFields)
{
    ColumnDescriptor n = NumberColumn();
    EXPECT_EQ(Read<std::int16_t>(n, ColumnProperty::ValueType), 6);
    n.type = 'F';
    EXPECT_EQ(Read<std::int16_t>(n, ColumnProperty::ValueType), 5);

    // RecPseudoField answers null for ids without a pseudo field, such as 0, 20 and 35 below, so
    // the pointer is asserted before it is dereferenced.
    const ColumnDescriptor* area = RecPseudoField(15);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->type, 'V');
    EXPECT_EQ(Read<std::uint8_t>(*area, ColumnProperty::Origin), 3);
    EXPECT_EQ(Read<std::uint8_t>(*area, ColumnProperty::Shown), 0);
    EXPECT_EQ(Read<std::int16_t>(*area, ColumnProperty::ValueType), 4);
    EXPECT_EQ(Read<std::int16_t>(*RecPseudoField(30), ColumnProperty::ValueType), 17);
    EXPECT_EQ(RecPseudoField(0), nullptr);
    EXPECT_EQ(RecPseudoField(20), nullptr);
    EXPECT_EQ(RecPseudoField(35), nullptr);
    // Ids 25 and 26 share one name; a lookup by name finds the first.
    EXPECT_EQ(RecPseudoField(26)->name, "DPMbrXMax");
    EXPECT_EQ(RecPseudoFieldByName("DPMbrXMax"), 25);
    EXPECT_EQ(RecPseudoFieldByName("DPLayer"), 1);
}

TEST(ColumnProperties, ReadsCheckTheBufferAndComputeTheirValues)
{
    ColumnDescriptor d = NumberColumn();
    std::array<std::uint8_t, 64> big{};
    // Every property refuses a buffer one byte short and writes nothing into it.
    for (int code :
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 25, 26, 27}) {
        // The call with the large buffer supplies the true size. The assertion that it is above 0
        // must come first, because size - 1 sizes the next buffer and a negative number would turn
        // into a huge one. For a one-byte property the short buffer is empty.
        const int size = DbDescriptorProp(d, {}, code, big);
        ASSERT_GT(size, 0) << code;
        std::vector<std::uint8_t> small(static_cast<std::size_t>(size - 1), 0xAA);
        EXPECT_EQ(DbDescriptorProp(d, {}, code, small), -1) << code;
        for (std::uint8_t b : small)
            EXPECT_EQ(b, 0xAA) << code;
    }
    // These codes fail although the buffer is large enough, so -1 stands for an unreadable code as
    // well as for a short buffer.
    EXPECT_EQ(DbDescriptorProp(d, {}, 22, big), -1);
    EXPECT_EQ(DbDescriptorProp(d, {}, 99, big), -1);

    EXPECT_EQ(ReadText(d, ColumnProperty::Name), "UNEMP");
    EXPECT_EQ(ReadText(d, ColumnProperty::LongText), "Unemployment rate");
    EXPECT_EQ(ReadText(d, ColumnProperty::SecondText), "");
    // Without a displayWidth of its own the column gets a computed one, here 6 for a width of 5;
    // once displayWidth is set to 9, that value is returned unchanged.
    EXPECT_EQ(Read<std::uint16_t>(d, ColumnProperty::DisplayWidth), 6);
    d.displayWidth = 9;
    EXPECT_EQ(Read<std::uint16_t>(d, ColumnProperty::DisplayWidth), 9);
    // The related field's id comes in through the facts, but it counts only when the descriptor
    // names a related column. With relatedName empty the answer is -1, and after it is set the
    // same facts give 0x0203.
    EXPECT_EQ(Read<std::int32_t>(d, ColumnProperty::RelatedField, {false, -1, FieldId{0x0203}}), -1);
    d.relatedName = "STATE";
    EXPECT_EQ(Read<std::int32_t>(d, ColumnProperty::RelatedField, {false, -1, FieldId{0x0203}}), 0x0203);
    EXPECT_EQ(Read<std::int32_t>(d, ColumnProperty::RecordProperty, {false, 21, {}}), 21);
}

TEST(ColumnProperties, ReadOnlyHasFiveCauses)
{
    // The causes are the flag bit, origin 2, the memo type, the first of the facts, and record
    // property 20 or 21. Each is tried alone on a copy of a writable column, so that none can hide
    // the failure of another.
    const ColumnDescriptor plain = NumberColumn();
    EXPECT_EQ(Read<std::uint8_t>(plain, ColumnProperty::ReadOnly), 0);
    ColumnDescriptor flagged = plain;
    flagged.flags = kColReadOnly;
    ColumnDescriptor origin2 = plain;
    // The origin is kept inside flags, shifted up by kColOriginShift, so assigning it this way
    // clears the other flag bits.
    origin2.flags = 2 << kColOriginShift;
    ColumnDescriptor memo = plain;
    memo.type = 'M';
    EXPECT_EQ(Read<std::uint8_t>(flagged, ColumnProperty::ReadOnly), 1);
    EXPECT_EQ(Read<std::uint8_t>(origin2, ColumnProperty::ReadOnly), 1);
    EXPECT_EQ(Read<std::uint8_t>(memo, ColumnProperty::ReadOnly), 1);
    EXPECT_EQ(Read<std::uint8_t>(memo, ColumnProperty::Property8), 0);
    EXPECT_EQ(Read<std::uint8_t>(plain, ColumnProperty::ReadOnly, {true, -1, {}}), 1);
    // The LAT and LON columns of a point table, with their read-only bit clear.
    EXPECT_EQ(Read<std::uint8_t>(plain, ColumnProperty::ReadOnly, {false, 20, {}}), 1);
    EXPECT_EQ(Read<std::uint8_t>(plain, ColumnProperty::ReadOnly, {false, 21, {}}), 1);
    EXPECT_EQ(Read<std::uint8_t>(plain, ColumnProperty::ReadOnly, {false, 0, {}}), 0);
}

TEST(ColumnProperties, WritesWithTheirLimits)
{
    ColumnDescriptor d = NumberColumn();
    // Starts as true so that the refused write below has to clear it; a write that left it alone
    // would be noticed.
    bool changed = true;
    EXPECT_EQ(DbApplyFieldProp(d, 7, Text(std::string(254, 'x')), changed), -1);
    EXPECT_FALSE(changed);
    EXPECT_EQ(DbApplyFieldProp(d, 7, Text("Unemployment rate"), changed), 0);
    EXPECT_FALSE(changed); // the same text touches nothing
    EXPECT_EQ(Read<std::uint8_t>(d, ColumnProperty::LongTextChanged), 0);
    EXPECT_EQ(DbApplyFieldProp(d, 7, Text(std::string(253, 'y')), changed), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Read<std::uint8_t>(d, ColumnProperty::LongTextChanged), 1);
    // The limit is 64 characters: 65 are refused under code 20 and exactly 64 are taken under code
    // 21, which reads back as SecondText.
    EXPECT_EQ(DbApplyFieldProp(d, 20, Text(std::string(65, 's')), changed), -1);
    EXPECT_EQ(DbApplyFieldProp(d, 21, Text(std::string(64, 's')), changed), 0);
    EXPECT_EQ(ReadText(d, ColumnProperty::SecondText), std::string(64, 's'));

    // Property 9 is stored inverted; 14 only for origins 0 and 1 and not for memos.
    EXPECT_EQ(DbApplyFieldProp(d, 9, std::vector<std::uint8_t>{0}, changed), 0);
    EXPECT_EQ(Read<std::uint8_t>(d, ColumnProperty::Shown), 0);
    EXPECT_EQ(DbApplyFieldProp(d, 14, std::vector<std::uint8_t>{1}, changed), 0);
    EXPECT_EQ(Read<std::uint8_t>(d, ColumnProperty::ReadOnly), 1);
    ColumnDescriptor memo = NumberColumn();
    memo.type = 'M';
    // An ignored write still answers 0, so only the changed flag tells it from one that took
    // effect.
    EXPECT_EQ(DbApplyFieldProp(memo, 14, std::vector<std::uint8_t>{1}, changed), 0);
    EXPECT_FALSE(changed);
    // The bit is tested directly because the ReadOnly property reads 1 for a memo whatever its
    // flags are.
    EXPECT_EQ(memo.flags & kColReadOnly, 0);

    EXPECT_EQ(DbApplyFieldProp(d, 8, std::vector<std::uint8_t>{1, 2}, changed), -1); // more than one byte
    // The two bytes are a 16-bit number with the low byte first, so {7, 0} is position 7.
    EXPECT_EQ(DbApplyFieldProp(d, 10, std::vector<std::uint8_t>{7, 0}, changed), 0);
    EXPECT_EQ(Read<std::uint16_t>(d, ColumnProperty::Position), 7);
    // Eleven characters are one too many for the related name; ten fit.
    EXPECT_EQ(DbApplyFieldProp(d, 27, Text("ABCDEFGHIJK"), changed), -1);
    EXPECT_EQ(DbApplyFieldProp(d, 27, Text("ABCDEFGHIJ"), changed), 0);
    EXPECT_EQ(ReadText(d, ColumnProperty::RelatedName), "ABCDEFGHIJ");
    // Unlike the ignored writes, a code that cannot be written answers -1.
    EXPECT_EQ(DbApplyFieldProp(d, 2, Text("NEWNAME"), changed), -1);

    // A text change on a 'V' field is ignored.
    ColumnDescriptor v = *RecPseudoField(19);
    EXPECT_EQ(DbApplyFieldProp(v, 7, Text("anything"), changed), 0);
    EXPECT_FALSE(changed);
}

TEST(PointTables, PseudoFieldsOfARow)
{
    const MapPoint p{-73985000, 40748000};
    std::array<std::uint8_t, 32> out{};
    // Starts as Error so that the first read has to set it.
    DbStatus status = DbStatus::Error;
    // The size and the status are separate answers: a blank area still reports its 4 bytes, and
    // only the status says there is no value.
    EXPECT_EQ(RecPointPseudoRead(15, LayerId{3}, p, DbStatus::Present, out, status), 4);
    EXPECT_EQ(status, DbStatus::Blank); // area reads as blank
    EXPECT_EQ(RecPointPseudoRead(30, LayerId{3}, p, DbStatus::Present, out, status), 16);
    std::array<std::int32_t, 4> list{};
    std::memcpy(list.data(), out.data(), sizeof(list));
    // A row's outline is a list of four 32-bit numbers, two ones and then the point's x and y,
    // which makes the 16 bytes.
    EXPECT_EQ(list, (std::array<std::int32_t, 4>{1, 1, p.x, p.y}));
    EXPECT_EQ(RecPointPseudoRead(22, LayerId{3}, p, DbStatus::Present, out, status), 16);
    MapRect r;
    std::memcpy(&r, out.data(), sizeof(r));
    // A single point has an empty extent, so both corners of its rectangle are the point itself.
    EXPECT_EQ(r, (MapRect{p.x, p.y, p.x, p.y}));
    EXPECT_EQ(RecPointPseudoRead(1, LayerId{3}, p, DbStatus::Present, out, status), 2);
    // The layer id is a 16-bit number, and its low byte comes first.
    EXPECT_EQ(out[0], 3);
    const std::pair<int, std::int16_t> constants[] = {{27, 0}, {29, 0}, {31, 3}, {32, 2}, {33, 1}, {34, 1}};
    for (auto [id, value] : constants) {
        ASSERT_EQ(RecPointPseudoRead(id, LayerId{3}, p, DbStatus::Present, out, status), 2);
        std::int16_t v = 0;
        std::memcpy(&v, out.data(), 2);
        EXPECT_EQ(v, value) << id;
    }
    EXPECT_EQ(RecPointPseudoRead(12, LayerId{3}, p, DbStatus::Present, out, status), -1);
    // The list needs 16 bytes, so 15 are refused even though the point itself is present.
    EXPECT_EQ(RecPointPseudoRead(30, LayerId{3}, p, DbStatus::Present, std::span(out).first(15), status), -1);

    // Writes move the point: the point, the rectangle's first corner, the first listed point.
    std::memcpy(out.data(), list.data(), sizeof(list));
    EXPECT_EQ(RecPointPseudoWrite(30, out), p);
    EXPECT_EQ(RecPointPseudoWrite(30, std::span(out).first(15)), std::nullopt);
    // Field 19 takes a bare point, which starts 8 bytes into the list, after the two leading ones.
    // The span runs on past those 8 bytes, and the extra is accepted.
    EXPECT_EQ(RecPointPseudoWrite(19, std::span(out).subspan(8)), p);
    // Being readable does not make a field writable: ids 1, 15 and 34, for example, are read above
    // and yet give no point here.
    for (int refused : {1, 15, 18, 27, 28, 29, 31, 32, 33, 34})
        EXPECT_EQ(RecPointPseudoWrite(refused, out), std::nullopt) << refused;
}

TEST(PointTables, PointOfARowFromItsColumns)
{
    struct Row
    {
        // The first member of a CoordRead is the outcome of reading the column: 0 for a value, -2
        // for blank and -1 for a failed read. The second is the coordinate before scaling.
        CoordRead x, y;
        MapPoint point;
        DbStatus status;
        int result;
    };
    // With the scale of 1e6, -73.985 becomes -73985000, while 3000 becomes 3000000000, above the
    // 32-bit maximum of 2147483647. The pairs (0, 0), (-1, -1) in scaled units and (-1, -1) before
    // scaling count as blank, but their scaled point is still returned. The order of the reads
    // matters: a blank X wins over a failed Y, whereas a failed X is an error even with a good Y.
    const Row rows[] = {
        {{0, -73.985}, {0, 40.748}, {-73985000, 40748000}, DbStatus::Present, 1},
        {{0, 33.000001}, {0, -33.000001}, {33000001, -33000001}, DbStatus::Present, 1}, // no drift
        {{0, 0}, {0, 0}, {0, 0}, DbStatus::Blank, 0},                                   // (0,0) is blank
        {{0, -0.000001}, {0, -0.000001}, {-1, -1}, DbStatus::Blank, 0},
        {{0, -1}, {0, -1}, {-1000000, -1000000}, DbStatus::Blank, 0},
        {{-2, 0}, {-1, 0}, {0, 0}, DbStatus::Blank, 0},       // X blank: Y is not looked at
        {{0, 5}, {-2, 0}, {0, 0}, DbStatus::Blank, 0},        // partly blank
        {{-1, 0}, {0, 5}, kFailedPoint, DbStatus::Error, -1}, // failed read
        {{0, 5}, {-1, 0}, kFailedPoint, DbStatus::Error, -1},
        {{0, 3000}, {0, 5}, kFailedPoint, DbStatus::Error, -1}, // does not fit 32 bits
    };
    for (const Row& row : rows) {
        const TablePoint t = RecTablePointFrom(row.x, row.y, 1e6);
        EXPECT_EQ(t.point, row.point) << row.x.value << " " << row.y.value;
        EXPECT_EQ(t.status, row.status) << row.x.value;
        EXPECT_EQ(t.result, row.result) << row.x.value;
    }
    // Plain units keep their values.
    EXPECT_EQ(RecTablePointFrom({0, 1200}, {0, 3400}, 1.0).point, (MapPoint{1200, 3400}));
}

} // namespace
