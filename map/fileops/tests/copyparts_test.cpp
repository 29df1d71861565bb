// The header blocks and companion settings that a rewrite carries to its copy, through the real
// map database and geographic engine.
#include "bfnew/gfengine.h"
#include "db/db.h"
#include "dbfixture.h"
#include "fileops/copyparts.h"
#include "geometry/coordsys.h"
#include "lyrnew/flags.h"
#include "lyrnew/store.h"
#include "qel/error.h"
#include "qel/message.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Checks what passes from one geographic file to another beside its features. Each test makes its
// files through the fixture, calls a copy function and reads the copy back through the engine or
// the file system. Block and Description record a failed read as a test failure themselves but
// still return, so the comparison after them runs too.
class CopyParts : public DbFixture
{
protected:
    std::vector<std::uint8_t> Block(FileHandle f, int slot)
    {
        std::vector<std::uint8_t> block;
        EXPECT_GE(BfReadUserBlock(*db_->geo, GeoFileHandle{DbFileSlotGet(*db_, f)->engine}, slot, &block), 0);
        return block;
    }

    std::string Description(FileHandle f)
    {
        FileProp p;
        EXPECT_GE(DbGetFileProp(*db_, f, FileAttribute::Description, p, 256), 0);
        return p.text;
    }
};

TEST_F(CopyParts, HeaderBlocksAndTheDescriptionReachTheCopy)
{
    const FileHandle original = Create("roads.zgx", "Main roads");
    const std::vector<std::uint8_t> extra = {1, 2, 3, 4, 5, 6, 7};
    // Known bytes go into slot 7 before the copy, because two empty blocks would compare equal
    // even if nothing had been copied.
    ASSERT_GE(BfWriteUserBlock(*db_->geo, GeoFileHandle{DbFileSlotGet(*db_, original)->engine}, 7, extra), 0);

    const FileHandle copy = Create("copy.zgx", "Copy");
    ASSERT_EQ(SdbCopyGeoHeader(*db_, original, copy, nullptr), DbResult::Ok);
    EXPECT_EQ(Description(copy), "Main roads");
    for (int slot = kCopiedBlockFirst; slot <= kCopiedBlockLast; ++slot)
        EXPECT_EQ(Block(copy, slot), Block(original, slot)) << slot;
    EXPECT_EQ(Block(copy, 7), extra);

    // The second call runs over the first copy: a null description takes the original's text, a
    // given one replaces it in the copy alone.
    const std::string given = "Roads, compressed";
    ASSERT_EQ(SdbCopyGeoHeader(*db_, original, copy, &given), DbResult::Ok);
    EXPECT_EQ(Description(copy), given);
    EXPECT_EQ(Description(original), "Main roads");
}

TEST_F(CopyParts, TheSettingsFileIsCopiedWhenThereIsOne)
{
    std::ofstream(Path("roads.zgl")) << "TokVfy { 1 1 }\nLyrSett { }\n";
    // Both arguments name the geographic files, and the settings file is looked for and written
    // beside them with the ending .zgl.
    ASSERT_EQ(SdbCopySettingsFile(*db_, Path("roads.zgx"), Path("copy.zgx")), DbResult::Ok);
    std::ifstream in(Path("copy.zgl"));
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "TokVfy { 1 1 }");
    EXPECT_EQ(SdbCopySettingsFile(*db_, Path("none.zgx"), Path("other.zgx")), DbResult::Failed);
    EXPECT_FALSE(fs::exists(Path("other.zgl")));
}

} // namespace
