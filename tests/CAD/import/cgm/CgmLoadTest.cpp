// The element loop over whole files: the choice of the encoding, elements passed over,
// stopping, loads one after another, files that are no CGM and nested defaults.
#include <gtest/gtest.h>

#include "CAD/import/cgm/CgmElements.h"
#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Vertices.h"
#include "CgmFiles.h"
#include "platform/core/Streams.h"

namespace ravlin {
namespace {

using cgmtest::Bytes;
using cgmtest::Params;
using cgmtest::Writer;

// Runs a TkwCGMLoader over whole metafiles, built as bytes with Writer or given as clear text, and
// checks the drawing and the loader's state afterwards. SetUp makes a new converter, prepares it
// and then builds the loader on it. Load can run more than once on that pair, and what it draws
// piles up in the drawing, so Polylines returns the lines of the loads so far. The files here open
// no picture, and their lines are looked for directly in the paper space block of the first
// layout.
class CgmLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterModelClasses(); }
    void SetUp() override {
        Conv = MakeConverter<TkwDXFConverter>();
        TkwCGMLoader::PrepareDrawing(*Conv);
        Loader = std::make_unique<TkwCGMLoader>(*Conv);
    }
    void Load(const Bytes& bytes) {
        platform::TMemoryViewStream stream(bytes);
        Loader->LoadFromStream(stream);
    }
    void Load(std::string_view text) { Load(Bytes(text.begin(), text.end())); }
    // The polylines drawn, in order.
    std::vector<TkwDXFLWPolyline*> Polylines() const {
        std::vector<TkwDXFLWPolyline*> result;
        auto* layout = dynamic_cast<TkwDXFLayout*>(Conv->GetLayout(0));
        // A missing layout leaves block null, which ends the loop at once and gives an empty list;
        // entities of other types are passed over.
        TkwDXFEntity* block = layout ? layout->PaperSpaceBlock() : nullptr;
        for (int32_t i = 0; block && i < block->Count(); ++i)
            if (auto* p = dynamic_cast<TkwDXFLWPolyline*>(block->GetEntity(i))) result.push_back(p);
        return result;
    }
    static TFPoint VertexAt(const TkwDXFLWPolyline* p, int32_t i) {
        return p->GetVertex(i)->Point();
    }

    TkwConverterRef<> Conv;
    std::unique_ptr<TkwCGMLoader> Loader;
};

TEST_F(CgmLoad, NoOpElementsBeforeTheStartStillMeanBinary) {
    Writer w;
    // The two no-ops are the header 0x0000 alone and the header 0x0002 with two zero bytes, so the
    // choice of the encoding has to look past both the empty and the filled form.
    w.Element(0, 0).Element(0, 0, Params{}.I16(0)).BeginMetafile("pic");
    // Element 4, 7 is a polygon: its three points give three vertices and the closed flag, without
    // repeating the first point.
    w.Line({{0, 0}, {10, 5}}).Element(4, 7, Params{}.Point(0, 0).Point(4, 0).Point(4, 4));
    w.EndMetafile();
    Load(w.bytes);
    EXPECT_FALSE(Loader->Error());
    EXPECT_EQ(Loader->MetaFileName(), "pic");
    const auto polys = Polylines();
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_FALSE(polys[0]->Closed());
    EXPECT_EQ(VertexAt(polys[0], 1).X, 10);
    EXPECT_EQ(VertexAt(polys[0], 1).Y, 5);
    EXPECT_TRUE(polys[1]->Closed());
    EXPECT_EQ(polys[1]->VertexCount(), 3);
    EXPECT_EQ(Conv->Status(), stDefault);
}

TEST_F(CgmLoad, AnotherFirstElementMeansClearText) {
    // 0x0022 is class 0, id 1 and length 2, the header of a BEGMF with two bytes of parameters.
    EXPECT_EQ(MakeCgmReader({0x00, 0x22, 0x00, 0x00})->GetReaderType(), crtBin);
    // A binary MFVERSION first: not a binary metafile.
    Writer w;
    // This header is (1 << 12) | (1 << 5) | 2 = 0x1022. The BEGMF after it does not help, as the
    // first element that is not a no-op decides.
    w.Element(1, 1, Params{}.I16(1)).BeginMetafile();
    EXPECT_EQ(MakeCgmReader(w.bytes)->GetReaderType(), crtTxt);
    // The keyword in small letters has to be found as well, which the version check below proves.
    Load("BEGMF 'txt'; mfversion 1; LINE (0,0) (1,1) (2,0); ENDMF;");
    EXPECT_FALSE(Loader->Error());
    EXPECT_EQ(Loader->MetaFileName(), "txt");
    EXPECT_EQ(Loader->MetafileVersion(), 1);
    ASSERT_EQ(Polylines().size(), 1u);
    EXPECT_EQ(Polylines()[0]->VertexCount(), 3);
}

TEST_F(CgmLoad, UnknownAndSkippedElementsArePassedOver) {
    Writer w;
    w.BeginMetafile();
    w.Element(15, 100, Params{}.I16(1).I16(2).I16(3));  // no such element
    w.Element(5, 36, Params{}.I16(9));                  // known, skipped
    w.Line({{1, 1}, {2, 2}});
    // The parameters take 2 + 1 + 40 = 43 bytes, so the element has a second length word and one
    // padding byte. The line after it reads correctly only if both are passed over.
    w.Element(7, 2, Params{}.I16(1).Str(std::string(40, 'z')));  // long form, skipped
    w.Line({{3, 3}, {4, 4}}).EndMetafile();
    Load(w.bytes);
    EXPECT_FALSE(Loader->Error());
    ASSERT_EQ(Polylines().size(), 2u);
    EXPECT_EQ(VertexAt(Polylines()[1], 0).X, 3);
    Load("BEGMF 'x'; NOSUCHTHING 1 2; PICKID 4; LINE 1 1 2 2; ENDMF;");
    // Two lines from the binary file plus one from this text, since both loads draw into the same
    // converter.
    EXPECT_EQ(Polylines().size(), 3u);
}

TEST_F(CgmLoad, StopLoadingKeepsWhatWasMadeAndEndsTheLoad) {
    Writer w;
    w.BeginMetafile();
    for (int i = 0; i < 5; ++i) w.Line({{i, 0}, {i, 1}});
    w.EndMetafile();
    int lines = 0;
    Loader->OnElement = [&](int32_t index, TkwCGMReader&) {
        // The count stands behind the && so that BEGMF does not raise it; the third LINE asks for
        // the stop while two more are still to come.
        if (index == CgmElementByCode(4, 1) && ++lines == 3) Loader->StopLoading();
    };
    Load(w.bytes);
    // The third line was already read when the stop came: it is kept, the rest is not read.
    EXPECT_EQ(Polylines().size(), 3u);
    EXPECT_FALSE(Loader->Error());
    EXPECT_EQ(Conv->Status(), stDefault);
}

TEST_F(CgmLoad, ASecondLoadStartsFromAFreshState) {
    // The first file makes index 1 red; the second draws with index 1 and no table.
    Writer first;
    first.BeginMetafile();
    // The table starts at index 1 and holds one entry, the bytes 255, 0, 0.
    first.Element(5, 34, Params{}.U8(1).Raw({255, 0, 0}));
    first.Element(5, 4, Params{}.U8(1));
    first.Line({{0, 0}, {1, 1}}).EndMetafile();
    Writer second;
    second.BeginMetafile();
    second.Element(5, 4, Params{}.U8(1));
    second.Line({{0, 0}, {1, 1}}).EndMetafile();
    Load(first.bytes);
    Load(second.bytes);
    const auto polys = Polylines();
    ASSERT_EQ(polys.size(), 2u);
    // Red is the low byte of the colour value, so 255, 0, 0 becomes 0x0000FF.
    EXPECT_EQ(polys[0]->ColorCAD(), (TkwColorCAD{acRGBColor, 0x0000FF, {}}));
    // If the table outlived the first load, this line would be red too; with a fresh table index 1
    // comes out black.
    EXPECT_EQ(polys[1]->ColorCAD(), (TkwColorCAD{acRGBColor, 0x000000, {}}));
}

TEST_F(CgmLoad, DataThatIsNoMetafileEndsWithTheErrorFlag) {
    const std::vector<Bytes> inputs = {
        {},
        {'P', 'K', 3, 4, 0, 0, 0, 0},
        {0x00},
    };
    for (const Bytes& b : inputs) {
        // Called by hand to get a new converter and loader for every input, so that no error flag
        // or entity of the input before it can answer the checks.
        SetUp();
        EXPECT_NO_THROW(Load(b));
        EXPECT_TRUE(Loader->Error()) << b.size() << " bytes";
        EXPECT_TRUE(Polylines().empty());
        EXPECT_EQ(Conv->Status(), stDefault);
    }
}

TEST_F(CgmLoad, TruncatedBinaryKeepsWhatWasReadAndSetsTheErrorFlag) {
    Writer w;
    w.BeginMetafile().Line({{0, 0}, {5, 5}});
    // A long-form line whose partition header promises more than there is.
    w.Header(4, 1, 31);
    // Length 31 in the header announces the long form. 0x7000 has the top bit clear, so this is
    // the last partition, and it claims 28672 bytes where six follow.
    cgmtest::PutU16(w.bytes, 0x7000);
    // Three 16-bit values: 1 and 2 make a whole point, 3 is an x without its y, which is why one
    // vertex is expected.
    w.bytes.insert(w.bytes.end(), {0, 1, 0, 2, 0, 3});
    Load(w.bytes);
    EXPECT_TRUE(Loader->Error());
    const auto polys = Polylines();
    ASSERT_EQ(polys.size(), 2u);  // the cut line keeps the point it had
    EXPECT_EQ(polys[1]->VertexCount(), 1);
}

TEST_F(CgmLoad, NestedDefaultsReplacementsEnd) {
    // Level 1 sets real VDC; the innermost level, deeper than the limit, would set it back.
    Bytes inner = Writer{}.Element(1, 3, Params{}.I16(0)).bytes;
    // Nine wraps, for depths 10 down to 2; the element written into the file below is the tenth
    // level. A wrap adds a two-byte header, so the 4 bytes grow to 22 and stay in the short form.
    for (int depth = 10; depth > 1; --depth) {
        Params p;
        p.b = inner;
        inner = Writer{}.Element(1, 12, p).bytes;
    }
    Params level1;
    // Type 1 comes before the nested levels, so an innermost type 0 that was carried out would win
    // over it.
    level1.b = Writer{}.Element(1, 3, Params{}.I16(1)).bytes;
    level1.b.insert(level1.b.end(), inner.begin(), inner.end());
    Writer w;
    w.BeginMetafile().Element(1, 12, level1);
    // Two points in 16.16 fixed point: (1.5, 2) and (3, 0.25).
    w.Element(4, 1, Params{}.I16(1).I16(0x8000).I16(2).I16(0).I16(3).I16(0).I16(0).I16(0x4000));
    w.EndMetafile();
    Load(w.bytes);
    EXPECT_FALSE(Loader->Error());
    ASSERT_EQ(Polylines().size(), 1u);
    // The fraction word 0x8000 is 32768 / 65536 = 0.5, and 0x4000 is 0.25. Both values come out
    // only if real VDC was still in force at the line.
    EXPECT_DOUBLE_EQ(VertexAt(Polylines()[0], 0).X, 1.5);
    EXPECT_DOUBLE_EQ(VertexAt(Polylines()[0], 1).Y, 0.25);
}

TEST_F(CgmLoad, ProgressRunsFromStartToEnd) {
    Writer w;
    w.BeginMetafile();
    for (int i = 0; i < 40; ++i) w.Line({{i, 0}, {i, 1}});
    w.EndMetafile();
    std::vector<std::pair<int, int64_t>> reports;
    Loader->OnProgress = [&](TProgressStage stage, int64_t done, int64_t count) {
        // The total is the size of the whole file in every report, so done can be read as a share
        // of it.
        EXPECT_EQ(count, static_cast<int64_t>(w.bytes.size()));
        reports.emplace_back(static_cast<int>(stage), done);
    };
    Load(w.bytes);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().first, 0);
    EXPECT_EQ(reports.back().first, 2);
    EXPECT_EQ(reports.back().second, static_cast<int64_t>(w.bytes.size()));
    // The file has 42 elements, so a report for each one would break this bound.
    EXPECT_LE(reports.size(), 14u);  // about one report each tenth of the data
}

TEST_F(CgmLoad, MetafileDescriptionGivesTheProfile) {
    Load("BEGMF 'a'; MFDESC '\"ProfileId:WebCGM\" \"ProfileEd:1.0\"'; ENDMF;");
    // The value is taken out of its quoted pair and put in capitals: WebCGM in the file, WEBCGM
    // here.
    EXPECT_EQ(Loader->ProfileId(), "WEBCGM");
    Load("BEGMF 'a'; MFDESC 'ProfileId:open'; ENDMF;");
    EXPECT_EQ(Loader->ProfileId(), "");
}

}  // namespace
}  // namespace ravlin
