// The fixture of tests that work on a map database over the real engines: the system text file,
// silent errors, the coordinate-system kit, a directory of the test's own (with blanks and dots in
// its name), "user" and "system" directories elsewhere that the support layer is pointed at, an
// empty map database, and copies of the sample files. Only modules at or above the map database
// include it.
#pragma once

#include "db/database.h"
#include "db/files.h"
#include "geometry/coordsys.h"
#include "lyrnew/layer.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/support.h"
#include "testsupport/tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

class MapDbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ErrReset();
        ASSERT_EQ(MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX"), MsgFileResult::Ok);
        ErrSetSilent(ErrSilence::Silent);
        CrdKitStart(TAVOR_SYSTEM_DIR);
        temp_.emplace("map tests");
        dir_ = temp_->Dir();
        home_.emplace("map tests home");
        std::filesystem::create_directories(home_->Dir() / "user");
        std::filesystem::create_directories(home_->Dir() / "system");
        SupSetDirectories(home_->File("user"), home_->File("system"));
        db_ = DbCreateDatabase(nullptr);
        ASSERT_TRUE(db_);
    }

    void TearDown() override
    {
        if (db_) {
            if (DbCountFilesByMask(*db_, kMaskAllFiles) > 0)
                DbCloseFiles(*db_);
            DbDestroyDatabase(nullptr, std::move(db_));
        }
        temp_.reset();
        home_.reset();
        // Closing writes settings beside each file, never into the current directory.
        EXPECT_FALSE(std::filesystem::exists(".zgl"));
        ErrReset();
    }

    /// The path of a file in the test's directory.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    /// The path of a file in the user directory, and in the system directory.
    std::string UserPath(const std::string& name) const { return home_->File("user/" + name); }
    std::string SystemPath(const std::string& name) const { return home_->File("system/" + name); }

    /// Copies the members of a sample file set ("us_counties" with ".zgx", ".zgr", ...) into the
    /// test's directory as `as` with the same extensions, and answers the path of `as` + `opened`.
    std::string CopySample(const std::string& sample, std::initializer_list<const char*> exts,
                           const std::string& as, const std::string& opened) const
    {
        for (const char* ext : exts)
            std::filesystem::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/" + sample + ext,
                                       dir_ / (as + ext), std::filesystem::copy_options::overwrite_existing);
        return Path(as + opened);
    }

    /// The text of the pending error (a shown text stays pending while errors are silent).
    static std::string PendingText()
    {
        const ErrInfo info = ErrGetInfo();
        return info.mainText + " " + info.detailText;
    }

    std::unique_ptr<MapDatabase> db_;
    std::filesystem::path dir_;

private:
    std::optional<TestTempDir> temp_;
    std::optional<TestTempDir> home_; // the user and system directories, apart from the files
};
