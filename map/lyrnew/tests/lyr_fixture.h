// A map database with the layer store and the flag store, and files put into its slots as the
// file drivers leave them after an open.
#pragma once

#include "db/database.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/store.h"
#include "qel/error.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

class LayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ErrReset();
        db = DbCreateDatabase(nullptr);
        ASSERT_TRUE(db);
        ASSERT_EQ(LyrStoreCreate(*db), 0);
        ASSERT_EQ(FlgCreateStore(*db), 0);
    }

    void TearDown() override
    {
        FlgDestroyStore(*db);
        LyrStoreDestroy(*db);
        DbDestroyDatabase(nullptr, std::move(db));
    }

    /// Puts an open file of the kind into slot n.
    FileSlot& OpenFile(int n, const std::string& shortName, FileKind kind, bool writable = true,
                       FileSubkind subkind = FileSubkind::None)
    {
        FileSlot& slot = db->files.slots[static_cast<std::size_t>(n)];
        slot.engine = n;
        slot.shortName = shortName;
        slot.kind = kind;
        slot.access = writable ? 1 : 0;
        slot.desc.subkind = subkind;
        slot.role = subkind;
        return slot;
    }

    /// A layer of a file; fails the test when it cannot be made.
    LayerId Make(FileSlot& slot, const std::string& text, LayerType type)
    {
        const LayerId id = LyrCreate(*db, text, 0, type, slot);
        EXPECT_GE(id.value, 0) << text;
        return id;
    }

    LayerRecord& Rec(LayerId id) { return *LyrPeek(*db, id); }

    std::unique_ptr<MapDatabase> db;
};
