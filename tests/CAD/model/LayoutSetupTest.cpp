/*
 * Checks SetupReadLayouts, which puts the layouts of a drawing in order after a read. The tests
 * add space blocks and layouts, make the call and look at names, blocks, the default index and
 * what was freed. The model layout leads, the others follow by handle, paper layouts without
 * content are dropped, and TileMode picks the current one. Entities reported to the callback may
 * be gone afterwards, so their pointers are only counted or compared, not followed.
 */
#include "CAD/model/LayoutSetup.h"

#include <gtest/gtest.h>

#include <vector>

#include "CAD/model/Layouts.h"
#include "CAD/model/Sections.h"
#include "LayoutFixtures.h"

namespace ravlin {
namespace {

using testing::BoxEntity;
using testing::TestBlock;

// The default drawing holds "Model" and "Layout1" without blocks, as a database emptied for a
// read does.
class LayoutSetupTest : public testing::LayoutDrawingTest {
protected:
    TkwDXFEntity* AddBlock(std::string_view name) {
        // The drawing takes ownership before the section lists the block, so the plain pointer
        // stays usable after this function.
        TkwDXFEntity* block = conv->Adopt(NewEntityOfClass("TkwDXFBlock"));
        block->SetName(name);
        EXPECT_GE(conv->GetSection(csBlocks)->AddEntity(block), 0);
        return block;
    }

    TkwDXFLayout* Layout(int32_t i) const {
        return dynamic_cast<TkwDXFLayout*>(conv->GetLayout(i));
    }

    // With withContent false the layout has no children, which is what makes the setup drop a
    // paper layout.
    TkwDXFLayout* AddLayout(std::string_view name, uint64_t handle, TkwDXFEntity* block,
                            bool withContent) {
        auto* raw = conv->MakeObject<TkwDXFLayout>();
        raw->SetName(name);
        raw->SetHandle(handle);
        EXPECT_GE(conv->AddLayout(raw), 0);
        raw->SetPaperSpaceBlock(block);
        if (withContent) Fill(raw);
        return raw;
    }

    static void Fill(TkwDXFLayout* layout) {
        EXPECT_GE(AddOwnedEntity(layout, MakeEntity<BoxEntity>()), 0);
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int32_t i = 0; i < conv->LayoutsCount(); ++i)
            names.push_back(conv->GetLayout(i)->Name());
        return names;
    }
};

TEST_F(LayoutSetupTest, SpaceBlocksTakeTheLayoutsWithoutBlocks) {
    TkwDXFEntity* model = AddBlock("*MODEL_SPACE");
    TkwDXFEntity* paper = AddBlock("*PAPER_SPACE");
    std::vector<TkwDXFEntity*> freed;
    SetupReadLayouts(*conv, model, paper, [&](TkwDXFEntity* e) { freed.push_back(e); });
    // The empty paper layout goes; its block, the second, stays.
    ASSERT_EQ(Names(), std::vector<std::string>{"Model"});
    EXPECT_EQ(Layout(0)->AssignedPaperSpaceBlock(), model);
    ASSERT_EQ(freed.size(), 1u);
    EXPECT_EQ(conv->GetSection(csBlocks)->IndexOfEntity(paper) >= 0, true);
    EXPECT_EQ(TestBlock::Freed, 0);
}

TEST_F(LayoutSetupTest, ModelFirstOthersByHandleEmptyOnesDroppedFromTheBack) {
    TkwDXFEntity* model = AddBlock("*MODEL_SPACE");
    TkwDXFEntity* paper = AddBlock("*PAPER_SPACE");
    // Model has the highest handle and must still lead. The others sort as Early 0x20, Sheet 0x30,
    // Empty 0x50, Late 0x70; with Empty dropped, Sheet ends at index 2.
    Layout(0)->SetHandle(0x90);
    Layout(1)->SetHandle(0x30);
    Layout(1)->SetName("Sheet");
    AddLayout("Late", 0x70, AddBlock("*PAPER_SPACE2"), true);
    TkwDXFEntity* emptyBlock = AddBlock("*PAPER_SPACE1");
    TkwDXFLayout* empty = AddLayout("Empty", 0x50, emptyBlock, false);
    // Extension dictionaries of the layout and the block that go.
    TkwDXFEntity* dictionary = NewEntityOfClass("TkwDXFDictionary").release();
    ASSERT_GE(conv->GetSection(csObjects)->AddEntity(dictionary), 0);
    emptyBlock->SetHandle(0x51);
    // Gives the block and the layout an entry each under their handles. Without these the null
    // checks at the end would pass whether or not the setup removes such entries.
    ASSERT_GE(conv->SetEntityDictionary(emptyBlock, dictionary), 0);
    ASSERT_GE(conv->SetEntityDictionary(empty, dictionary), 0);
    AddLayout("Early", 0x20, AddBlock("*PAPER_SPACE3"), true);
    Layout(1)->SetPaperSpaceBlock(paper);  // the file's "Sheet" holds the paper block
    Fill(Layout(1));
    conv->HeadVarStructPtr()->TileMode = 0;
    std::vector<TkwDXFEntity*> freed;
    SetupReadLayouts(*conv, model, paper, [&](TkwDXFEntity* e) { freed.push_back(e); });

    EXPECT_EQ(Names(), (std::vector<std::string>{"Model", "Early", "Sheet", "Late"}));
    EXPECT_EQ(Layout(0)->AssignedPaperSpaceBlock(), model);
    // The layout is reported before its block. This block is neither of the two passed to the
    // setup, so it goes with its layout.
    EXPECT_EQ(freed, (std::vector<TkwDXFEntity*>{empty, emptyBlock}));
    EXPECT_EQ(TestBlock::Freed, 1);
    EXPECT_EQ(conv->GetDictionary(0x50), nullptr) << "no record keeps the freed layout";
    EXPECT_EQ(conv->GetDictionary(0x51), nullptr) << "no record keeps the freed block";
    // TILEMODE 0: the paper block's layout is current.
    EXPECT_EQ(conv->DefaultLayoutIndex, 2);
}

TEST_F(LayoutSetupTest, NewLayoutsWhenNoneIsFreeAndTheModelCurrentWithTileMode) {
    // Both default layouts get a block and content, so neither is free for the space blocks and
    // the setup has to make new ones.
    for (int32_t i = 0; i < 2; ++i) {
        Layout(i)->SetHandle(0x40 + i);
        Layout(i)->SetName(i == 0 ? "Other0" : "Other1");
        Layout(i)->SetPaperSpaceBlock(AddBlock(i == 0 ? "*OTHER0" : "*OTHER1"));
        Fill(Layout(i));
    }
    TkwDXFEntity* model = AddBlock("*MODEL_SPACE");
    TkwDXFEntity* paper = AddBlock("*PAPER_SPACE");
    conv->HeadVarStructPtr()->TileMode = 1;
    // Starts at 1 so that the 0 at the end shows the index was really set.
    conv->DefaultLayoutIndex = 1;
    // The callback may be left out.
    SetupReadLayouts(*conv, model, paper);
    // A new "Model" leads; the new "Layout1" has nothing and is dropped again.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Model", "Other0", "Other1"}));
    EXPECT_EQ(Layout(0)->AssignedPaperSpaceBlock(), model);
    EXPECT_EQ(conv->DefaultLayoutIndex, 0);
}

TEST_F(LayoutSetupTest, TheSpaceBlocksStayWhenTheirEmptyLayoutsGo) {
    TkwDXFEntity* model = AddBlock("*MODEL_SPACE");
    TkwDXFEntity* paper = AddBlock("*PAPER_SPACE");
    Layout(1)->SetHandle(0x30);
    // With a block and content of its own this layout is kept, and it cannot take the paper block.
    Layout(1)->SetPaperSpaceBlock(AddBlock("*PAPER_SPACE0"));
    Fill(Layout(1));
    // Holds the paper block but no children. The layout is dropped while the block is spared,
    // because it is the one passed to the setup as paper space.
    AddLayout("Sheet", 0x90, paper, false);
    std::vector<TkwDXFEntity*> freed;
    SetupReadLayouts(*conv, model, paper, [&](TkwDXFEntity* e) { freed.push_back(e); });
    EXPECT_EQ(Names(), (std::vector<std::string>{"Model", "Layout1"}));
    EXPECT_EQ(freed.size(), 1u) << "the layout only";
    EXPECT_GE(conv->GetSection(csBlocks)->IndexOfEntity(paper), 0);
    EXPECT_EQ(TestBlock::Freed, 0);
}

TEST_F(LayoutSetupTest, CurrentLayoutRemovedAsEmptyLeavesTheDefaultIndex) {
    TkwDXFEntity* model = AddBlock("*MODEL_SPACE");
    TkwDXFEntity* paper = AddBlock("*PAPER_SPACE");
    conv->HeadVarStructPtr()->TileMode = 0;
    // No layout has index 7, so finding it again shows that nothing was written. TileMode 0 asks
    // for the paper layout, but that one has just been removed as empty.
    conv->DefaultLayoutIndex = 7;
    SetupReadLayouts(*conv, model, paper);
    EXPECT_EQ(conv->LayoutsCount(), 1);
    EXPECT_EQ(conv->DefaultLayoutIndex, 7);
}

TEST_F(LayoutSetupTest, NoLayoutsSectionChangesNothing) {
    conv->SetSection(csLayouts, nullptr);
    SetupReadLayouts(*conv, AddBlock("*MODEL_SPACE"), AddBlock("*PAPER_SPACE"));
    // The setup must not create the section it finds absent.
    EXPECT_EQ(conv->GetSection(csLayouts), nullptr);
}

}  // namespace
}  // namespace ravlin
