#include "CAD/model/PostReadPasses.h"

#include <gtest/gtest.h>

#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ImageVariables.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Table.h"

namespace ravlin {
namespace {

constexpr uint64_t RootHandle = 0x0C;

std::vector<std::string> ChildNames(const TkwDXFEntity* group) {
    std::vector<std::string> names;
    for (int32_t i = 0; group && i < group->Count(); ++i)
        names.push_back(group->GetEntity(i)->Name());
    return names;
}

template <class T = TkwDXFDictionary>
T* AddNamed(TkwDXFEntity* owner, std::string_view name, uint64_t handle = 0) {
    auto made = MakeEntity<T>();
    made->SetName(name);
    if (handle) made->SetHandle(handle);
    T* raw = made.get();
    EXPECT_GE(owner->AddEntity(made.release()), 0);
    return raw;
}

class PostReadPasses : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterModelClasses();
        Conv = MakeConverter();
        Objects = Conv->GetSection(csObjects);
    }
    void TearDown() override {
        Conv.reset();
        FreeEntityClassRegistry();
    }
    TkwConverterRef<> Conv;
    TkwDXFGroup* Objects = nullptr;
};

TEST_F(PostReadPasses, StandardDictionariesLeaveTheRootUnderTheirShortNames) {
    TkwDXFEntity* root = AddNamed(Objects, "", RootHandle);
    TkwDXFEntity* plot = AddNamed(root, "ACAD_PLOTSETTINGS");
    AddNamed(plot, "A4 sheet");
    TkwDXFEntity* fileLayouts = AddNamed(root, "ACAD_LAYOUT");
    TkwDXFEntity* raster = AddNamed<TkwCADRasterVariables>(root, "ACAD_IMAGE_VARS");
    AddNamed(root, "MY_OWN_DICTIONARY");
    TkwDXFGroup* ownLayouts = Conv->GetSection(csLayouts);

    LoadStandardDictionaries(Conv.get(), RootHandle);

    // The database's own layouts dictionary stays; the file's stays in the root.
    EXPECT_EQ(Conv->GetSection(csLayouts), ownLayouts);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"ACAD_LAYOUT", "MY_OWN_DICTIONARY"}));
    EXPECT_EQ(root->GetEntity(0), fileLayouts);
    EXPECT_EQ(ChildNames(Objects),
              (std::vector<std::string>{"MLINESTYLES", "LAYOUTS", "IMAGEDEFS", "", "TABLESTYLES",
                                        "PLOTSETTINGS", "RASTERVARIABLES", "WIPEOUTVARIABLES",
                                        "AcDbVariableDictionary", "COLORS", "SCALELIST",
                                        "MATERIALS", "FIELDLIST"}));
    EXPECT_EQ(Objects->FindEntByName("PLOTSETTINGS"), plot);
    EXPECT_EQ(ChildNames(plot), (std::vector<std::string>{"A4 sheet"}));
    EXPECT_EQ(Objects->FindEntByName("RASTERVARIABLES"), raster);
    EXPECT_NE(dynamic_cast<TkwCADWipeoutVariables*>(Objects->FindEntByName("WIPEOUTVARIABLES")),
              nullptr);
    EXPECT_EQ(Conv->GetSection(csTableStyles), Objects->FindEntByName("TABLESTYLES"));
    EXPECT_EQ(Conv->FieldList(), Objects->FindEntByName("FIELDLIST"));
}

TEST_F(PostReadPasses, ADatabaseWithoutItsOwnDictionariesTakesTheFilesOnes) {
    // As after a reader dropped the database's defaults.
    TkwDXFEntity* mlines = Objects->FindEntByName("MLINESTYLES");
    TkwDXFEntity* images = Objects->FindEntByName("IMAGEDEFS");
    TkwOwned<> drop1(Objects->DeleteEntity(Objects->IndexOfEntity(mlines)));
    TkwOwned<> drop2(Objects->DeleteEntity(Objects->IndexOfEntity(images)));
    ASSERT_EQ(Conv->GetSection(csImageDefs), nullptr);
    TkwDXFEntity* root = AddNamed(Objects, "", RootHandle);
    TkwDXFEntity* fileImages = AddNamed(root, "ACAD_IMAGE_DICT");

    LoadStandardDictionaries(Conv.get(), RootHandle);

    EXPECT_EQ(Conv->GetSection(csImageDefs), fileImages);
    EXPECT_EQ(fileImages->Name(), "IMAGEDEFS");
    ASSERT_NE(Conv->GetSection(csMLineStyles), nullptr);
    EXPECT_EQ(Conv->GetSection(csMLineStyles)->Name(), "MLINESTYLES");
    EXPECT_EQ(root->Count(), 0);
}

TEST_F(PostReadPasses, EmptyObjectsGetALayoutsDictionary) {
    Objects->Clear(true);
    ASSERT_EQ(Conv->GetSection(csLayouts), nullptr);

    LoadStandardDictionaries(Conv.get(), RootHandle);

    // Once OBJECTS holds it, the other rows look for the root, which such a file lacks.
    EXPECT_EQ(ChildNames(Objects), (std::vector<std::string>{"LAYOUTS"}));
    ASSERT_NE(Conv->GetSection(csLayouts), nullptr);
    EXPECT_EQ(Conv->GetSection(csLayouts), Objects->GetEntity(0));
}

TEST_F(PostReadPasses, AnUnknownRootMovesNothing) {
    TkwDXFEntity* root = AddNamed(Objects, "", RootHandle);
    AddNamed(root, "ACAD_PLOTSETTINGS");
    const auto before = ChildNames(Objects);

    LoadStandardDictionaries(Conv.get(), RootHandle + 1);

    EXPECT_EQ(ChildNames(Objects), before);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"ACAD_PLOTSETTINGS"}));
}

}  // namespace
}  // namespace ravlin
