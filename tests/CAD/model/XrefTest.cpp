/*
 * Exercises external references end to end, with real files in a temporary folder and a small
 * reader for .stb files. A host drawing read by StubImage makes blocks that name other files;
 * their extension leads back to StubImage, so nested files pass through the same read counter and
 * preview log. The fixture registers the classes before each test and removes them afterwards.
 * Visit runs a drawing pass over the host, which shows how much of the nested drawings is met.
 */
#include "CAD/model/Xref.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "CAD/base/ShxFontList.h"
#include "CAD/base/StringList.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EffectiveProperties.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/FileExtensionRegistry.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/XrefFiles.h"
#include "CAD/model/XrefInsert.h"

namespace ravlin {
namespace {

namespace fs = std::filesystem;

// An image class for the test's own drawing files, one command a line: "line X" adds a line
// starting at X to the model space, "xref PATH" an insert of a block referencing PATH, and
// "fail" makes the read throw.
class StubImage : public TkwConverterOwner {
public:
    // Counts reads by file name without its folder, so files of one name in different folders
    // would share a count. It is static because nested images are made by the class factory, out
    // of the test's reach; SetUp clears it.
    static inline std::map<std::string, int> Reads;
    // Whether each read was asked for the stored preview only.
    static inline std::vector<bool> PreviewAsked;

    StubImage() : FConverter(MakeConverter<>()) {}

    TkwDXFConverter* Converter() const override { return FConverter.get(); }
    // Takes a reference on the source's converter before holding it in place of the own one.
    // Afterwards both images answer the same Converter(), which is how two references to one file
    // can share a drawing.
    void ShareDrawing(const TkwConverterOwner& source) override {
        source.Converter()->Reference();
        FConverter.reset(source.Converter());
    }
    // The read is counted and the preview setting noted before the file is parsed, so a file that
    // says "fail" still leaves its trace in both. Words are split at white space, so a path after
    // "xref" must not contain blanks.
    void LoadFromFile(const std::string& fileName) override {
        TkwDXFConverter* conv = FConverter.get();
        conv->SetFileName(fs::path(fileName).filename().string());
        ++Reads[conv->FileName()];
        PreviewAsked.push_back(ReadDwgPreviewImages());
        std::ifstream in(fileName);
        std::string command, arg;
        while (in >> command) {
            if (command == "fail") throw std::runtime_error("unreadable");
            in >> arg;
            if (command == "line") AddLine(*conv, std::stod(arg));
            if (command == "xref") AddXrefInsert(*conv, arg);
        }
    }

    static TkwDXFLine* AddLine(TkwDXFConverter& conv, double x) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetLine({{x, 0, 0}, {x, 1, 0}});
        // The plain pointer is taken before the move, since ownership passes to the model space
        // block; it stays usable for as long as the block keeps the line.
        TkwDXFLine* raw = line.get();
        AddOwnedEntity(conv.ModelSpaceBlock(), std::move(line));
        conv.Loads(raw);
        return raw;
    }
    // As a reader does: an external-reference block by its path, then an insert of it.
    static TkwDXFInsert* AddXrefInsert(TkwDXFConverter& conv, std::string_view path) {
        // The block's name comes from the number of blocks already there, which gives each
        // reference in a drawing a name of its own, even when two name the same path.
        auto* block = dynamic_cast<TkwDXFBlock*>(
            conv.NewNamedEntity(conv.GetSection(csBlocks), "TkwDXFBlock",
                                "X" + std::to_string(conv.GetCount(csBlocks))));
        // Flag and path are set before the insert is made and passed to Loads. When LoadFromFile
        // returns, the tests already find the referenced file read.
        block->SetFlags(TkwDXFBlock::FlagXref);
        block->SetXrefPath(path);
        auto insert = MakeEntity<TkwDXFInsert>();
        insert->SetBlock(block);
        TkwDXFInsert* raw = insert.get();
        AddOwnedEntity(conv.ModelSpaceBlock(), std::move(insert));
        conv.Loads(raw);
        return raw;
    }

private:
    TkwConverterRef<> FConverter;
};

// The class object is a local static, so SetUp, TearDown and the AddXRef calls all use the same
// one, and it outlives each fixture.
const TkwImageClass& StubClass() {
    static const TkwImageClass c("StubImage", nullptr,
                                 [] { return std::make_unique<StubImage>(); });
    return c;
}

class XrefTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Empties the registry first, so that each test starts from the model classes alone,
        // whatever ran before.
        FreeEntityClassRegistry();
        RegisterModelClasses();
        RegisterFileExtension("stb", StubClass());
        StubImage::Reads.clear();
        StubImage::PreviewAsked.clear();
        dir = fs::temp_directory_path() / ("xref-load-" + std::to_string(getpid()));
        // Clears what an interrupted run with the same process id may have left, since several
        // tests depend on a file being absent.
        fs::remove_all(dir);
        fs::create_directories(dir / "lib");
        host = std::make_unique<StubImage>();
    }
    void TearDown() override {
        // The host is destroyed while the classes are still registered, the reverse of the order
        // in SetUp.
        host.reset();
        UnregisterFileExtensions(StubClass());
        FreeEntityClassRegistry();
        fs::remove_all(dir);
    }

    std::string Write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        std::ofstream(p) << text;
        return p.string();
    }
    TkwDXFConverter* Host() const { return host->Converter(); }
    // The entities a drawing pass of the host's model space meets, in order.
    std::vector<TkwDXFEntity*> Visit() {
        TkwCADIterate params{};
        Host()->SetParams(&params);
        std::vector<TkwDXFEntity*> seen;
        auto* model = dynamic_cast<TkwDXFGroup*>(Host()->ModelSpaceBlock());
        model->Iterate(Host(),
                       [&](TkwDXFEntity* e) {
                           seen.push_back(e);
                           return 1;
                       },
                       {});
        Host()->SetParams(nullptr);
        return seen;
    }
    // Lets a test state its result in lines alone, as the pass may also meet inserts and other
    // entities.
    static int CountLines(const std::vector<TkwDXFEntity*>& seen) {
        return int(std::count_if(seen.begin(), seen.end(),
                                 [](TkwDXFEntity* e) { return e->EntType() == ceLine; }));
    }

    fs::path dir;
    std::unique_ptr<StubImage> host;
};

// The Windows folder in the given path does not exist here, so only the file name is of use: it is
// tried in each search folder in turn. The first folder is missing and is passed over, the second
// has the file.
TEST_F(XrefTest, FileInASearchFolderLoadsThroughTheClassOfItsExtension) {
    Write("lib/plan.stb", "line 1 line 2");
    TkwStringList paths;
    paths.Add((dir / "missing").string());
    paths.Add((dir / "lib").string());
    auto xref = MakeEntity<TkwDXFXref>();
    ASSERT_TRUE(xref->LoadFromPath(Host(), "C:\\drawings\\plan.stb", &paths));
    EXPECT_EQ(xref->Name(), "plan");
    EXPECT_EQ(fs::path(xref->Path()), dir / "lib" / "plan.stb");
    ASSERT_NE(xref->CADImage(), nullptr);
    TkwDXFConverter* nested = xref->CADImage()->Converter();
    EXPECT_EQ(nested->ModelSpaceBlock()->Count(), 2);
    // The nested drawing knows both the drawing it belongs to and the reference that holds it; the
    // checks for cycles and the search for a resolver go up these links.
    EXPECT_EQ(nested->OwnerConverter, Host());
    EXPECT_EQ(nested->ContainerXref, xref.get());
}

TEST_F(XrefTest, MissingFileLeavesNoImageButItsName) {
    auto xref = MakeEntity<TkwDXFXref>();
    EXPECT_FALSE(xref->LoadFromPath(Host(), (dir / "gone.stb").string(), nullptr));
    EXPECT_EQ(xref->CADImage(), nullptr);
    EXPECT_EQ(xref->Name(), "gone");
    // A network path is never looked up; only a resolver can supply the file.
    EXPECT_FALSE(xref->LoadFromPath(Host(), "\\\\server\\share\\gone.stb", nullptr));
}

// The chain is host, owner, root. The host has no resolver of its own, so the owner's is asked; it
// supplies a file, and the root's counter stays at 0.
TEST_F(XrefTest, OnlyTheFirstResolverUpTheOwnerChainIsAsked) {
    const std::string real = Write("real.stb", "line 5");
    auto owner = MakeConverter<>();
    Host()->OwnerConverter = owner.get();
    int ownerCalls = 0, rootCalls = 0;
    owner->OnXRefResolve = [&](TkwDXFEntity*, std::string& name, bool& ok) {
        ++ownerCalls;
        name = real;
        ok = true;
    };
    auto root = MakeConverter<>();
    owner->OwnerConverter = root.get();
    root->OnXRefResolve = [&](TkwDXFEntity*, std::string&, bool&) { ++rootCalls; };

    auto xref = MakeEntity<TkwDXFXref>();
    EXPECT_TRUE(xref->LoadFromPath(Host(), "\\\\server\\share\\plan.stb", nullptr));
    EXPECT_EQ(ownerCalls, 1);
    EXPECT_EQ(rootCalls, 0);
    ASSERT_NE(xref->CADImage(), nullptr);
    // The name follows the file the resolver supplied, not the path that was asked for.
    EXPECT_EQ(xref->Name(), "real");
    // The owner is a local of this test and is gone before TearDown destroys the host, so the link
    // must be cut here.
    Host()->OwnerConverter = nullptr;
}

// A resolver that answers ok is not simply believed: the name it gives must still be a file, or
// nothing is loaded.
TEST_F(XrefTest, AResolverNamingSomethingOtherThanAFileLoadsNothing) {
    Host()->OnXRefResolve = [&](TkwDXFEntity*, std::string& name, bool& ok) {
        name = dir.string();  // a folder
        ok = true;
    };
    auto xref = MakeEntity<TkwDXFXref>();
    EXPECT_FALSE(xref->LoadFromPath(Host(), "plan.stb", nullptr));
    EXPECT_EQ(xref->CADImage(), nullptr);
}

TEST_F(XrefTest, AFailedReadAnswersFalseLeavesNoImageAndTheNextLoadWorks) {
    const std::string bad = Write("bad.stb", "fail");
    const std::string good = Write("good.stb", "line 1");
    auto xref = MakeEntity<TkwDXFXref>();
    EXPECT_FALSE(xref->LoadFromPath(Host(), bad, nullptr));
    EXPECT_EQ(xref->CADImage(), nullptr);
    // The name is set even though the read threw, so the caller can still tell which reference
    // failed.
    EXPECT_EQ(xref->Name(), "bad");
    // Nothing of the failed load is left holding the next one up.
    EXPECT_TRUE(xref->LoadFromPath(Host(), good, nullptr));
    EXPECT_NE(xref->CADImage(), nullptr);
}

TEST_F(XrefTest, ReferencedDrawingIsDrawnAsTheBlocksContent) {
    const std::string plan = Write("plan.stb", "line 1 line 2");
    host->LoadFromFile(Write("host.stb", "line 0 xref " + plan));
    const auto seen = Visit();
    // One line of the host's own and two from plan.stb, met through the insert of the reference's
    // block.
    EXPECT_EQ(CountLines(seen), 3);
    ASSERT_EQ(Host()->XRefs().size(), 1u);
    auto* xref = dynamic_cast<TkwDXFXref*>(Host()->XRefs()[0]);
    ASSERT_NE(xref, nullptr);
    // The reference and its block point at each other; either can be reached from the other.
    EXPECT_EQ(xref->OwnerBlock()->Xref(), xref);
    EXPECT_EQ(xref->CADImage()->Converter()->OwnerConverter, Host());
}

// The layers of a referenced drawing stand for the host's layers named after the reference's
// block: their entities take the host layer's state.
TEST_F(XrefTest, LayersOfAReferenceAreTheHostsLayersOfTheBlocksName) {
    const std::string plan = Write("plan.stb", "line 1");
    host->LoadFromFile(Write("host.stb", "xref " + plan));
    ASSERT_EQ(Host()->XRefs().size(), 1u);
    auto* xref = dynamic_cast<TkwDXFXref*>(Host()->XRefs()[0]);
    ASSERT_NE(xref, nullptr);
    TkwDXFConverter* nested = xref->CADImage()->Converter();
    const std::string block = xref->OwnerBlock()->Name();
    // LayerByName makes a layer that is not there yet, as none of these files defines one. The
    // host therefore gets the layer for WALLS here, and must not be asked for the one matching
    // OTHER, or the null check below would no longer hold.
    auto* hostWalls = dynamic_cast<TkwDXFLayer*>(Host()->LayerByName(block + "|WALLS"));
    auto* walls = dynamic_cast<TkwDXFLayer*>(nested->LayerByName("WALLS"));
    auto* other = dynamic_cast<TkwDXFLayer*>(nested->LayerByName("OTHER"));
    auto* zero = dynamic_cast<TkwDXFLayer*>(nested->LayerByName("0"));
    ASSERT_TRUE(hostWalls && walls && other && zero);
    EXPECT_EQ(walls->MainDrawingLayer(), hostWalls);
    // Layer "0" is matched by its bare name, without the block's name and the bar in front.
    EXPECT_EQ(zero->MainDrawingLayer(), Host()->LayerByName("0"));
    EXPECT_EQ(other->MainDrawingLayer(), nullptr) << "the host has no such layer";
    EXPECT_EQ(hostWalls->MainDrawingLayer(), nullptr) << "the host is no reference";

    auto line = MakeEntity<TkwDXFLine>();
    line->SetLayer(walls);
    // Without an insert the entity's own layer decides: WALLS gives way to the host's layer, while
    // OTHER, which has no counterpart there, stays itself.
    EXPECT_EQ(ResolveEntityLayer(line.get(), nullptr), hostWalls);
    line->SetLayer(other);
    EXPECT_EQ(ResolveEntityLayer(line.get(), nullptr), other);

    // Inside an insert of the referenced drawing, an entity on layer "0" takes the host layer
    // the insert's layer stands for.
    auto insert = MakeEntity<TkwDXFInsert>();
    insert->SetLayer(walls);
    line->SetLayer(zero);
    EXPECT_EQ(ResolveEntityLayer(line.get(), insert.get()), hostWalls);
    insert->SetLayer(other);
    EXPECT_EQ(ResolveEntityLayer(line.get(), insert.get()), other);
}

// Two failures with different outcomes. The file whose read throws loses its reference, so XRefs()
// holds one entry, not two; the file that no class reads keeps a reference that has a name but no
// image.
TEST_F(XrefTest, ABlockWhoseFileCannotBeReadKeepsNoReferenceAndNoEntities) {
    const std::string bad = Write("bad.stb", "fail");
    const std::string plain = Write("plain.txt", "line 1");  // found; no class reads it
    host->LoadFromFile(Write("host.stb", "line 0 xref " + bad + " xref " + plain));
    EXPECT_EQ(StubImage::Reads["bad.stb"], 1);
    ASSERT_EQ(Host()->XRefs().size(), 1u);
    auto* kept = dynamic_cast<TkwDXFXref*>(Host()->XRefs()[0]);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Name(), "plain");
    EXPECT_EQ(kept->CADImage(), nullptr);
    // Entity 0 is the host's own line, so entity 1 is the insert of the block for bad.stb. Insert
    // and block both survive the failed read; the block is merely empty.
    auto* insert = dynamic_cast<TkwDXFInsert*>(Host()->ModelSpaceBlock()->GetEntity(1));
    ASSERT_NE(insert, nullptr);
    TkwDXFBlock* failed = insert->Block();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->Xref(), nullptr);
    EXPECT_EQ(failed->Count(), 0);
    EXPECT_EQ(CountLines(Visit()), 1);
}

// The second reference finds the drawing already loaded and shares it. Each has its own image
// object, but both images answer one converter, so there is one read and the single line is still
// drawn twice, once for each insert.
TEST_F(XrefTest, TwoBlocksOfOneFileShareOneDrawing) {
    const std::string plan = Write("plan.stb", "line 1");
    host->LoadFromFile(Write("host.stb", "xref " + plan + " xref " + plan));
    EXPECT_EQ(StubImage::Reads["plan.stb"], 1);
    ASSERT_EQ(Host()->XRefs().size(), 2u);
    auto* a = dynamic_cast<TkwDXFXref*>(Host()->XRefs()[0]);
    auto* b = dynamic_cast<TkwDXFXref*>(Host()->XRefs()[1]);
    ASSERT_TRUE(a->CADImage() && b->CADImage());
    EXPECT_NE(a->CADImage(), b->CADImage());
    EXPECT_EQ(a->CADImage()->Converter(), b->CADImage()->Converter());
    EXPECT_EQ(CountLines(Visit()), 2);
}

// The host is itself the file its reference names. The file is not read a second time and the
// reference adds nothing, so the one line is met once.
TEST_F(XrefTest, ADrawingReferencingItselfDrawsItsContentOnce) {
    host->LoadFromFile(Write("self.stb", "line 1 xref " + (dir / "self.stb").string()));
    EXPECT_EQ(StubImage::Reads["self.stb"], 1);
    EXPECT_EQ(CountLines(Visit()), 1);
}

TEST_F(XrefTest, CyclesOfReferencesLoadEachFileOnceAndEnd) {
    // a -> b -> a: the nested b does not load the root again.
    Write("a.stb", "line 1 xref " + (dir / "b.stb").string());
    Write("b.stb", "line 2 xref " + (dir / "a.stb").string());
    host->LoadFromFile((dir / "a.stb").string());
    EXPECT_EQ(StubImage::Reads["a.stb"], 1);
    EXPECT_EQ(StubImage::Reads["b.stb"], 1);
    EXPECT_EQ(CountLines(Visit()), 2);

    // r -> c -> d -> c: d finds c being loaded further up and leaves it to be drawn there.
    StubImage::Reads.clear();
    Write("c.stb", "line 3 xref " + (dir / "d.stb").string());
    Write("d.stb", "line 4 xref " + (dir / "c.stb").string());
    // A second image is used because the host already holds the first cycle. Visit works on the
    // host only, so the pass is written out below for this one.
    auto other = std::make_unique<StubImage>();
    other->LoadFromFile(Write("r.stb", "xref " + (dir / "c.stb").string()));
    EXPECT_EQ(StubImage::Reads["c.stb"], 1);
    EXPECT_EQ(StubImage::Reads["d.stb"], 1);
    TkwCADIterate params{};
    TkwDXFConverter* conv = other->Converter();
    conv->SetParams(&params);
    int lines = 0;
    // The comma makes the callback return 1 for each entity, while the comparison before it adds 1
    // to the count for a line and 0 for anything else.
    dynamic_cast<TkwDXFGroup*>(conv->ModelSpaceBlock())
        ->Iterate(conv, [&](TkwDXFEntity* e) { return lines += e->EntType() == ceLine, 1; }, {});
    conv->SetParams(nullptr);
    EXPECT_GE(lines, 2);  // the pass ends: each reference enters a drawing once at most
}

TEST_F(XrefTest, AddXRefPlacesTheDrawingInModelSpace) {
    auto image = std::make_unique<StubImage>();
    image->LoadFromFile(Write("Plan.stb", "line 7"));
    // Taken before the image is moved into AddXRef, to show later that the block holds this very
    // drawing and not one read anew from the path.
    TkwDXFConverter* nested = image->Converter();
    TkwDXFInsert* insert = AddXRef(*Host(), std::move(image), &StubClass(),
                                   (dir / "Plan.stb").string(), {10, 0, 0}, {2, 2, 1}, 90, nullptr);
    ASSERT_NE(insert, nullptr);
    TkwDXFBlock* block = insert->Block();
    ASSERT_NE(block, nullptr);
    // The block is named after the file, without folder and extension, and its letter case is
    // kept.
    EXPECT_EQ(block->Name(), "Plan");
    EXPECT_EQ(Host()->BlockByName("Plan"), block);
    EXPECT_TRUE(block->IsBlockByXRef());
    ASSERT_NE(block->Xref(), nullptr);
    EXPECT_EQ(block->Xref()->CADImage()->Converter(), nested);
    EXPECT_EQ(nested->OwnerConverter, Host());
    // The model space was empty, so the insert is its first entity; a null layout in the call
    // sends it there.
    EXPECT_EQ(Host()->ModelSpaceBlock()->IndexOfEntity(insert), 0);
    EXPECT_EQ(insert->Point(), (TFPoint{10, 0, 0}));
    EXPECT_EQ(CountLines(Visit()), 1);
}

TEST_F(XrefTest, BareNameResolvesThroughTheSearchPathDwgBeforeDxf) {
    // Two classes only so that each extension has one; the path shows which file was taken.
    static const TkwImageClass dwgClass("StubDwg", &StubClass(),
                                        [] { return std::make_unique<StubImage>(); });
    static const TkwImageClass dxfClass("StubDxf", &StubClass(),
                                        [] { return std::make_unique<StubImage>(); });
    RegisterFileExtension("dwg", dwgClass);
    RegisterFileExtension("dxf", dxfClass);
    fs::create_directories(dir / "other");
    // Folders are separated by semicolons, and the empty part after the last one does no harm. The
    // list names "other" first on purpose, to show that the search does not keep the order given.
    Host()->SetXRefSearchPath((dir / "other").string() + ";" + (dir / "lib").string() + ";");
    struct Case {
        std::vector<std::string> files;
        std::string expected;  // relative to dir; empty when nothing is found
    } cases[] = {
        {{"lib/plan.dxf"}, "lib/plan.dxf"},
        {{"lib/plan.dxf", "lib/plan.dwg"}, "lib/plan.dwg"},
        // The folders are searched in their sorted order: "lib" before "other".
        {{"other/plan.dwg", "lib/plan.dxf"}, "lib/plan.dxf"},
        {{"other/plan.dwg"}, "other/plan.dwg"},
        {{"lib/plan.txt"}, ""},
    };
    // Both extensions are tried in one folder before the next folder is looked at. With
    // other/plan.dwg and lib/plan.dxf the result is therefore the .dxf in "lib", although .dwg
    // comes first within a folder.
    for (const Case& c : cases) {
        // The folders are emptied for each case, as a plan.dwg left from an earlier one would win
        // over the file under test.
        fs::remove_all(dir / "lib");
        fs::remove_all(dir / "other");
        fs::create_directories(dir / "lib");
        fs::create_directories(dir / "other");
        for (const std::string& f : c.files) Write(f, "line 1");
        auto xref = MakeEntity<TkwDXFXref>();
        const bool found = xref->LoadFromPath(Host(), "C:\\work\\plan", nullptr);
        EXPECT_EQ(found, !c.expected.empty()) << c.expected;
        if (found) {
            EXPECT_EQ(fs::path(xref->Path()), dir / c.expected);
            EXPECT_NE(xref->CADImage(), nullptr);
        }
        EXPECT_EQ(xref->Name(), "plan");
    }
    // TearDown names StubClass only, so the two classes of this test are taken out here.
    UnregisterFileExtensions(dwgClass);
    UnregisterFileExtensions(dxfClass);
}

TEST_F(XrefTest, FileNameTravelsInXmlAndANewPathLoadsIt) {
    const std::string plan = Write("plan.stb", "line 1 line 2");
    auto xref = MakeEntity<TkwDXFXref>();
    ASSERT_TRUE(xref->LoadFromPath(Host(), plan, nullptr));
    TkwNode parent;
    TkwNode* node = xref->ToXML(&parent, {});
    TkwNodeSample* fileName = node->GetAttributeByName("FileName");
    ASSERT_NE(fileName, nullptr);

    auto back = MakeEntity<TkwDXFXref>();
    // The attribute alone is enough: storing the path also looks up the file and loads it, with no
    // converter passed in.
    EXPECT_EQ(back->LoadXMLAttribute({74, nullptr}, fileName, nullptr, false), 0);
    EXPECT_EQ(back->Path(), xref->Path());
    ASSERT_NE(back->CADImage(), nullptr);
    EXPECT_EQ(back->CADImage()->Converter()->ModelSpaceBlock()->Count(), 2);
    // One read for the first reference and one for this one; without a common host drawing they do
    // not share.
    EXPECT_EQ(StubImage::Reads["plan.stb"], 2);

    // The same path, in other letters, is not read again.
    std::string upper = xref->Path();
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    TkwNode again;
    again.AddAttribNV("FileName", {})->ValueData()->SetValueAsStr(upper);
    EXPECT_EQ(
        back->LoadXMLAttribute({74, nullptr}, again.GetAttributeByName("FileName"), nullptr, false),
        0);
    EXPECT_EQ(StubImage::Reads["plan.stb"], 2);
}

TEST_F(XrefTest, AFileLoadingFurtherUpIsFoundButNotReadAgain) {
    const std::string plan = Write("plan.stb", "line 1");
    auto outer = MakeEntity<TkwDXFXref>();
    ASSERT_TRUE(outer->LoadFromPath(Host(), plan, nullptr));
    TkwDXFConverter* nested = outer->CADImage()->Converter();
    ASSERT_EQ(nested->ContainerXref, outer.get());
    // As a reference inside plan naming plan would, through XML or any other way in.
    auto inner = MakeEntity<TkwDXFXref>();
    // True means that the file was found, not that a drawing is there. Going up from the nested
    // drawing, its container turns out to be loading plan.stb already, so no image is made;
    // callers must check CADImage() themselves.
    EXPECT_TRUE(inner->LoadFromPath(nested, plan, nullptr));
    EXPECT_EQ(inner->CADImage(), nullptr);
    EXPECT_EQ(StubImage::Reads["plan.stb"], 1);
}

// The registry is filled by RegisterModelClasses in SetUp; a class missing there would come back
// null here.
TEST_F(XrefTest, ReferenceClassesAreMadeByClassName) {
    for (const char* name : {"TkwDXFXref", "TkwDXFInsertXRef"}) {
        TkwOwned<> made = CreateRegisteredEntity(name, 0, nullptr, nullptr);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->ClassType().ClassName, name);
    }
}

TEST_F(XrefTest, AReferencedDrawingIsReadWholeEvenWhenPreviewsAreAskedFor) {
    const std::string plan = Write("plan.stb", "line 1");
    const std::string bad = Write("bad.stb", "fail");
    // The setting is global, so a reference has to switch it off for its own read and put it back
    // after, also when the read throws. The test turns it off again at the end, since TearDown
    // does not.
    SetReadDwgPreviewImages(true);
    auto xref = MakeEntity<TkwDXFXref>();
    EXPECT_TRUE(xref->LoadFromPath(Host(), plan, nullptr));
    EXPECT_TRUE(ReadDwgPreviewImages());
    EXPECT_FALSE(xref->LoadFromPath(Host(), bad, nullptr));
    EXPECT_TRUE(ReadDwgPreviewImages());  // back after a read that threw
    host->LoadFromFile(plan);             // not a reference: the setting holds
    SetReadDwgPreviewImages(false);
    // One entry for each read, in order: plan.stb and bad.stb as references, then plan.stb as a
    // drawing of its own. The failed read is listed too, because it is noted before the throw.
    EXPECT_EQ(StubImage::PreviewAsked, (std::vector<bool>{false, false, true}));
}

TEST_F(XrefTest, AReferencedDrawingsTextsUseItsOwnFontsWhileItIsDrawn) {
    const std::string plan = Write("plan.stb", "line 1");
    host->LoadFromFile(Write("host.stb", "xref " + plan));
    ASSERT_EQ(Host()->XRefs().size(), 1u);
    auto* xref = dynamic_cast<TkwDXFXref*>(Host()->XRefs()[0]);
    ASSERT_TRUE(xref && xref->CADImage());
    TkwDXFConverter* nested = xref->CADImage()->Converter();
    TkwSHXFontList* hostFonts = Host()->SHXFonts();
    TkwSHXFontList* nestedFonts = nested->SHXFonts();
    ASSERT_NE(hostFonts, nestedFonts);

    std::vector<TkwSHXFontList*> seen;
    TkwCADIterate params{};
    Host()->SetParams(&params);
    auto* model = dynamic_cast<TkwDXFGroup*>(Host()->ModelSpaceBlock());
    auto note = [&](TkwDXFEntity* e) {
        // The host is asked for its fonts in the middle of the pass. While the line of plan.stb is
        // drawn it must answer the nested drawing's list, and its own again once the pass is over.
        if (e->EntType() == ceLine) seen.push_back(Host()->SHXFonts());
        return 1;
    };
    model->Iterate(Host(), note, {});
    // A single entry, as the two files together hold just one line.
    EXPECT_EQ(seen, (std::vector<TkwSHXFontList*>{nestedFonts}));
    EXPECT_EQ(Host()->SHXFonts(), hostFonts);
    EXPECT_EQ(nested->SHXFonts(), nestedFonts);

    // Put back also when drawing stops with an exception.
    auto fail = [&](TkwDXFEntity* e) -> int32_t {
        if (e->EntType() == ceLine) throw std::runtime_error("stop");
        return 1;
    };
    EXPECT_THROW(model->Iterate(Host(), fail, {}), std::runtime_error);
    EXPECT_EQ(Host()->SHXFonts(), hostFonts);
    EXPECT_EQ(nested->SHXFonts(), nestedFonts);
    Host()->SetParams(nullptr);
}

TEST_F(XrefTest, AddXRefIntoALayoutAnnouncesItsObjectsAndSharesTheDrawing) {
    // A drawing made in memory, never read from a file.
    auto image = std::make_unique<StubImage>();
    StubImage::AddLine(*image->Converter(), 7);
    TkwDXFConverter* nested = image->Converter();
    auto* layout = dynamic_cast<TkwDXFLayout*>(Host()->GetLayout(1));
    ASSERT_NE(layout, nullptr);
    // Made on first use; made here so that only what AddXRef makes is announced.
    TkwDXFEntity* space = layout->PaperSpaceBlock();
    Host()->LayerByName(Host()->HeadVarStruct().CLayer);
    std::vector<std::string> created;
    // The handler writes into a local list, so it is taken off again right after the call, before
    // the list goes out of scope.
    Host()->OnCreate = [&](TkwObject* o) {
        created.emplace_back(dynamic_cast<TkwDXFEntity*>(o)->ClassType().ClassName);
    };
    // The path need not exist: the image is handed over ready-made, and the block only takes its
    // name, "Plan", from it.
    TkwDXFInsert* insert = AddXRef(*Host(), std::move(image), &StubClass(), "C:\\a\\Plan.dwg",
                                   {1, 2, 0}, {1, 1, 1}, 0, layout);
    Host()->OnCreate = nullptr;
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(created, (std::vector<std::string>{"TkwDXFInsert", "TkwDXFBlock", "TkwDXFXref"}));
    // The insert must be in the layout's paper space and not in the model space, where a negative
    // index means that it is absent.
    EXPECT_GE(space->IndexOfEntity(insert), 0);
    EXPECT_LT(Host()->ModelSpaceBlock()->IndexOfEntity(insert), 0);
    EXPECT_EQ(insert->Block()->Name(), "Plan");
    EXPECT_EQ(insert->Block()->Xref()->CADImage()->Converter(), nested);
    EXPECT_EQ(nested->ContainerXref, insert->Block()->Xref());
}

class XrefInsertTest : public XrefTest {
protected:
    // Puts the naming insert into the host's model space, as a reader would, with file, layout and
    // placement set before Loads sees it. The insert that shows the drawing is a second one, found
    // through RealInsert(), or null when nothing was placed.
    TkwDXFInsertXRef* Place(const std::string& file, TkwDXFEntity* layout) {
        auto insert = MakeEntity<TkwDXFInsertXRef>();
        insert->SetNameFile(file);
        insert->SetOwnerLayout(layout);
        insert->SetPoint({10, 0, 0});
        insert->SetScale({2, 2, 1});
        insert->SetAngle(90);
        TkwDXFInsertXRef* raw = insert.get();
        AddOwnedEntity(Host()->ModelSpaceBlock(), std::move(insert));
        Host()->Loads(raw);
        return raw;
    }
    TkwDXFEntity* Paper() const { return Host()->GetLayout(1); }
};

TEST_F(XrefInsertTest, TheNamedFileIsPlacedInTheLayoutWithTheInsertsPlacement) {
    const std::string plan = Write("plan.stb", "line 1 line 2");
    TkwDXFInsertXRef* named = Place(plan, Paper());
    TkwDXFInsert* real = named->RealInsert();
    ASSERT_NE(real, nullptr);
    // The naming insert sits in the model space, yet the real one goes to the paper space of its
    // owner layout and takes over point, scale and angle.
    EXPECT_GE(dynamic_cast<TkwDXFLayout*>(Paper())->PaperSpaceBlock()->IndexOfEntity(real), 0);
    EXPECT_EQ(real->Point(), (TFPoint{10, 0, 0}));
    EXPECT_EQ(real->Scale(), (TFPoint{2, 2, 1}));
    EXPECT_EQ(real->Angle(), 90.0f);
    TkwDXFBlock* block = real->Block();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Name(), "plan");
    EXPECT_EQ(block->XrefPath(), plan);
    ASSERT_NE(block->Xref(), nullptr);
    TkwDXFConverter* nested = block->Xref()->CADImage()->Converter();
    EXPECT_EQ(nested->ModelSpaceBlock()->Count(), 2);
    EXPECT_EQ(nested->OwnerConverter, Host());
    EXPECT_EQ(nested->ContainerXref, block->Xref());
    EXPECT_EQ(StubImage::Reads["plan.stb"], 1);
}

// Each case fails for one reason only. The first uses plan.stb, which could be loaded, so the
// missing layout alone stops it.
TEST_F(XrefInsertTest, NothingIsPlacedWithoutALayoutOrALoadableLocalFile) {
    const std::string plan = Write("plan.stb", "line 1");
    const std::string pipe = (dir / "pipe.stb").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    Write("note.txt", "line 1");
    struct Case {
        const char* what;
        std::string file;
        bool withLayout;
    } cases[] = {
        {"no layout", plan, false},
        {"missing file", (dir / "gone.stb").string(), true},
        {"a fifo would block the load", pipe, true},
        {"network path", "\\\\server\\share\\plan.stb", true},
        {"no image class for the extension", (dir / "note.txt").string(), true},
    };
    // The spaces' blocks are made on first use.
    Host()->ModelSpaceBlock();
    dynamic_cast<TkwDXFLayout*>(Paper())->PaperSpaceBlock();
    for (const Case& c : cases) {
        // Counted anew for each case: a refused file must not leave an empty block behind in the
        // host.
        const int32_t blocks = Host()->GetCount(csBlocks);
        TkwDXFInsertXRef* named = Place(c.file, c.withLayout ? Paper() : nullptr);
        EXPECT_EQ(named->RealInsert(), nullptr) << c.what;
        EXPECT_EQ(Host()->GetCount(csBlocks), blocks) << c.what;
    }
    EXPECT_TRUE(StubImage::Reads.empty());
}

TEST_F(XrefInsertTest, AFileThatPlacesItselfIsLoadedOnceAndStops) {
    // The host is the named file.
    const std::string self = Write("self.stb", "line 1");
    host->LoadFromFile(self);
    // Forgets the host's own read, so that any read from here on would show.
    StubImage::Reads.clear();
    EXPECT_EQ(Place(self, Paper())->RealInsert(), nullptr);
    EXPECT_TRUE(StubImage::Reads.empty());

    // A file being loaded further up the chain.
    auto loading = MakeEntity<TkwDXFInsertXRef>();
    loading->SetNameFile((dir / "outer.stb").string());
    auto inner = std::make_unique<StubImage>();
    // Makes the inner drawing look as if it were being read on behalf of an insert that names
    // outer.stb, without a real load going on.
    Host()->SetContainerXref(inner->Converter(), loading.get());
    // The file does exist, so it is the chain of containers that stops the placement and not a
    // failed lookup.
    const std::string outer = Write("outer.stb", "line 1");
    auto nested = MakeEntity<TkwDXFInsertXRef>();
    nested->SetNameFile(outer);
    nested->SetOwnerLayout(inner->Converter()->GetLayout(1));
    TkwDXFInsertXRef* raw = nested.get();
    AddOwnedEntity(inner->Converter()->ModelSpaceBlock(), std::move(nested));
    inner->Converter()->Loads(raw);
    EXPECT_EQ(raw->RealInsert(), nullptr);
    EXPECT_TRUE(StubImage::Reads.empty());
}

}  // namespace
}  // namespace ravlin
