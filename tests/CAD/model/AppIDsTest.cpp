/*
 * Checks that taking an application id out of its table purges the extended data stored under that
 * id's handle. The fixture adds ids to the drawing, stores counted objects under pairs of entity
 * handle and id handle, and extracts an id from the table again. The tests then compare the number
 * of freed objects with what the drawing still returns for each pair.
 */
#include "CAD/model/AppIDs.h"

#include <gtest/gtest.h>

#include "LayoutFixtures.h"

namespace ravlin {
namespace {

// Extended data of an entity as the database keeps it; counts its frees.
class StoredData : public TkwObject {
public:
    static int Freed;
    ~StoredData() override { ++Freed; }
    bool IsSameValue(const TkwObject* object) const override { return object == this; }
};
int StoredData::Freed = 0;

class AppIDTest : public testing::LayoutDrawingTest {
protected:
    void SetUp() override {
        LayoutDrawingTest::SetUp();
        // The counter is static and outlives a drawing, so each test starts it from zero.
        StoredData::Freed = 0;
    }

    TkwDXFAppID* AddAppID(std::string_view name) {
        auto* app = dynamic_cast<TkwDXFAppID*>(conv->FindOrAddTableEntry(name, csAppID, true));
        EXPECT_NE(app, nullptr);
        if (app) {
            EXPECT_NE(app->Handle(), 0u);
        }
        return app;
    }
    void Store(uint64_t entity, const TkwDXFAppID* app) {
        conv->SetEEDItem(entity, app->Handle(), new StoredData);
    }
    void Delete(TkwDXFAppID* app) {
        // The extracted id is owned here and goes when this returns, so a test must not use the
        // pointer afterwards.
        TkwOwned<> gone(conv->ExtractFromTable(conv->GetSection(csAppID), app));
        ASSERT_EQ(gone.get(), app);
    }
};

TEST_F(AppIDTest, DeletingPurgesItsExtendedData) {
    TkwDXFAppID* mine = AddAppID("MINE");
    TkwDXFAppID* other = AddAppID("OTHER");
    Store(0x100, mine);
    Store(0x100, other);
    Store(0x200, mine);
    Delete(mine);
    EXPECT_EQ(StoredData::Freed, 2);
    EXPECT_NE(conv->GetEEDItem(0x100, other->Handle()), nullptr);
    // The entity left without any extended data loses its collection.
    EXPECT_EQ(conv->EEDItemsCount(0x200), 0);
    EXPECT_EQ(conv->EEDItemsCount(0x100), 1);
}

TEST_F(AppIDTest, WithoutHandleNothingIsPurged) {
    TkwDXFAppID* mine = AddAppID("MINE");
    Store(0x100, mine);
    // The handle is read before it is cleared, since it stays the key of the stored item.
    const uint64_t handle = mine->Handle();
    mine->SetHandle(0);
    Delete(mine);
    EXPECT_EQ(StoredData::Freed, 0);
    EXPECT_NE(conv->GetEEDItem(0x100, handle), nullptr);
}

}  // namespace
}  // namespace ravlin
