// A small record source for the tests: one layer of attribute-table fields and one built-in
// column, with a few records, installed as the map database that map mode reads.
#pragma once

#include "adl/context.h"
#include "adl/eval.h"

#include <fmt/format.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

// info.id is the field's index in TestMap::fields. ReadField uses it to get from the descriptor
// back to the name, so entries must not be reordered or removed.
struct TestField
{
    std::string name;
    AdlFieldInfo info;
};

struct TestRecord
{
    // A name without an entry here still reads successfully, as a blank field.
    std::map<std::string, AdlFieldRead> values; // by field name
    bool selected = false;
    bool visible = false;
    AdlStreetParts street;
};

class TestMap : public AdlMapAccess
{
public:
    static constexpr std::int32_t kLayer = 7;

    // The order of the calls fixes the ids: NAME is 0, POP is 1 and ODD, the last, is 7.
    TestMap()
    {
        Add("NAME", 16, 5);
        Add("POP", 1, 10);
        Add("BORN", 4, 8);
        Add("OK", 8, 1);
        Add("NOTE", 32, 10);
        Add("CODE", 252, 4);
        Add("_X", 1, 12, 0x10);
        Add("ODD", 0, 3);
    }

    void Add(std::string name, std::uint8_t kind, std::uint8_t width, std::uint8_t flags = 0)
    {
        // The size is taken before the entry goes in, so it equals the index that the new entry
        // gets.
        fields.push_back(
            {std::move(name), AdlFieldInfo{static_cast<std::int32_t>(fields.size()), width, kind, flags}});
    }

    // Packs the layer into the high 16 bits and the 0-based row into the low 16: row 2 gives
    // 0x70002, which LayerOf and RecordNumber split into 7 and 2 again. The row must lie in 0 to
    // 65535; row 65536 would set a bit that layer 7 already has and so name row 0.
    static FeatureHandle Handle(int row) { return FeatureHandle{(kLayer << 16) | row}; }

    std::int32_t LayerOf(FeatureHandle record) override { return record.value < 0 ? -1 : record.value >> 16; }
    // Add does not change the stamp; a test that wants a new one sets the member itself.
    std::uint32_t FieldStamp() override { return stamp; }
    std::optional<AdlFieldInfo> FindField(std::int32_t layer, std::string_view name) override
    {
        // Counted before the layer test, so failed lookups count too.
        ++lookups;
        if (layer != kLayer)
            return std::nullopt;
        for (const TestField& f : fields)
            if (f.name == name)
                return f.info;
        return std::nullopt;
    }
    bool ReadField(FeatureHandle record, const AdlFieldInfo& field, ValueKind, AdlFieldRead& out) override
    {
        ++reads;
        const TestRecord* r = Record(record);
        if (r == nullptr)
            return false;
        const auto it = r->values.find(fields[static_cast<std::size_t>(field.id)].name);
        // A field without a value is a successful blank read; false is kept for a handle without a
        // record.
        out = it == r->values.end() ? AdlFieldRead{AdlReadStatus::Blank, 0, 0, 0, {}} : it->second;
        return true;
    }
    std::int32_t RecordNumber(FeatureHandle record) override
    {
        // Only the handle is split here, so a row beyond records still gets its number.
        return record.value < 0 ? -1 : record.value & 0xFFFF;
    }
    bool TestFlag(FeatureHandle record, AdlRecordFlag flag) override
    {
        const TestRecord* r = Record(record);
        // A flag other than Selected is answered from visible.
        return r != nullptr && (flag == AdlRecordFlag::Selected ? r->selected : r->visible);
    }
    AdlStreetRead ReadStreetParts(FeatureHandle record, bool second, AdlStreetParts& out) override
    {
        const TestRecord* r = Record(record);
        if (r == nullptr)
            return AdlStreetRead::NoGeographicLayer;
        if (second)
            return AdlStreetRead::Failed;
        out = r->street;
        return AdlStreetRead::Ok;
    }

    // Null for a negative handle, another layer or a row past the end; with two records, rows 0
    // and 1 are found. The pointer holds only until records grows or shrinks.
    const TestRecord* Record(FeatureHandle record) const
    {
        const int row = record.value & 0xFFFF;
        if (record.value < 0 || (record.value >> 16) != kLayer || row >= static_cast<int>(records.size()))
            return nullptr;
        return &records[static_cast<std::size_t>(row)];
    }

    std::vector<TestField> fields;
    std::vector<TestRecord> records;
    std::uint32_t stamp = 1;
    int lookups = 0;
    int reads = 0;
};

inline AdlFieldRead Present(double x)
{
    return {AdlReadStatus::Present, x, 0, 0, {}};
}
inline AdlFieldRead PresentDay(std::int32_t d)
{
    return {AdlReadStatus::Present, 0, d, 0, {}};
}
inline AdlFieldRead PresentLogical(std::uint8_t b)
{
    return {AdlReadStatus::Present, 0, 0, b, {}};
}
inline AdlFieldRead PresentText(std::string_view t, AdlReadStatus status = AdlReadStatus::Present)
{
    return {status, 0, 0, 0, t};
}

/// A value as a short text: N14, N? (missing), D728358, L1, L? (missing), C[text], M7, - (none),
/// or E4002 for an error.
inline std::string Show(const AdlValue* v, AdlCode error)
{
    // The error is tested first, so v is not touched after a failed evaluation.
    if (error != 0)
        return fmt::format("E{:04X}", error);
    switch (v->kind) {
    case ValueKind::Number:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as N0.3.
        return v->number == kMissingNumber ? "N?" : fmt::format("N{:.15g}", v->number);
    case ValueKind::Date:
        return v->day == kMissingDay ? "D?" : fmt::format("D{}", v->day);
    case ValueKind::Logical:
        return v->logical == kMissingLogical ? "L?" : fmt::format("L{}", v->logical);
    case ValueKind::Text:
        return "C[" + std::string(v->Chars()) + "]";
    case ValueKind::Memo:
        return fmt::format("M{}", v->memo);
    case ValueKind::Name:
        return "@" + std::string(v->Chars());
    case ValueKind::None:
        return "-";
    }
    return "?";
}

// The value is turned into a string before returning, so the results of several calls can be kept
// and compared.
inline std::string Eval(std::string_view text, AdlWorkArea* workArea = nullptr)
{
    AdlCode error = 0;
    const AdlValue* v = AdlEvaluate(text, nullptr, workArea, error);
    return Show(v, error);
}
