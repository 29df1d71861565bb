/*
 * Checks that dialog records survive being written as block text and read back, with a registered
 * schema tying each control name to a record member. The fixture registers three schemas for the
 * suite; before each test it installs a naming over the layers in kLayers and the dialog services,
 * and afterwards it puts the earlier ones back. Write and Read carry a record through a string, so
 * values found in a zeroed record came from the text. The last tests take the same path through
 * files and block tables.
 */
#include "platform/colour.h"
#include "platform/dlgschema.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/strbuf.h"
#include "sys/stylelib.h"
#include "tok/file.h"
#include "workspace/dlgstate.h"
#include "workspace/grafattr.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr std::uint16_t kFrameDialog = 9901;
constexpr std::uint16_t kStateDialog = 9902;
constexpr std::uint16_t kButtonDialog = 9903;

// Serves twice: as the value of the nested Frame control inside State, and on its own as the
// record of a block-table entry.
struct Frame
{
    char caption[24];
    double width;
};

// The layer and field members hold the bare value of a LayerId or FieldId. After a read, -1 in
// them means that nothing was found or named.
struct State
{
    char title[40];
    double ratio;
    std::int32_t count;
    ColourValue colour;
    std::int16_t symbol;
    std::int16_t choice;
    std::int16_t layer;
    std::int32_t field;
    std::int32_t otherField;
    std::uint8_t hidden;
    Frame frame;
    GraphicAttrRecord style;
    LineAttr outline;
};

// Has no member for the Apply button, which the schema binds to nothing.
struct ButtonState
{
    std::int32_t count;
};

// The layers of two files that both have a layer called "Roads", and their columns.
struct TestLayer
{
    // File prefix, colon, layer name. FindLayer compares the whole string, FindLayerByName the
    // part after the colon.
    const char* fullName;
    int fileId;
};
// The index in this array is the LayerId value. Layer 0 belongs to file 1 and layer 1 to file 2,
// so mixing up a layer id and a file id changes the result.
constexpr TestLayer kLayers[] = {{"ROADS:Roads", 1}, {"RIVERS:Roads", 2}};
constexpr int kNameColumn = 3;

std::string LayerName(LayerId layer)
{
    return layer.value < 2 ? kLayers[layer.value].fullName : "";
}

LayerId FindLayer(std::string_view name)
{
    for (std::int16_t i = 0; i < 2; ++i)
        if (name == kLayers[i].fullName)
            return {i};
    return {};
}

// Both layers are called "Roads", so a bare name gives the first match, layer 0 of file 1.
LayerId FindLayerByName(std::string_view name)
{
    // For "RIVERS:Roads" the colon is at 6, so the text from 7 on, "Roads", is compared.
    for (std::int16_t i = 0; i < 2; ++i)
        if (name ==
            std::string_view(kLayers[i].fullName).substr(std::string_view(kLayers[i].fullName).find(':') + 1))
            return {i};
    return {};
}

// Turns file id and column into names: file 2, column 3 gives "RIVERS:Roads" and "NAME". Another
// file or column gives nullopt.
std::optional<WksFieldRef> DescribeField(FieldId field)
{
    for (const TestLayer& layer : kLayers)
        if (field.Valid() && field.FileId() == layer.fileId && field.Column() == kNameColumn)
            return WksFieldRef{layer.fullName, "NAME"};
    return std::nullopt;
}

// The way back from DescribeField: layer 1 with "NAME" gives file 2, column 3. The layer's value
// is an index into kLayers.
FieldId FindField(LayerId layer, std::string_view column)
{
    return column == "NAME" ? FieldId::Of(kLayers[layer.value].fileId, kNameColumn) : FieldId{};
}

void RegisterSchemas()
{
    ASSERT_TRUE(DlgRegister({kFrameDialog,
                             "frame.ui",
                             sizeof(Frame),
                             {{1, "Caption", DlgControlType::Edit, DlgBind(&Frame::caption)},
                              {2, "Width", DlgControlType::Edit, DlgBind(&Frame::width)}}}));
    // Frame ends with the id of the schema that describes its nested record, and Style with a mask
    // of the graphic parts it holds. The two Field controls let one record refer to columns of
    // different files.
    ASSERT_TRUE(DlgRegister(
        {kStateDialog,
         "state.ui",
         sizeof(State),
         {{1, "Title", DlgControlType::Edit, DlgBind(&State::title)},
          {2, "Ratio", DlgControlType::Edit, DlgBind(&State::ratio)},
          {3, "Count", DlgControlType::Spin, DlgBind(&State::count)},
          {4, "Colour", DlgControlType::Colour, DlgBind(&State::colour)},
          {5, "Symbol", DlgControlType::Symbol, DlgBind(&State::symbol)},
          {6, "Choice", DlgControlType::CodedChoice, DlgBind(&State::choice)},
          {7, "Layer", DlgControlType::Layer, DlgBind(&State::layer)},
          {8, "Field", DlgControlType::Field, DlgBind(&State::field)},
          {9, "OtherField", DlgControlType::Field, DlgBind(&State::otherField)},
          {10, "Hidden", DlgControlType::Check, DlgBind(&State::hidden), DlgControlFlags::NotSaved},
          {11, "Frame", DlgControlType::Nested, DlgBind(&State::frame), DlgControlFlags::None, 0,
           kFrameDialog},
          {12, "Style", DlgControlType::GraphicAttr, DlgBind(&State::style), DlgControlFlags::None, 0,
           kPartLine | kPartFill | kPartSymbol},
          {13, "Outline", DlgControlType::LinePart, DlgBind(&State::outline)}}}));
    // Apply has an empty binding, so it has no value to write or read; Count next to it shows what
    // happens to the rest of the dialog.
    ASSERT_TRUE(DlgRegister({kButtonDialog,
                             "button.ui",
                             sizeof(ButtonState),
                             {{1, "Apply", DlgControlType::Button, {}},
                              {2, "Count", DlgControlType::Spin, DlgBind(&ButtonState::count)}}}));
}

State Sample()
{
    State s{};
    // The inner quotes have to be escaped in the text and unescaped on reading.
    StrCopyN(s.title, "Unemployment \"high\"");
    // The sum is 0.30000000000000004 and not 0.3, so a number written with too few digits comes
    // back different.
    s.ratio = 0.1 + 0.2;
    s.count = -123456;
    s.colour = ClrExplicit(12, 34, 56);
    s.symbol = 65;
    s.choice = 4;
    s.layer = 1;
    s.field = FieldId::Of(2, kNameColumn).value;
    s.otherField = FieldId::Of(1, kNameColumn).value;
    // Set although it is not saved: a 0 after the round trip shows that the value did not travel.
    s.hidden = 1;
    StrCopyN(s.frame.caption, "Legend");
    // The next double above 1/3, one last bit away, which puts the same demand on the nested
    // record.
    s.frame.width = std::nextafter(1.0 / 3.0, 1.0);
    GraphicAttr style;
    style.drawFlags = kDrawFill;
    style.line = {kColourNone, 2, 3, 0};
    style.fill = {ClrExplicit(0, 128, 0), kColourWhite, 4, 50};
    style.symbol = {ClrNumbered(7), 0, 37, 200};
    // The record holds the packed form, so the attributes are filled in as a GraphicAttr and
    // converted.
    s.style = WksGraphicAttrRecord(style);
    s.outline = {ClrExplicit(255, 255, 0), 1, 8, kLineArrowStart};
    return s;
}

std::string Write(State& s)
{
    std::string text;
    TokStream out(&text);
    // Not an ASSERT, since the fatal forms work only in functions that return void. After a
    // failure the caller still gets whatever was written.
    EXPECT_TRUE(WksWriteDialogState(out, kStateDialog, &s));
    return text;
}

// The record is untyped here, so the dialog id must be that of its struct; a ButtonState needs
// kButtonDialog.
bool Read(const std::string& text, void* record, std::uint16_t dialog = kStateDialog)
{
    TokStream in(text);
    return WksReadDialogState(in, dialog, record);
}

class DialogState : public testing::Test
{
protected:
    // The schemas must exist before a dialog is read or written. DialogFiles inherits this
    // function and is a suite of its own, so when both run in one process the schemas are
    // registered twice and DlgRegister has to accept that.
    static void SetUpTestSuite()
    {
        ASSERT_EQ(MsgFileOpen(TAVOR_SYSTEM_DIR "/MERO.LTX"), MsgFileResult::Ok);
        RegisterSchemas();
    }
    static void TearDownTestSuite() { MsgFileClose(); }

    void SetUp() override
    {
        // Both calls return what was in force before; TearDown needs it to leave the global hooks
        // as they were.
        savedNaming_ = WksSetLayerNaming({LayerName, FindLayer, FindLayerByName, DescribeField, FindField});
        savedServices_ = WksInstallDialogServices();
        // Tests compare the pending error code, so one left by an earlier test must not remain.
        ErrSet(ErrorCode{0});
    }
    void TearDown() override
    {
        WksSetLayerNaming(savedNaming_);
        TokSetWorkspaceServices(savedServices_);
        ErrSet(ErrorCode{0});
    }

    WksLayerNaming savedNaming_;
    TokWorkspaceServices savedServices_;
};

// Leaves out hidden, which is not saved and so differs after a round trip of Sample.
void ExpectSameSettings(const State& a, const State& b)
{
    EXPECT_STREQ(a.title, b.title);
    // Bit for bit: a number read back is the number written.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.ratio), std::bit_cast<std::uint64_t>(b.ratio))
        << a.ratio << " " << b.ratio;
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.symbol, b.symbol);
    EXPECT_EQ(a.choice, b.choice);
    EXPECT_EQ(a.layer, b.layer);
    EXPECT_EQ(a.field, b.field);
    EXPECT_EQ(a.otherField, b.otherField);
    EXPECT_STREQ(a.frame.caption, b.frame.caption);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.frame.width), std::bit_cast<std::uint64_t>(b.frame.width));
    // Compares the unpacked attributes, not the bytes of the two records.
    EXPECT_EQ(WksGraphicAttrFromRecord(a.style), WksGraphicAttrFromRecord(b.style));
    EXPECT_EQ(a.outline, b.outline);
}

TEST_F(DialogState, EveryKindOfControlRoundTripsAndDoublesStayExact)
{
    State a = Sample();
    const std::string text = Write(a);
    // The four characters are a space, the brace, a space and the line end.
    EXPECT_EQ(text.substr(0, 4), " { \n");
    EXPECT_NE(text.find("   Title  { \"Unemployment \\\"high\\\"\" }\n"), std::string::npos) << text;
    // Layer 1 is written by its full name, not its number; a field reference adds the column after
    // a second colon.
    EXPECT_NE(text.find("   Layer  { RIVERS:Roads }\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   Field  { RIVERS:Roads:NAME }\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   Symbol  { " + StyleFormatSymbolRef(65) + " }"), std::string::npos) << text;
    EXPECT_EQ(text.find("Hidden"), std::string::npos) << "a control that is not saved is never written";

    State b{};
    ASSERT_TRUE(Read(text, &b)) << text;
    ExpectSameSettings(a, b);
    EXPECT_EQ(b.hidden, 0);
}

TEST_F(DialogState, AFieldReferenceStaysWithItsOwnFile)
{
    // Both files have a layer "Roads"; the reference names the second file's.
    State s{};
    ASSERT_TRUE(Read(" { \n   Field { RIVERS:Roads:NAME }\n   OtherField { ROADS:Roads:NAME } }\n", &s));
    EXPECT_EQ(s.field, FieldId::Of(2, kNameColumn).value);
    EXPECT_EQ(s.otherField, FieldId::Of(1, kNameColumn).value);

    // A file that is gone: the layer of that name in another file serves.
    ASSERT_TRUE(Read(" { Field { GONE:Roads:NAME } }", &s));
    // FindLayer knows no "GONE:Roads", and FindLayerByName then gives layer 0 for "Roads". The
    // field so moves from file 2 to file 1.
    EXPECT_EQ(s.field, FieldId::Of(1, kNameColumn).value);

    // Without a file prefix the layer is not found.
    ASSERT_TRUE(Read(" { Field { Roads:NAME } }", &s));
    // The field held a valid id from the read before, so -1 shows that a failed lookup overwrites
    // the old value.
    EXPECT_EQ(s.field, -1);
}

TEST_F(DialogState, ReadingSetsOnlyTheNamedControls)
{
    const struct
    {
        const char* text;
        bool ok;
    } cases[] = {
        {" { }", false},                                                   // no control at all
        {" { Count { 5 }", false},                                         // the input ends in the body
        {" { Count { 5 } Gone { deep { nested } } Ratio { 2.5 } }", true}, // unknown names are passed over
        {" { Hidden { 1 } }", true},                                       // not saved, but read when named
        {" { Layer { } Count { 9 } }", true},                              // a missing layer is none
        {" { Field { } Count { 9 } }", true},
        {" { Count { } }", false}, // other controls need a value
        {" { Count { 5 6 } }", false},
        {"Count { 5 } }", false}, // no "{"
    };
    for (const auto& c : cases) {
        // A fresh record for each case, so a read that fails halfway cannot affect the next.
        State s = Sample();
        EXPECT_EQ(Read(c.text, &s), c.ok) << c.text;
    }

    State s = Sample();
    ASSERT_TRUE(Read(" { Count { 5 } Gone { deep { nested } } Ratio { 2.5 } Hidden { 0 } Layer { } }", &s));
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.ratio, 2.5);
    EXPECT_EQ(s.hidden, 0);
    EXPECT_EQ(s.layer, -1);
    // The title is not named in the text and keeps its value, while the empty Layer replaced layer
    // 1 with -1.
    EXPECT_STREQ(s.title, Sample().title);
}

// An unknown name is not a failed read: the result is true and the member gets its default.
TEST_F(DialogState, NamesOfStylesAndColoursThatDoNotReadGiveDefaults)
{
    State s = Sample();
    ASSERT_TRUE(Read(" { Symbol { NoSuchSymbol } Colour { Mauvish } Layer { NOFILE:None } }", &s));
    EXPECT_EQ(s.symbol, kStyleDefaultSymbolChar);
    EXPECT_EQ(s.colour, ColourValue{0});
    EXPECT_EQ(s.layer, -1);
}

TEST_F(DialogState, AControlWithoutValueIsReportedAndLeftOut)
{
    ButtonState b{42};
    std::string text;
    TokStream out(&text);
    // Writing succeeds although the button is reported: the error is left pending, Apply is
    // skipped and Count is still written. Reading is stricter and fails when Apply is named.
    EXPECT_TRUE(WksWriteDialogState(out, kButtonDialog, &b));
    EXPECT_EQ(ErrCodeFull().value, 16894);
    EXPECT_NE(text.find("Count  { 42 }"), std::string::npos);
    EXPECT_EQ(text.find("Apply"), std::string::npos);

    // Without this reset the check after the read could pass on the error left by the write.
    ErrSet(ErrorCode{0});
    ButtonState c{};
    EXPECT_FALSE(Read(" { Apply { x } Count { 1 } }", &c, kButtonDialog));
    EXPECT_EQ(ErrCodeFull().value, 16894);
    EXPECT_TRUE(Read(text, &c, kButtonDialog)); // what was written reads back
    EXPECT_EQ(c.count, 42);
}

class DialogFiles : public DialogState
{
protected:
    void SetUp() override
    {
        // The base part comes first here and last in TearDown; gtest does not call an overridden
        // SetUp or TearDown of the base itself.
        DialogState::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("wks-dlg-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir_);
        DialogState::TearDown();
    }
    std::string PathOf(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

TEST_F(DialogFiles, ADialogFileIsWrittenReadAndUpdatedInPlace)
{
    const std::string path = PathOf("settings.ini");
    State a = Sample();
    ASSERT_TRUE(WksWriteDialogFile(path, 1, "Prefs", kStateDialog, &a, WksWriteMode::New));
    State b{};
    // Written as "Prefs" and asked for as "prefs": the block name is matched without regard to
    // case.
    ASSERT_TRUE(WksReadDialogFile(path, 1, "prefs", kStateDialog, &b));
    ExpectSameSettings(a, b);

    // An update rewrites the block and keeps what else the file holds.
    {
        // The unnamed stream closes at the end of the statement, so the added lines are in the
        // file before the update reads it.
        std::ofstream(path, std::ios::app) << "/ kept comment\nOther { 1, 2 }\n";
    }
    a.count = 77;
    ASSERT_TRUE(WksWriteDialogFile(path, 1, "Prefs", kStateDialog, &a, WksWriteMode::Update));
    std::string all(std::filesystem::file_size(path), '\0');
    std::ifstream(path, std::ios::binary).read(all.data(), static_cast<std::streamsize>(all.size()));
    EXPECT_NE(all.find("/ kept comment\nOther { 1, 2 }"), std::string::npos);
    ASSERT_TRUE(WksReadDialogFile(path, 1, "Prefs", kStateDialog, &b));
    EXPECT_EQ(b.count, 77);

    // A null record and a missing file both give false.
    EXPECT_FALSE(WksReadDialogFile(path, 1, "Prefs", kStateDialog, nullptr));
    EXPECT_FALSE(WksReadDialogFile(PathOf("missing.ini"), 1, "Prefs", kStateDialog, &b));
}

TEST_F(DialogFiles, BlockTablesUseTheDialogHandlersAndPoolSizedRecords)
{
    // The entry names no reader or writer. The kDialog flag and the dialog id in b are enough to
    // find the handlers and the record size.
    TokBlkTable table;
    const int entry =
        TokBlkAdd(table, {.name = "Frame", .b = kFrameDialog, .mask = 1, .flags = TokBlockFlag::kDialog});
    {
        // The scope ends the lock before the table is written.
        TokBlockDataLock lock(table, entry);
        ASSERT_TRUE(lock);
        EXPECT_EQ(TokBlkEntry(table, entry)->dataSize, sizeof(Frame));
        Frame* frame = static_cast<Frame*>(lock.data());
        ASSERT_NE(frame, nullptr);
        StrCopyN(frame->caption, "Inset");
        frame->width = 1e-300;
    }
    const std::string path = PathOf("map.map");
    ASSERT_TRUE(TokFileWrite(path, 1, table, nullptr, 1));

    // A second table with its own data, so the values checked below can come only from the file.
    TokBlkTable again;
    const int other =
        TokBlkAdd(again, {.name = "Frame", .b = kFrameDialog, .mask = 1, .flags = TokBlockFlag::kDialog});
    ASSERT_TRUE(TokFileRead(path, 1, again, nullptr, true, 1));
    TokBlockDataLock lock(again, other);
    ASSERT_TRUE(lock);
    const Frame* frame = static_cast<const Frame*>(lock.data());
    EXPECT_STREQ(frame->caption, "Inset");
    EXPECT_EQ(frame->width, 1e-300);

    // No schema is registered under 4242, so there is no size to give.
    TokBlockDef unknown;
    unknown.b = 4242;
    EXPECT_FALSE(WksDialogStateSize(unknown));
}

} // namespace
