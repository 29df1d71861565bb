// The fixture of the theme tests: the sample states, counties and rivers opened through a real map
// database, the theme store started, and the values a theme reads kept in real tables linked to
// the layers, so that the expression language reads them through the map database.
//
// A small layer is the sample states with the features beyond its values deleted and a table
// linked to it, keyed by the states' ids, whose column "V" (a number) or "T" (a text) holds one
// value per feature: a blank is a row without the value, an overflow marker a number too wide for
// its field. The counties come with their own linked table, as the build makes them.
#pragma once

#include "adl/context.h"
#include "bfnew/gfengine.h"
#include "db/access.h"
#include "db/database.h"
#include "db/fields.h"
#include "db/files.h"
#include "db/recedit.h"
#include "db/walk.h"
#include "dbf/structure.h"
#include "display/themes.h"
#include "geometry/coordsys.h"
#include "lyrnew/current.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "platform/msgbox.h"
#include "qel/error.h"
#include "testsupport/tablestruct.h"
#include "workspace/start.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace themetest {

namespace fs = std::filesystem;

inline constexpr double kBlank = 1.0e36;
inline constexpr std::int32_t kCounties = 3107;

/// The link kind of a table linked to a layer.
inline constexpr int kLinkedTable = 2;

/// A value column of a small layer's table: numbers (kBlank for none) or texts.
struct Column
{
    bool text = false;
    std::vector<double> numbers;
    std::vector<std::string> texts;
};

class ThemeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ErrReset();
        ErrSetSilent(ErrSilence::Silent);
        CrdKitStart(TAVOR_SYSTEM_DIR);
        // The linked tables' settings files, which keep their keys and links, are read by the
        // workspace files' handlers.
        WksStart();
        dir_ = fs::temp_directory_path() / ("themes-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        db_ = DbCreateDatabase(nullptr);
        ASSERT_TRUE(db_);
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
        if (DbCountFilesByMask(*db_, kMaskAllFiles) > 0)
            DbCloseFiles(*db_);
        DbDestroyDatabase(nullptr, std::move(db_));
        WksStop();
        fs::remove_all(dir_);
        ErrReset();
    }

    /// Opens a copy of a sample's geographic file and gives its layer (its table stays closed).
    LayerId OpenSample(const std::string& sample)
    {
        CopySample(sample);
        const FileHandle f = Open(sample + ".zgx");
        const LayerId layer = LyrFileLayer(*db_, f.value);
        ownFiles_[layer.value] = f;
        return layer;
    }

    /// Opens a copy of a sample with its own linked table and gives the geographic layer.
    LayerId OpenSampleLinked(const std::string& sample)
    {
        const LayerId layer = OpenSample(sample);
        const FileHandle table = Open(sample + ".dbf");
        // Committing the open table applies its settings file, which makes the link.
        EXPECT_FALSE(DbFailed(DbCommitFile(*db_, table)));
        EXPECT_EQ(LyrGetLinked(*db_, layer), LyrFileLayer(*db_, table.value));
        tableFiles_[layer.value] = table;
        return layer;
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
    /// linked table's column "V" holds the values.
    LayerId SmallLayer(const std::vector<double>& values)
    {
        const LayerId layer = OpenSample("us_states");
        const std::vector<FeatureHandle> all = Features(layer);
        EXPECT_GE(all.size(), values.size());
        for (std::size_t i = values.size(); i < all.size(); ++i)
            EXPECT_EQ(DbDeleteRecord(*db_, all[i], kPartOwn), 0);
        Column column;
        column.numbers = values;
        SetColumn(layer, "V", column);
        return layer;
    }

    /// The same with a text column "T".
    LayerId SmallTextLayer(const std::vector<std::string>& texts)
    {
        const LayerId layer = SmallLayer(std::vector<double>(texts.size(), 0.0));
        Column column;
        column.text = true;
        column.texts = texts;
        SetColumn(layer, "T", column);
        return layer;
    }

    /// Gives the small layer a new linked table in place of its last one, keyed by the features'
    /// ids, whose one column holds the values of the live features in their order.
    void SetColumn(LayerId layer, const std::string& name, const Column& column)
    {
        if (const auto old = tableFiles_.find(layer.value); old != tableFiles_.end()) {
            EXPECT_FALSE(DbFailed(DbCloseFile(*db_, old->second, kCloseNoWrite)));
            tableFiles_.erase(old);
        }
        const FileHandle table = LinkedTable(layer, name, column.text);
        ASSERT_TRUE(table.Valid()) << ErrCodeFull().value;
        tableFiles_[layer.value] = table;
        const std::vector<FeatureHandle> features = Features(layer);
        const std::size_t n = column.text ? column.texts.size() : column.numbers.size();
        ASSERT_LE(n, features.size());
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(Put(features[i], FieldId::Of(table.value, 0), Key(features[i])));
            const std::string value = column.text ? column.texts[i] : NumberText(column.numbers[i]);
            if (!value.empty()) {
                ASSERT_TRUE(Put(features[i], FieldId::Of(table.value, 1), value)) << value;
            }
        }
    }

    /// Writes a number to the named column of the feature's row.
    void SetNumber(FeatureHandle h, const std::string& name, double value)
    {
        const FieldId field = DbFindField(*db_, LyrHandleLayer(*db_, h), name);
        ASSERT_TRUE(field.Valid()) << name;
        ASSERT_TRUE(Put(h, field, NumberText(value)));
    }

    /// The counties with their own linked table (FIPS, NAME, STATE and the real UNEMP rates).
    LayerId Counties() { return OpenSampleLinked("us_counties"); }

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

    /// A text column of a feature of a geographic layer opened here (its id, its name).
    std::string FeatureText(FeatureHandle h, GeoColumn column)
    {
        std::array<std::uint8_t, 72> buffer{};
        const FileHandle file = ownFiles_.at(LyrHandleLayer(*db_, h).value);
        EXPECT_EQ(DbGetValue(*db_, h, FieldId::Of(file.value, static_cast<int>(column)), buffer, 0), 0);
        return reinterpret_cast<const char*>(buffer.data());
    }

    /// Keeps the file of a layer made by a test, which CloseLayer closes.
    void KeepLayerFile(LayerId layer, FileHandle file) { ownFiles_[layer.value] = file; }

    /// Closes a layer's file and its linked table, unsaved, and drops its theme record.
    void CloseLayer(LayerId layer)
    {
        if (const auto table = tableFiles_.find(layer.value); table != tableFiles_.end()) {
            EXPECT_FALSE(DbFailed(DbCloseFile(*db_, table->second, kCloseNoWrite)));
            tableFiles_.erase(table);
        }
        EXPECT_FALSE(DbFailed(DbCloseFile(*db_, ownFiles_.at(layer.value), kCloseNoWrite)));
        ownFiles_.erase(layer.value);
        // As the page window does when the layers change: a closed layer's id may come back.
        ThmDropStaleRecords();
    }

    std::unique_ptr<MapDatabase> db_;
    std::vector<std::string> boxes_;
    fs::path dir_;

private:
    void CopySample(const std::string& sample)
    {
        for (const char* ext : {".zgx", ".zgr", ".zgi", ".zgl", ".NDB", ".dbf", ".ndx", ".tat"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/") + sample + ext, dir_ / (sample + ext),
                          fs::copy_options::overwrite_existing);
    }

    FileHandle Open(const std::string& name)
    {
        const FileHandle f = DbOpenFile(*db_, (dir_ / name).string(), 1);
        EXPECT_TRUE(f.Valid()) << name << " " << ErrCodeFull().value;
        return f;
    }

    /// A new table linked to the layer: the key "ID" and the one value column.
    FileHandle LinkedTable(LayerId layer, const std::string& name, bool text)
    {
        const TbsHandle tbs = TbsCreate();
        TestAddColumn(tbs, {"ID", kTbsCharacter, 8});
        if (text)
            TestAddColumn(tbs, {name.c_str(), kTbsCharacter, 16});
        else
            TestAddColumn(tbs, {name.c_str(), kTbsFloat, 20, 6});
        TbsSetProperty(tbs, {}, TbsCode::KeyColumn, TbsValue::Text("ID"));
        TbsSetProperty(tbs, {}, TbsCode::LinkKind, TbsValue::Number(kLinkedTable));
        TbsSetProperty(tbs, {}, TbsCode::LinkLayer, TbsValue::Text(LyrNameCopy(*db_, layer).value_or("")));
        const std::string path = (dir_ / ("values-" + std::to_string(++tables_) + ".dbf")).string();
        const FileHandle file = DbCreateFile(*db_, path, nullptr, nullptr, tbs);
        TbsDestroy(tbs);
        EXPECT_EQ(LyrIsLinked(*db_, layer), 1);
        return file;
    }

    /// The feature's id, which keys its row.
    std::string Key(FeatureHandle h) { return FeatureText(h, GeoColumn::Id); }

    /// Writes a value as text through the feature (the key first, which makes its row).
    bool Put(FeatureHandle h, FieldId field, const std::string& text)
    {
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1);
        return DbPutValue(*db_, h, field, bytes, static_cast<std::int32_t>(ValueType::Text)) == 0;
    }

    /// A number as the text written to its field; empty for a blank.
    static std::string NumberText(double value)
    {
        if (value == kBlank)
            return {};
        std::array<char, 64> text{};
        std::snprintf(text.data(), text.size(), "%.6f", value);
        return text.data();
    }

    std::map<std::int32_t, FileHandle> ownFiles_, tableFiles_; // by layer: its own file, its linked table
    int tables_ = 0;
};

} // namespace themetest
