// The map database against the real engines: start-up, the life cycle of geographic files and
// project files, the refusals that protect existing families, notifications, masks and slots,
// index lists and expressions.
#include "bfnew/gfengine.h"
#include "db/db.h"
#include "db/drivers.h"
#include "dbf/expr.h"
#include "edits/edits.h"
#include "geometry/coordsys.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/order.h"
#include "lyrnew/props.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/charcase.h"
#include "sys/syserror.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The buffer takes its size from the file before one binary read, so the result can be compared
// byte for byte. A missing file makes fs::file_size throw, which fails the test instead of
// comparing two empty strings.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::string bytes(fs::file_size(p), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Gives each test its own database and its own directory, and records the notifications the
// database sends. A test clears kinds_ just before the step whose notifications it checks, because
// set-up calls such as CreateGeo add to the same record.
class MapDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The error calls take no database, so they work on state that outlives a single test. It
        // is reset here and in TearDown so that ErrCodeFull cannot report an error from an earlier
        // test.
        ErrReset();
        ASSERT_EQ(MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX"), MsgFileResult::Ok);
        ErrSetSilent(ErrSilence::Silent);
        CrdKitStart(TAVOR_SYSTEM_DIR);
        // The process id keeps parallel runs apart and the test name keeps the tests of one run
        // apart, as in mapdb-4711-GeographicFileRoundTrip.
        dir_ = fs::temp_directory_path() / ("mapdb-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may leave its directory behind, and process ids come round again,
        // so old contents go first. Creating dir_/other then makes both levels at once.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "other");
        db_ = DbCreateDatabase(nullptr);
        ASSERT_TRUE(db_);
        // The hook is set once the database exists, so the record holds nothing from its start-up.
        // The lambda keeps a pointer to the fixture, so the database must not call it after the
        // fixture is gone.
        ASSERT_EQ(DbSetNotifyHook(
                      *db_,
                      [this](MapDatabase&, NotifyKind kind, std::intptr_t arg, std::intptr_t, std::intptr_t) {
                          kinds_.push_back(static_cast<int>(kind));
                          args_.push_back(arg);
                          return 0;
                      },
                      0),
                  0);
    }
    void TearDown() override
    {
        // The database goes before its files are deleted. It is also destroyed here rather than by
        // the fixture's destructor: db_ is declared before kinds_ and args_, so it would otherwise
        // outlive the vectors the hook writes to.
        DbDestroyDatabase(nullptr, std::move(db_));
        fs::remove_all(dir_);
        ErrReset();
    }

    void ClearError()
    {
        // Silence is set again after the reset, as in SetUp, so that the failures a test provokes
        // next are recorded under the same setting.
        ErrReset();
        ErrSetSilent(ErrSilence::Silent);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // A file that another program holds open (another run of this one, or the lock a table engine
    // takes for a writer) is refused as a file in use, for writing and for reading, and not as a
    // matter of permissions; once it lets go, the file opens.
    void ExpectRefusedWhileHeld(const std::string& path)
    {
        // An flock lock belongs to the open file description, not to the process. This separate
        // open therefore conflicts with the engine's own just as another program would, and the
        // test needs no second process.
        const int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        // LOCK_NB makes a file that is still locked fail the assertion at once instead of hanging
        // the test.
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        for (const std::uint8_t access : {1, 0}) {
            // Clearing on each pass means that the code checked for reading cannot be the one left
            // over from writing.
            ClearError();
            EXPECT_EQ(DbOpenFile(*db_, path, access).value, -1) << int{access};
            EXPECT_EQ(ErrCodeFull().value, kErrFileLocked.value) << int{access};
            EXPECT_NE(ErrGetInfo().mainText.find("locked by another program"), std::string::npos)
                << ErrGetInfo().mainText;
        }
        ::close(other);
        ClearError();
        EXPECT_GT(DbOpenFile(*db_, path, 1).value, 0);
    }

    FileHandle CreateGeo(const std::string& name, const std::string& description = "Roads")
    {
        // LL is the coordinate system the tests rely on, since a create without a valid one is
        // refused. The handle is returned unchecked: it is -1 after a failure, and callers assert
        // on it.
        const std::string ll = "LL";
        return DbCreateFile(*db_, Path(name), &description, &ll, TbsHandle{});
    }

    std::string Text(FileHandle f, FileAttribute a, std::size_t size = 256)
    {
        FileProp p;
        // Zero means the whole text fitted and 1 means it was cut, so this accepts both and only a
        // refusal fails.
        EXPECT_GE(DbGetFileProp(*db_, f, a, p, size), 0);
        return p.text;
    }

    std::unique_ptr<MapDatabase> db_;
    // The NotifyKind of each notification as a number, in the order of arrival. An entry has the
    // same position in args_ only while both vectors are cleared together; most tests clear just
    // this one.
    std::vector<int> kinds_;
    std::vector<std::intptr_t> args_; // the first argument of each notification
    fs::path dir_;
};

TEST_F(MapDb, StartsItsStoresAndStopsThem)
{
    EXPECT_EQ(db_->started, kDbAllStores);
    EXPECT_NE(db_->layers, nullptr);
    EXPECT_NE(db_->flags, nullptr);
    EXPECT_NE(db_->layerHost, nullptr);
    EXPECT_EQ(DbCurrentDatabase(), db_.get());
    DbDestroyDatabase(nullptr, nullptr);
    // Destroying a null pointer leaves the current database in place.
    EXPECT_EQ(DbCurrentDatabase(), db_.get());
    auto other = DbCreateDatabase(nullptr);
    ASSERT_TRUE(other);
    DbDestroyDatabase(nullptr, std::move(other));
    // The current database does not fall back to db_, although db_ lives on until TearDown. Code
    // that relies on DbCurrentDatabase must therefore expect null while another database still
    // exists.
    EXPECT_EQ(DbCurrentDatabase(), nullptr);
    EXPECT_EQ(ErrCodeFull().value, 0); // closing nothing at shutdown records nothing
}

TEST_F(MapDb, GeographicFileRoundTrip)
{
    const FileHandle f = CreateGeo("roads.zgx");
    // Slot 0 is reserved, so the first file of a fresh database gets handle 1.
    ASSERT_EQ(f.value, 1) << ErrCodeFull().value;
    // A new file's indexes are current: the create's batch holds no index rebuild.
    EXPECT_EQ(kinds_, (std::vector<int>{1, 2}));
    EXPECT_EQ(DbGetFileKind(*db_, f), FileKind::Geographic);
    EXPECT_EQ(Text(f, FileAttribute::Description), "Roads");
    EXPECT_EQ(Text(f, FileAttribute::CoordSysName), "LL");
    EXPECT_EQ(Text(f, FileAttribute::ShortName), "ROADS");
    FileProp p;
    ASSERT_EQ(DbGetFileProp(*db_, f, FileAttribute::KeyField, p, 4), 0);
    EXPECT_EQ(p.number, 1 << 8);
    // The value 256 would fit in two bytes, yet a size of 2 is refused where 4 was accepted. The
    // size has to suit the attribute and not the value it happens to hold; Finished, below, does
    // accept 2.
    EXPECT_EQ(DbGetFileProp(*db_, f, FileAttribute::KeyField, p, 2), -1);
    ASSERT_EQ(DbGetFileProp(*db_, f, FileAttribute::Finished, p, 2), 0);
    EXPECT_EQ(p.number, 1);
    // A cut copy says it was cut, and a path keeps its case; an exact copy that does not fit is
    // refused.
    ASSERT_EQ(DbGetFileProp(*db_, f, FileAttribute::Path, p, 20), 1);
    // A size of 20 yields 19 characters, because one place is kept for the terminating NUL.
    EXPECT_EQ(p.text, Path("roads.zgx").substr(0, 19));
    EXPECT_EQ(DbGetFileProp(*db_, f, FileAttribute::Description, p, 3), -1);

    ASSERT_EQ(DbSetFileProp(*db_, f, FileAttribute::Description, std::string_view("Main roads")), 0);
    // The new description is committed before the close, and DbGetFileInfo then reads it from the
    // closed file, which shows that it reached the disk.
    ASSERT_EQ(DbCommitFile(*db_, f), DbResult::Ok) << ErrCodeFull().value;
    ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
    EXPECT_FALSE(DbIsFileOpen(*db_, f));

    FileInfo info;
    ASSERT_EQ(DbGetFileInfo(*db_, Path("roads.zgx"), info), DbResult::Ok);
    EXPECT_EQ(info.description, "Main roads");
    EXPECT_EQ(info.subkind, FileSubkind::Geographic);
    EXPECT_GT(info.size, 0);

    kinds_.clear();
    const FileHandle g = DbOpenFile(*db_, Path("roads.zgx"), 0);
    // The close freed slot 1, and the next open takes it again. A handle kept from before a close
    // can therefore come to mean a different file.
    ASSERT_EQ(g.value, 1);
    EXPECT_EQ(Text(g, FileAttribute::Description), "Main roads");
    // Opening the file also brought its coordinate system into the map projection.
    EXPECT_EQ(MapProjection().def.name, "LL");
    // The same call succeeded while the file was closed. For an open file it answers NotFound, so
    // callers have to ask through the handle instead.
    EXPECT_EQ(DbGetFileInfo(*db_, Path("roads.zgx"), info), DbResult::NotFound);
    EXPECT_EQ(DbCloseFiles(*db_), DbResult::Ok);
    // Each 1 is matched by a later 2, and pairs can nest: the record reads as one pair, then a
    // pair within a pair. A listener has to count depth rather than treat the first 2 as the end.
    EXPECT_EQ(kinds_, (std::vector<int>{1, 2, 1, 1, 2, 2}));
    // With no file left open, closing them all is a failure with its own code, unlike the
    // destruction of a database that has none.
    EXPECT_EQ(DbCloseFiles(*db_), DbResult::Failed);
    EXPECT_EQ(ErrCodeFull().value, 12410);
}

TEST_F(MapDb, CreateWithABadCoordinateSystemKeepsTheOldFamily)
{
    ASSERT_EQ(CreateGeo("parcels.zgx", "Parcels").value, 1);
    // The family is closed so that its bytes are final and the create below is not refused merely
    // because the file is open.
    ASSERT_EQ(DbCloseFiles(*db_), DbResult::Ok);
    const std::string before = ReadAll(Path("parcels.zgx"));
    const std::string recordsBefore = ReadAll(Path("parcels.zgr"));
    // Without this check, two empty reads would compare equal and the test would prove nothing.
    ASSERT_FALSE(before.empty());

    kinds_.clear();
    const std::string description = "New";
    const std::string unknown = "NOSUCH";
    // A missing name and an unknown one must fail alike. The cast is needed because a braced list
    // of nullptr and a string pointer has no single type to deduce.
    for (const std::string* bad : {static_cast<const std::string*>(nullptr), &unknown}) {
        ClearError();
        EXPECT_EQ(DbCreateFile(*db_, Path("parcels.zgx"), &description, bad, TbsHandle{}).value, -1);
        EXPECT_EQ(ErrCodeFull().value, 33275);
    }
    // Each refused create still sends its closing 2, so a listener is not left inside a batch
    // after a failure.
    EXPECT_EQ(kinds_, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(ReadAll(Path("parcels.zgx")), before);
    EXPECT_EQ(ReadAll(Path("parcels.zgr")), recordsBefore);
    const FileHandle f = DbOpenFile(*db_, Path("parcels.zgx"), 1);
    ASSERT_GT(f.value, 0);
    EXPECT_EQ(Text(f, FileAttribute::Description), "Parcels");
}

TEST_F(MapDb, SaveAsAndCopyRefuseTheSourceAndOpenFiles)
{
    const FileHandle a = CreateGeo("a.zgx", "A");
    const FileHandle b = CreateGeo("b.zgx", "B");
    ASSERT_GT(a.value, 0);
    ASSERT_GT(b.value, 0);
    const std::string bBytes = ReadAll(Path("b.zgx"));

    // The targets are the source itself, the source reached by a detour, and another open file.
    // The second one needs the directory other, made in SetUp, and shows that comparing the path
    // text alone would not be enough.
    for (const std::string& target : {Path("a.zgx"), Path("other/../a.zgx"), Path("b.zgx")}) {
        kinds_.clear();
        ClearError();
        EXPECT_EQ(DbSaveFileAs(*db_, a, target, nullptr, 1), DbResult::Failed) << target;
        EXPECT_EQ(ErrCodeFull().value, 0x7000 | 733);
        // The refusal comes inside a batch that is still closed, and the checks after it show that
        // the slot keeps its file and its description.
        EXPECT_EQ(kinds_, (std::vector<int>{1, 2}));
        EXPECT_TRUE(DbIsFileOpen(*db_, a));
        EXPECT_EQ(Text(a, FileAttribute::Description), "A");
        for (bool move : {false, true})
            EXPECT_EQ(DbCopyFiles(*db_, target, Path("a.zgx"), nullptr, nullptr, move), DbResult::Failed);
    }
    // An open file is protected from deletion too, and the byte comparison shows that none of the
    // refused calls touched b.zgx.
    EXPECT_EQ(DbDeleteFiles(*db_, Path("b.zgx")), DbResult::Failed);
    EXPECT_EQ(ReadAll(Path("b.zgx")), bBytes);
    EXPECT_TRUE(fs::exists(Path("a.zgx")));

    // A fresh name works: the slot now holds the copy, and the original stays on disk.
    const std::string c = "Copy of A";
    kinds_.clear();
    ASSERT_EQ(DbSaveFileAs(*db_, a, Path("c.zgx"), &c, 1), DbResult::Ok) << ErrCodeFull().value;
    EXPECT_EQ(kinds_.front(), 1);
    EXPECT_EQ(kinds_.back(), 2);
    // The handle is unchanged but now stands for c.zgx, so its short name changes from A to C
    // along with the description.
    EXPECT_EQ(Text(a, FileAttribute::Description), "Copy of A");
    EXPECT_EQ(Text(a, FileAttribute::ShortName), "C");
    FileInfo info;
    // DbGetFileInfo answers NotFound for an open file, so success here also shows that a.zgx is no
    // longer held by the slot. Its description is still the old one.
    ASSERT_EQ(DbGetFileInfo(*db_, Path("a.zgx"), info), DbResult::Ok);
    EXPECT_EQ(info.description, "A");
}

TEST_F(MapDb, SameNameAndExtensionCountsAsOpen)
{
    ASSERT_GT(CreateGeo("x.zgx").value, 0);
    const std::string ll = "LL";
    kinds_.clear();
    EXPECT_EQ(DbCreateFile(*db_, Path("other/x.zgx"), nullptr, &ll, TbsHandle{}).value, -1);
    EXPECT_EQ(ErrCodeFull().value, 12494);
    EXPECT_FALSE(fs::exists(Path("other/x.zgx")));
    // This refusal comes before any batch begins, whereas a bad coordinate system is refused
    // inside one and sends 1 and 2.
    EXPECT_TRUE(kinds_.empty());
    // The plain search ignores the folder and the letter case, so both other/x.zgx and X.ZGX find
    // slot 1. Only kFindWholePath tells two folders apart.
    EXPECT_EQ(DbFindOpenFile(*db_, Path("other/x.zgx")).value, 1);
    EXPECT_EQ(DbFindOpenFile(*db_, Path("other/x.zgx"), kFindWholePath).value, -1);
    EXPECT_EQ(DbFindOpenFile(*db_, Path("X.ZGX")).value, 1);
}

TEST_F(MapDb, AFileAnotherProgramHoldsIsReportedInUse)
{
    const FileHandle made = CreateGeo("held.zgx");
    ASSERT_GT(made.value, 0);
    // CreateGeo leaves the file open here, so it is closed first; otherwise this program's own
    // slot would be involved and not just the outside holder.
    ASSERT_EQ(DbCloseFile(*db_, made, 0), DbResult::Ok);
    ExpectRefusedWhileHeld(Path("held.zgx"));
}

TEST_F(MapDb, ATableAnotherProgramHoldsIsReportedInUse)
{
    fs::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/us_states.dbf", Path("held.dbf"));
    ExpectRefusedWhileHeld(Path("held.dbf"));
}

TEST_F(MapDb, MasksSelectByKindAccessAndMark)
{
    const FileHandle geo = CreateGeo("m.zgx");
    // The project is opened with access 0 and counts as read-only, while the created geographic
    // file counts as writable. The cases below depend on that difference.
    const FileHandle project = DbOpenFile(*db_, Path("m.zpr"), 0);
    ASSERT_GT(geo.value, 0);
    ASSERT_GT(project.value, 0);
    struct Case
    {
        FileMask mask;
        int count;
    };
    // A file counts only if it fits the mask in kind, in access and in mark. The project fits
    // Project, ReadOnly and Unmarked, giving 1; changing ReadOnly to Writable gives 0.
    const Case cases[] = {{kMaskAllFiles, 2},
                          {kMaskGeoFiles, 1},
                          {kMaskPlainTables, 0},
                          {kMaskPointTables, 0},
                          {FileMask{kMaskProject | kMaskReadOnly | kMaskUnmarked}, 1},
                          {FileMask{kMaskProject | kMaskWritable | kMaskUnmarked}, 0},
                          {FileMask{kMaskGeographic | kMaskWritable | kMaskMarked}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DbCountFilesByMask(*db_, c.mask), c.count) << c.mask.bits;
    // The mask that counted 0 in the table above counts 1 once the mark is set, with nothing else
    // changed.
    ASSERT_EQ(DbSetFileProp(*db_, geo, FileAttribute::FileMark, std::int32_t{1}), 0);
    EXPECT_EQ(DbCountFilesByMask(*db_, FileMask{kMaskGeographic | kMaskWritable | kMaskMarked}), 1);
    // An empty handle starts the walk, each result is passed back to get the next, and -1 ends it.
    EXPECT_EQ(DbNextFileByMask(*db_, {}, kMaskAllFiles), geo);
    EXPECT_EQ(DbNextFileByMask(*db_, geo, kMaskAllFiles), project);
    EXPECT_EQ(DbNextFileByMask(*db_, project, kMaskAllFiles).value, -1);

    const DlgListHandle list = DbFileListCreate(*db_, kMaskAllFiles);
    ASSERT_EQ(DbFileListCount(list), 2);
    // Each row carries its file handle as the tag and shows the name without the folder. The
    // caller frees the list.
    EXPECT_EQ(DbFileListTag(list, 1), project);
    EXPECT_EQ(DlgListGetText(list, 0, 0).value_or(""), "m.zgx");
    DlgListFree(list);
}

TEST_F(MapDb, SlotsRunOutAt127AndClosedHandlesAreRejected)
{
    // Slots are handed out in rising order from 1, so file p1.zpr gets handle 1 and p127.zpr gets
    // 127. The assertion stops the loop at the first one that differs.
    for (int i = 1; i <= 127; ++i)
        ASSERT_EQ(DbOpenInSlot(*db_, Path("p" + std::to_string(i) + ".zpr"), {}, 0).value, i);
    EXPECT_EQ(DbOpenInSlot(*db_, Path("p128.zpr"), {}, 0).value, -1);
    EXPECT_EQ(ErrCodeFull().value, 37267);
    ClearError();
    // Opening without a layer does not get round the limit, as the file still needs a slot.
    EXPECT_EQ(DbOpenInSlot(*db_, Path("p128.zpr"), {}, 0, kOpenNoLayer).value, -1);
    ASSERT_EQ(DbCloseFile(*db_, FileHandle{5}), DbResult::Ok);
    EXPECT_EQ(DbFileSlotGet(*db_, FileHandle{5}), nullptr);
    // A closed slot is hidden unless the caller asks for free ones with kSlotGetFree. That flag
    // does not open up 0 or 129, which stay null.
    EXPECT_NE(DbFileSlotGet(*db_, FileHandle{5}, kSlotGetFree), nullptr);
    EXPECT_EQ(DbFileSlotGet(*db_, FileHandle{0}, kSlotGetFree), nullptr);
    EXPECT_EQ(db_->files.slots[0].engine, kSlotReserved);
    EXPECT_EQ(db_->files.slots[kDbLastFileSlot].engine, kSlotReserved);
    EXPECT_EQ(DbFileSlotGet(*db_, FileHandle{129}, kSlotGetFree), nullptr);
    std::int64_t size = 0;
    ClearError();
    EXPECT_EQ(DbFileSize(*db_, FileHandle{5}, "", size), DbResult::Failed);
    EXPECT_EQ(ErrCodeFull().value, 32882);
}

TEST_F(MapDb, NotificationsAreSuppressedByKindAndRestored)
{
    // Sends one notification and tells whether the hook received it, starting from an empty record
    // so that earlier ones do not count.
    auto delivered = [&](NotifyKind k) {
        kinds_.clear();
        DbNotifyKind(*db_, k);
        return !kinds_.empty();
    };
    DbNotify(*db_, NotifyOp::Suppress, 4);
    EXPECT_FALSE(delivered(NotifyKind::LinksChanged));
    EXPECT_TRUE(delivered(NotifyKind::BatchEnd));
    DbNotify(*db_, NotifyOp::Suppress, 8);
    // The suppressed kinds form a set. After 4 and 8 are added and 4 is taken out, 8 is still held
    // back and the state stays suppressed; it returns to 0 only when 8 is resumed as well.
    DbNotify(*db_, NotifyOp::Resume, 4);
    EXPECT_FALSE(delivered(NotifyKind::LayerLink));
    EXPECT_EQ(db_->hook.state, kNotifyStateSuppressed);
    DbNotify(*db_, NotifyOp::Resume, 8);
    EXPECT_EQ(db_->hook.state, 0u);
    EXPECT_TRUE(delivered(NotifyKind::LayerLink));

    DbNotify(*db_, NotifyOp::Suppress, 16);
    NotifyHook saved;
    // The saved hook includes what was suppressed at that moment. Restoring it undoes SuppressAll
    // but keeps 16 suppressed, so a caller can silence everything for a while without losing an
    // outer caller's setting.
    ASSERT_EQ(DbSaveNotifyHook(*db_, &saved), 0);
    DbNotify(*db_, NotifyOp::SuppressAll, 0);
    EXPECT_FALSE(delivered(NotifyKind::BatchBegin));
    ASSERT_EQ(DbRestoreNotifyHook(*db_, &saved), 0);
    EXPECT_EQ(db_->hook.suppressed, 16u);
    EXPECT_EQ(db_->hook.state, kNotifyStateSuppressed);
    EXPECT_TRUE(delivered(NotifyKind::BatchBegin));
    EXPECT_EQ(DbSaveNotifyHook(*db_, nullptr), -1);
    EXPECT_EQ(ErrCodeFull().value, 32884);

    // The start value of -1 is neither on nor off, so an option call that wrote nothing would be
    // noticed.
    std::int16_t on = -1;
    EXPECT_EQ(DbGetOption(*db_, 1, &on, 2), 0);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(DbSetOption(*db_, 2, 0), 0);
    EXPECT_EQ(DbGetOption(*db_, 2, &on, 2), 0);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(DbSetOption(*db_, 3, 0), -1);
}

TEST_F(MapDb, GeographicIndexesListAndFindByName)
{
    const FileHandle f = CreateGeo("ix.zgx");
    ASSERT_GT(f.value, 0);
    EXPECT_EQ(DbCountIndexes(*db_, f, kIdxClassKey), 1);
    EXPECT_EQ(DbCountIndexes(*db_, f, kIdxClassBuiltIn), 6);
    // A bare number names a built-in index without a file. There are six, numbered 0 to 5, so 6
    // does not exist with a file or without one.
    EXPECT_TRUE(DbIndexExists(*db_, IndexId{5}));
    EXPECT_FALSE(DbIndexExists(*db_, IndexId{6}));
    EXPECT_TRUE(DbIndexExists(*db_, IndexId::Of(f, 5)));
    EXPECT_FALSE(DbIndexExists(*db_, IndexId::Of(f, 6)));
    // Blanks around the name are ignored, and the result is the id that combines file and number,
    // the same one IndexId::Of builds.
    EXPECT_EQ(DbFindIndexByName(*db_, f, "  spatial "), IndexId::Of(f, 5));
    EXPECT_EQ(DbFindIndexByName(*db_, f, "nothing").value, -1);

    const DlgListHandle list = DbIndexListCreate(*db_, f, {}, kIdxClassNotSpatial);
    ASSERT_TRUE(list);
    // Six built-in indexes less the spatial one leave five rows, with index 0 in row 0 and index 1
    // in row 1.
    ASSERT_EQ(DlgListCounts(list)->rows, 5);
    EXPECT_EQ(DlgListGetTag(list, 0, 0).value_or(0), static_cast<std::uint32_t>(IndexId::Of(f, 0).value));
    EXPECT_EQ(DbListFindTag(*db_, list, static_cast<std::uint32_t>(IndexId::Of(f, 1).value)), 1);
    // A missing tag gives -2 here, not the -1 that the name search returns.
    EXPECT_EQ(DbListFindTag(*db_, list, 999), -2);
    DlgListFree(list);
}

TEST_F(MapDb, ExpressionsEvaluateAndCut)
{
    std::string value = "untouched";
    EXPECT_EQ(DbEvalRecord(*db_, FeatureHandle{}, "1+2", kExprQuiet, value, 256), ExprType::Number);
    double n = 0;
    // A number comes back as the raw bytes of a double inside the string. The size is checked
    // before the bytes are copied out, and memcpy avoids any demand on the string's alignment.
    ASSERT_EQ(value.size(), sizeof n);
    std::memcpy(&n, value.data(), sizeof n);
    EXPECT_EQ(n, 3.0);
    EXPECT_EQ(DbEvalRecord(*db_, FeatureHandle{}, "REPLICATE('x', 255)", kExprQuiet, value, 1000),
              ExprType::Character);
    // The caller allowed 1000 bytes, yet the value ends at kExprValueMax, so a larger size does
    // not bring a longer value.
    EXPECT_EQ(value.size(), kExprValueMax);
    EXPECT_EQ(DbEvalRecord(*db_, FeatureHandle{}, "'abc'", kExprQuiet, value, 2), ExprType::Character);
    // Text that does not fit is cut without an error, and a size of 2 gives two characters: no
    // place is kept for a NUL, unlike the path attribute.
    EXPECT_EQ(value, "ab");
    value = "untouched";
    EXPECT_EQ(DbEvalRecord(*db_, FeatureHandle{}, "1+", kExprQuiet, value, 256), ExprType::Error);
    // A failed evaluation leaves the caller's string alone, so the type returned must be checked
    // before the value is used.
    EXPECT_EQ(value, "untouched");
    // Dates and logicals keep their own forms only when the flags ask for them.
    struct Case
    {
        const char* expression;
        int flags;
        ExprType type;
        std::size_t size;
    };
    // Without kExprIntegerForms a date and a logical both arrive as an 8-byte double typed Number;
    // with it they take 4 bytes and their own type. The flag thus decides how many bytes a caller
    // must copy.
    const Case cases[] = {
        {"CTOD('12/31/1993')", kExprQuiet, ExprType::Number, sizeof(double)},
        {"CTOD('12/31/1993')", kExprQuiet | kExprIntegerForms, ExprType::Date, sizeof(std::int32_t)},
        {"1 < 2", kExprQuiet, ExprType::Number, sizeof(double)},
        {"1 < 2", kExprQuiet | kExprIntegerForms, ExprType::Logical, sizeof(std::int32_t)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DbEvalRecord(*db_, FeatureHandle{}, c.expression, c.flags, value, 256), c.type)
            << c.expression;
        EXPECT_EQ(value.size(), c.size) << c.expression;
    }
    std::int32_t day = 0;
    ASSERT_EQ(DbEvalRecord(*db_, FeatureHandle{}, "CTOD('12/31/1993')", kExprIntegerForms, value, 256),
              ExprType::Date);
    std::memcpy(&day, value.data(), sizeof day);
    EXPECT_EQ(day, 728358);

    // A failure that is not quiet names the expression.
    ClearError();
    EXPECT_EQ(DbEvalRecord(*db_, FeatureHandle{}, "1 +", 0, value, 256), ExprType::Error);
    EXPECT_EQ(ErrCodeFull().value, ErrCodeOfTable(DbfLastExprError(nullptr, nullptr)).value);
    const ErrInfo shown = ErrGetInfo();
    // The expression may be named in either part of the message, so both are searched.
    EXPECT_NE((shown.mainText + shown.detailText).find("1 +"), std::string::npos)
        << shown.mainText << " / " << shown.detailText;
    ClearError();

    EXPECT_FALSE(DbIsExprValid(*db_, LayerId{0}, "NOSUCHCOLUMN + 1", 0));
    EXPECT_TRUE(DbIsExprValid(*db_, LayerId{0}, "2 * 3", 0));
    EXPECT_EQ(DbEvalTypeToValueType(ExprType::Character), 10);
}

// The map database gives the edit store its layers: a new slot has a tag for every layer of the
// open files, so a record stored under a layer comes back listed under it.
TEST_F(MapDb, EditSlotsGetATagForEveryLayer)
{
    // The files of a set share one base name, so all three are copied under the new name c.
    for (const char* ext : {".zgx", ".zgr", ".zgi"})
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                      Path(std::string("c") + ext));
    const FileHandle f = DbOpenFile(*db_, Path("c.zgx"), 0);
    ASSERT_TRUE(f.Valid());
    const LayerId layer = LyrFileLayer(*db_, f.value);
    ASSERT_GE(layer.value, 0);

    // The slot is opened after the file because it gets its tags from the layers of the files open
    // at that time.
    const int slot = EdSlotOpen(db_->indexStores, 4, 4, true);
    ASSERT_GT(slot, 0);
    const std::array<std::uint8_t, 4> data{1, 2, 3, 4};
    ASSERT_EQ(EdPut(db_->indexStores, slot, layer.value, "k", data), 0);
    std::array<std::uint8_t, 4> out{};
    ASSERT_EQ(EdGet(db_->indexStores, slot, layer.value, "k", out), 0);
    EXPECT_EQ(out, data);
    EditCursor cursor;
    // The start value is no valid layer number, so the comparison below passes only if EdFirst
    // reported the layer.
    std::int16_t listed = -1;
    ASSERT_NE(EdFirst(db_->indexStores, slot, cursor, nullptr, out, &listed), nullptr);
    EXPECT_EQ(listed, layer.value);
    EXPECT_EQ(EdSlotClose(db_->indexStores, slot), 0);
    EXPECT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
}

} // namespace

namespace {

TEST_F(MapDb, SubLayersAreAddedOnTopRefusedByTypeAndNameAndRemoved)
{
    const FileHandle f = CreateGeo("roads.zgx");
    ASSERT_GT(f.value, 0);
    kinds_.clear();
    args_.clear();
    const LayerId roads = LyrAddSubLayer(*db_, f.value, "Roads", std::string_view("R"), LayerType::Line);
    ASSERT_TRUE(roads.Valid()) << ErrCodeFull().value;
    const std::vector<int> added{64, 4, 64}; // the layer made, the layer set, the layer added
    ASSERT_EQ(kinds_, added);
    // Both vectors were cleared together, so the second entry from the end belongs to the 4 in the
    // middle, whose argument is the database itself.
    EXPECT_EQ(args_[args_.size() - 2], reinterpret_cast<std::intptr_t>(db_.get()));
    EXPECT_EQ(LyrGetNameText(*db_, roads, kNameShort, kNameWithFile), "ROADS:R");
    const LayerId parks = LyrAddSubLayer(*db_, f.value, "Parks", std::nullopt, LayerType::Region);
    ASSERT_TRUE(parks.Valid());
    EXPECT_GT(LyrOrderGetPos(*db_, parks), LyrOrderGetPos(*db_, roads)) << "a new sub-layer goes on top";

    struct Refused
    {
        const char* name;
        LayerType type;
        std::int32_t error;
    };
    // Each case has one thing wrong: the first repeats a name with an accepted type, the others
    // use new names with refused types.
    for (const Refused& r :
         {Refused{"Roads", LayerType::Line, 8716}, Refused{"Wells", LayerType::Dpoint, 41161},
          Refused{"Notes", LayerType::Notype, 41161}}) {
        SCOPED_TRACE(r.name);
        ClearError();
        kinds_.clear();
        EXPECT_FALSE(LyrAddSubLayer(*db_, f.value, r.name, std::nullopt, r.type).Valid());
        EXPECT_EQ(ErrCodeFull().value, r.error);
        // A refused sub-layer still sends a single 4 but no 64, so a 4 alone does not mean that a
        // layer was added.
        EXPECT_EQ(kinds_, std::vector<int>{4});
    }
    kinds_.clear();
    EXPECT_EQ(LyrRemoveSubLayer(*db_, parks), 0);
    EXPECT_EQ(LyrIsValid(*db_, parks), 0);
    EXPECT_EQ(kinds_.back(), 4);
}

} // namespace

namespace {

/// The length of a header block of an open geographic file, -1 when it cannot be read.
int BlockLength(MapDatabase& db, FileHandle f, int block)
{
    // The null buffer asks for the length only. The slot is indexed without a check, so the handle
    // must belong to an open geographic file.
    return BfReadUserBlock(*db.geo, GeoFileHandle{db.files.slots[f.value].engine}, block, nullptr);
}

TEST_F(MapDb, AFileOfAnotherProgramIsFinishedAtItsFirstCommitWhenWritable)
{
    const FileHandle made = CreateGeo("roads.zgx");
    ASSERT_GT(made.value, 0);
    EXPECT_EQ(BlockLength(*db_, made, kGeoBlockCreator), 12); // the creator text without its NUL
    ASSERT_EQ(DbCloseFile(*db_, made), DbResult::Ok);

    // A set that another program wrote: the system's definition, no creator text.
    const GeoFileHandle other = BfCreateFileSet(*db_->geo, 1, Path("other.zgx"));
    ASSERT_GT(other.value, 0);
    CoordSysDef ll;
    ASSERT_EQ(CrdParseName("LL", ll), 0);
    ASSERT_GE(BfWriteUserBlock(*db_->geo, other, kGeoBlockCoordSys, CoordSysEncode(ll)), 0);
    ASSERT_EQ(BfCloseFileSet(*db_->geo, other), 0);

    const FileHandle readOnly = DbOpenFile(*db_, Path("other.zgx"), 0);
    ASSERT_TRUE(readOnly.Valid()) << ErrCodeFull().value;
    ClearError();
    // The file still needs finishing and cannot be written, so the commit fails, although opening
    // it for reading works.
    EXPECT_EQ(DbCommitFile(*db_, readOnly), DbResult::Failed);
    EXPECT_EQ(ErrCodeFull().value, 13016);
    ASSERT_EQ(DbCloseFile(*db_, readOnly), DbResult::Ok);
    const FileHandle writable = DbOpenFile(*db_, Path("other.zgx"), 1);
    ASSERT_TRUE(writable.Valid());
    // Opening for writing leaves the block empty; it is the commit that fills it, with 12
    // characters and a NUL making 13.
    EXPECT_EQ(BlockLength(*db_, writable, kGeoBlockCreator), 0);
    ASSERT_EQ(DbCommitFile(*db_, writable), DbResult::Ok) << ErrCodeFull().value;
    EXPECT_EQ(BlockLength(*db_, writable, kGeoBlockCreator), 13); // the finishing step writes its NUL
}

} // namespace
