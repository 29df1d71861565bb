// The fixture of the theme tests: the sample states, counties and rivers opened through a real map
// database, the theme store started, and attribute columns served to the expression language by
// record number.
//
// The map database does not yet read a layer's linked table in map mode, so the columns a theme
// names are served here: ColumnHost answers the expression language's field reads from values
// per record number (for the counties, the real UNEMP column read through the table layer).
#pragma once

#include "adl/context.h"
#include "db/database.h"
#include "db/files.h"
#include "db/recedit.h"
#include "db/walk.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/open.h"
#include "display/themes.h"
#include "geometry/coordsys.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "platform/msgbox.h"
#include "qel/error.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace themetest {

namespace fs = std::filesystem;

/// A column of one layer, by record number: numbers (1e36 blank) or texts.
struct Column
{
    bool text = false;
    std::vector<double> numbers;
    std::vector<std::string> texts;
};

/// Serves named columns of layers to the expression language in map mode.
class ColumnHost : public AdlMapAccess
{
public:
    explicit ColumnHost(MapDatabase& db) : db_(db) { previous_ = AdlSetHost(AdlHost{this, nullptr, {}}); }
    ~ColumnHost() override { AdlSetHost(previous_); }
    ColumnHost(const ColumnHost&) = delete;
    ColumnHost& operator=(const ColumnHost&) = delete;

    void Set(LayerId layer, const std::string& name, Column column)
    {
        columns_[{layer.value, name}] = std::move(column);
        ++stamp_;
    }

    std::int32_t LayerOf(FeatureHandle record) override
    {
        return record.Valid() ? LyrHandleLayer(db_, record).value : -1;
    }
    std::uint32_t FieldStamp() override { return stamp_; }
    std::optional<AdlFieldInfo> FindField(std::int32_t layer, std::string_view name) override
    {
        int id = 0;
        for (const auto& [key, column] : columns_) {
            ++id;
            if (key.first == layer && key.second == name)
                return AdlFieldInfo{id, static_cast<std::uint8_t>(column.text ? 20 : 10),
                                    static_cast<std::uint8_t>(column.text ? 16 : 1), 0};
        }
        return std::nullopt;
    }
    bool ReadField(FeatureHandle record, const AdlFieldInfo& field, ValueKind, AdlFieldRead& out) override
    {
        int id = 0;
        const std::int32_t layer = LayerOf(record);
        const auto n = static_cast<std::size_t>(LyrHandleRecord(db_, record).value);
        for (const auto& [key, column] : columns_) {
            if (++id != field.id || key.first != layer)
                continue;
            if (column.text) {
                if (n >= column.texts.size())
                    return false;
                out.text = column.texts[n];
                out.status = out.text.find_first_not_of(' ') == std::string_view::npos
                                 ? AdlReadStatus::Blank
                                 : AdlReadStatus::Present;
                return true;
            }
            if (n >= column.numbers.size())
                return false;
            out.number = column.numbers[n];
            out.status = out.number == 1.0e36 ? AdlReadStatus::Blank : AdlReadStatus::Present;
            return true;
        }
        return false;
    }
    std::int32_t RecordNumber(FeatureHandle record) override { return LyrHandleRecord(db_, record).value; }
    bool TestFlag(FeatureHandle, AdlRecordFlag) override { return false; }
    AdlStreetRead ReadStreetParts(FeatureHandle, bool, AdlStreetParts&) override
    {
        return AdlStreetRead::Failed;
    }

private:
    MapDatabase& db_;
    AdlHost previous_;
    std::map<std::pair<std::int32_t, std::string>, Column> columns_;
    std::uint32_t stamp_ = 1;
};

inline constexpr double kBlank = 1.0e36;
inline constexpr std::int32_t kCounties = 3107;

class ThemeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ErrReset();
        ErrSetSilent(ErrSilence::Silent);
        CrdKitStart(TAVOR_SYSTEM_DIR);
        dir_ = fs::temp_directory_path() / ("themes-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        db_ = DbCreateDatabase(nullptr);
        ASSERT_TRUE(db_);
        host_ = std::make_unique<ColumnHost>(*db_);
        MsgBoxSetResponder([this](const MsgBoxRequest& r) {
            boxes_.push_back(r.text);
            return MsgBoxAnswer::Ok;
        });
        ThmInitStore();
    }
    void TearDown() override
    {
        ThmStopStore();
        MsgBoxSetResponder({});
        host_.reset();
        for (FileHandle f : files_)
            DbCloseFile(*db_, f, kCloseNoWrite);
        DbDestroyDatabase(nullptr, std::move(db_));
        fs::remove_all(dir_);
        ErrReset();
    }

    /// Opens a copy of a sample and gives its layer.
    LayerId OpenSample(const std::string& sample)
    {
        for (const char* ext : {".zgx", ".zgr", ".zgi", ".dbf"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/") + sample + ext, dir_ / (sample + ext),
                          fs::copy_options::overwrite_existing);
        const FileHandle f = DbOpenFile(*db_, (dir_ / (sample + ".zgx")).string(), 1);
        EXPECT_TRUE(f.Valid()) << ErrCodeFull().value;
        files_.push_back(f);
        return LyrFileLayer(*db_, f.value);
    }

    std::vector<FeatureHandle> Features(LayerId layer)
    {
        std::vector<FeatureHandle> all;
        RecordIterator it;
        const LayerId layers[] = {layer};
        for (FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it); h.Valid();
             h = DbNextRecord(*db_, it))
            all.push_back(h);
        return all;
    }

    /// A region layer of as many live features as values (the states, the others deleted) whose
    /// column "V" holds the values.
    LayerId SmallLayer(const std::vector<double>& values)
    {
        const LayerId layer = OpenSample("us_states");
        const std::vector<FeatureHandle> all = Features(layer);
        EXPECT_GE(all.size(), values.size());
        Column column;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i >= values.size()) {
                EXPECT_EQ(DbDeleteRecord(*db_, all[i], kPartOwn), 0);
            }
            column.numbers.push_back(i < values.size() ? values[i] : kBlank);
        }
        host_->Set(layer, "V", column);
        return layer;
    }

    /// The same with a text column "T".
    LayerId SmallTextLayer(const std::vector<std::string>& texts)
    {
        const LayerId layer = SmallLayer(std::vector<double>(texts.size(), 0.0));
        Column column;
        column.text = true;
        column.texts = texts;
        column.texts.resize(Features(layer).size());
        host_->Set(layer, "T", column);
        return layer;
    }

    /// The counties with their real UNEMP column, read through the table layer.
    LayerId Counties()
    {
        const LayerId layer = OpenSample("us_counties");
        std::uint16_t columns = 0;
        constexpr std::uint8_t kTestFileId = 120;
        const TableHandle table =
            DbfOpenTable(kTestFileId, (dir_ / "us_counties.dbf").string(), false, columns);
        EXPECT_NE(table, TableHandle{0});
        const FieldId unemp = DbfFieldByName(table, "UNEMP");
        Column column;
        for (std::int32_t r = 0; r < kCounties; ++r) {
            bool out = false;
            DbfGoto(table, r, out);
            DbfValue v;
            DbfGetValue(unemp, v);
            column.numbers.push_back(v.number);
        }
        DbfCloseTable(table);
        host_->Set(layer, "UNEMP", column);
        return layer;
    }

    /// Gives the layer one theme of the kind on the field.
    void OneTheme(LayerId layer, ThemeKind kind, const std::string& field)
    {
        ThemeHeader h;
        ThmGetHeader(layer, h);
        h.themesInUse = 1;
        h.field[0] = field;
        h.kind[0] = kind;
        h.valueType[0] = ExprType::None;
        ASSERT_EQ(ThmSetHeader(layer, h), 0);
    }

    std::unique_ptr<MapDatabase> db_;
    std::unique_ptr<ColumnHost> host_;
    std::vector<FileHandle> files_;
    std::vector<std::string> boxes_;
    fs::path dir_;
};

} // namespace themetest
