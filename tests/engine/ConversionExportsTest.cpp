// The conversion exports: metafiles, PDF files (through the fake vornap) and plot files saved
// as drawings and read back by the engine, the calls that reach the fake converter library,
// and the file filter.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CAD/model/Converter.h"
#include "CAD/pictures/DwgImage.h"
#include "CAD/pictures/DxfImage.h"
#include "engine/ConversionExports.h"
#include "engine/Exports.h"
#include "engine/FileFilter.h"
#include "engine/PdfConversion.h"
#include "platform/core/StreamErrors.h"
#include "platform/core/Streams.h"
#include "platform/graphics/base/EmfWriter.h"
#include "tests/support/TempFolder.h"

namespace ravlin {
namespace {

namespace fs = std::filesystem;

// Stream buffer iterators take the bytes as they are, white space included. A missing file gives
// an empty string, so existence is checked apart where it matters.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns the path so that a file can be written and named in one expression; the stream is closed
// by then.
fs::path WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

// A plan of a polyline, a filled triangle and an ellipse, 1000 x 1000 logical units.
fs::path WritePlanMetafile(const fs::path& file) {
    platform::EmfWriter w;
    w.CreatePen({1, 0, {1, 0}, 0xFF0000});
    // EMF objects are chosen by number. Number 0 stands for the metafile itself, so the pen is 1
    // and the brush 2.
    w.Value(platform::EMR_SELECTOBJECT, 1);
    w.CreateBrush({2, {platform::BS_SOLID, 0x0000FF, 0}});
    w.Value(platform::EMR_SELECTOBJECT, 2);
    // This polyline spans 10 to 400 across and 10 to 300 down, the numbers the box checks after
    // reading back rely on.
    w.Poly(platform::EMR_POLYLINE, {{}, {{10, 10}, {400, 10}, {400, 300}}});
    w.Poly(platform::EMR_POLYGON, {{}, {{500, 500}, {900, 500}, {700, 900}}});
    w.Rect(platform::EMR_ELLIPSE, {100, 600, 300, 700});
    platform::EmfHeader header;
    header.Bounds = {0, 0, 1000, 1000};
    // The frame is in hundredths of a millimetre, so 2540 is 25.4 mm for the 1000 units of the
    // bounds.
    header.Frame = {0, 0, 2540, 2540};
    platform::WriteFileBytes(file, w.Finish(header));
    return file;
}

// Entity kinds of the layouts of a drawing file the engine reads, with their counts, and the box
// of the first polyline.
struct Drawing {
    std::map<std::string, int> Kinds;
    TFRect FirstPolyline{};
};

Drawing ReadBack(const fs::path& file) {
    std::unique_ptr<TkwCADImage> image;
    // The reader is picked by extension, so a file saved in the other format under this name would
    // not read back.
    if (file.extension() == ".dwg")
        image = std::make_unique<TkwDWGImage>();
    else
        image = std::make_unique<TkwCADdxfImage>();
    image->LoadFromFile(file.string());
    Drawing drawing;
    const TkwDXFConverter* conv = image->Converter();
    // Both loops run from last to first. FirstPolyline is overwritten at each polyline met, so the
    // one left at the end is the first of the first layout that has one.
    for (int32_t l = conv->LayoutsCount() - 1; l >= 0; --l) {
        const TkwDXFEntity* layout = conv->GetLayout(l);
        for (int32_t i = layout->Count() - 1; i >= 0; --i) {
            const TkwDXFEntity* e = layout->GetEntity(i);
            // The count is raised for each entity and is not zero afterwards, so the name test
            // follows in any case. It accepts POLYLINE and LWPOLYLINE, but not CURVEPOLYGON.
            if (++drawing.Kinds[e->EntName()] && e->EntName().ends_with("POLYLINE"))
                drawing.FirstPolyline = e->Box();
        }
    }
    return drawing;
}

// The two filled shapes, triangle and ellipse, each come back as a fill and an outline. The
// triangle's outline and the open polyline make the two LWPOLYLINE entries.
const std::map<std::string, int> PlanKinds = {
    {"CURVEPOLYGON", 2}, {"ELLIPSE", 1}, {"LWPOLYLINE", 2}};

class ConversionExportsTest : public ::testing::Test {
protected:
    fs::path Path(const std::string& name) const { return dir.Path() / name; }

    qeltest::TempFolder dir{"qel-conversion"};
};

TEST_F(ConversionExportsTest, MetafileSavesAsDxfOrDwgThatReadsBack) {
    const fs::path emf = WritePlanMetafile(Path("plan.emf"));
    for (const char* name : {"plan.dxf", "plan.dwg"}) {
        SCOPED_TRACE(name);
        // Success is judged by the file that appears, and the extension of the target chooses the
        // format.
        fEMFtoCAD(emf.c_str(), Path(name).c_str());
        ASSERT_TRUE(fs::exists(Path(name)));
        const Drawing read = ReadBack(Path(name));
        EXPECT_EQ(read.Kinds, PlanKinds);
        // A metafile unit is 1/21600 of a drawing unit, the picture upright.
        EXPECT_NEAR(read.FirstPolyline.Left, 10 / 21600.0, 1e-9);
        EXPECT_NEAR(read.FirstPolyline.Right, 400 / 21600.0, 1e-9);
        // Y runs down in the metafile and up in the drawing, so values change sign: 10 becomes the
        // top at -10/21600 and 300 the bottom at -300/21600.
        EXPECT_NEAR(read.FirstPolyline.Top, -10 / 21600.0, 1e-9);
        EXPECT_NEAR(read.FirstPolyline.Bottom, -300 / 21600.0, 1e-9);
    }
    // A DWG file opens with its version tag; AC1018 is the 2004 format.
    EXPECT_TRUE(ReadText(Path("plan.dwg")).starts_with("AC1018"));
}

TEST_F(ConversionExportsTest, MetafileThatDoesNotConvertLeavesTheTargetAsItWas) {
    // 300 bytes are more than an EMF header takes, so the file has to be refused for its content
    // and not for its length.
    const fs::path garbage = WriteText(Path("garbage.emf"), std::string(300, 'x'));
    fEMFtoCAD(garbage.c_str(), Path("new.dxf").c_str());
    fEMFtoCAD(Path("missing.emf").c_str(), Path("new.dwg").c_str());
    // Null names must come back quietly, with no exception leaving the C form.
    fEMFtoCAD(nullptr, nullptr);
    EXPECT_FALSE(fs::exists(Path("new.dxf")));
    EXPECT_FALSE(fs::exists(Path("new.dwg")));
    WriteText(Path("kept.dxf"), "kept");
    // The target may be touched only once the conversion has succeeded, or the user's earlier file
    // would be lost.
    fEMFtoCAD(garbage.c_str(), Path("kept.dxf").c_str());
    EXPECT_EQ(ReadText(Path("kept.dxf")), "kept");
}

TEST_F(ConversionExportsTest, PlotFileSavesAsDxfAndGarbageAnswersFalse) {
    // The plot selects pen 1, moves to the origin with the pen up and draws a closed rectangle of
    // 4000 by 3000 plotter units.
    const fs::path plot =
        WriteText(Path("box.plt"), "IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;PU;");
    ASSERT_TRUE(convertplttodxf(plot.string(), Path("box.dxf").string()));
    const std::string text = ReadText(Path("box.dxf"));
    // AC1015 is the version tag of the 2000 format.
    EXPECT_NE(text.find("AC1015"), std::string::npos);
    // The box in millimetres, a plotter unit being 0.025 mm.
    const Drawing read = ReadBack(Path("box.dxf"));
    // The four strokes of one pen-down command come back as a single polyline, not as four lines.
    EXPECT_EQ(read.Kinds, (std::map<std::string, int>{{"LWPOLYLINE", 1}}));
    // 4000 units of 0.025 mm are 100 mm, and 3000 are 75 mm.
    EXPECT_NEAR(read.FirstPolyline.Right - read.FirstPolyline.Left, 100, 1e-6);
    EXPECT_NEAR(read.FirstPolyline.Top - read.FirstPolyline.Bottom, 75, 1e-6);

    // The length 10 takes in the zero byte that ends the literal, so the garbage holds a NUL as
    // well.
    const fs::path garbage = WriteText(Path("garbage.plt"), std::string("\x01\x02PAxx,\xff;", 10));
    EXPECT_FALSE(convertplttodxf(garbage.string(), Path("garbage.dxf").string()));
    EXPECT_FALSE(fconvertplttodxf(garbage.c_str(), Path("garbage.dxf").c_str()));
    EXPECT_FALSE(fconvertplttodxf(Path("missing.plt").c_str(), Path("missing.dxf").c_str()));
    EXPECT_FALSE(fconvertplttodxf(nullptr, nullptr));
    EXPECT_FALSE(fs::exists(Path("garbage.dxf")));
    // The C form accepts the good plot, so the false answers above come from their inputs.
    EXPECT_TRUE(fconvertplttodxf(plot.c_str(), Path("box2.dxf").c_str()));
}

// PDF files through the fake vornap, whose "PDF" already holds the metafile; the temporary
// folder is one of the test's own, so what a conversion leaves there shows.
class PdfToCadTest : public ConversionExportsTest {
protected:
    void SetUp() override {
        const char* tmp = getenv("TMPDIR");
        // Copied into a string at once, because the pointer from getenv may go stale when setenv
        // changes the variable.
        if (tmp) oldTmp = tmp;
        fs::create_directory(Path("tmp"));
        setenv("TMPDIR", Path("tmp").c_str(), 1);
    }
    void TearDown() override {
        // The optional tells an unset variable from an empty one, so a TMPDIR that did not exist
        // is removed again and not left empty.
        if (oldTmp)
            setenv("TMPDIR", oldTmp->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // Looks into subfolders too, so a private folder left behind shows even when it is empty.
    std::vector<fs::path> TempContents() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(Path("tmp")))
            found.push_back(entry.path().lexically_relative(Path("tmp")));
        return found;
    }

    std::optional<std::string> oldTmp;
};

TEST_F(PdfToCadTest, PdfSavesThroughAPrivateMetafileThatGoes) {
    const fs::path pdf = WritePlanMetafile(Path("plan.pdf"));
    // Someone else's file of the name the metafile used to get in the shared folder.
    WriteText(Path("tmp/plan.emf"), "someone else's");
    const std::string vornap = LibraryFolder() + "/libvornap.so";
    ASSERT_TRUE(PDFtoCAD(vornap, pdf.string(), Path("plan.dxf").string(), 1));
    EXPECT_EQ(ReadBack(Path("plan.dxf")).Kinds, PlanKinds);
    EXPECT_EQ(ReadText(Path("tmp/plan.emf")), "someone else's");
    // Just the other file may remain: the conversion has to work under a name of its own and clear
    // it away afterwards.
    EXPECT_EQ(TempContents(), std::vector<fs::path>{"plan.emf"});

    // A bare library name is found beside ravlin; the C form takes the mode 1.
    EXPECT_TRUE(fPDFtoCAD("libvornap.so", pdf.c_str(), Path("plan.dwg").c_str(), 0));
    EXPECT_EQ(ReadBack(Path("plan.dwg")).Kinds, PlanKinds);
    EXPECT_EQ(TempContents(), std::vector<fs::path>{"plan.emf"});
}

TEST_F(PdfToCadTest, EveryFailedStepAnswersFalse) {
    // This file holds a valid metafile, so its failure does not come from the content.
    const fs::path pdf = WritePlanMetafile(Path("fail.pdf"));
    const fs::path notEmf = WriteText(Path("text.pdf"), "not a metafile");
    const std::string vornap = LibraryFolder() + "/libvornap.so";
    struct Case {
        std::string Library, Source;
    } cases[] = {
        {vornap, pdf.string()},                                 // the converter fails
        {vornap, notEmf.string()},                              // the metafile does not convert
        {vornap, Path("missing.pdf").string()},                 // no source
        {Path("libvornap.so").string(), notEmf.string()},       // no library there
        {LibraryFolder() + "/libmirtane.so", notEmf.string()},  // no SavePDFtoFile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Library + " " + c.Source);
        EXPECT_FALSE(PDFtoCAD(c.Library, c.Source, Path("out.dxf").string(), 1));
        EXPECT_FALSE(fs::exists(Path("out.dxf")));
        // Some cases fail when a temporary metafile may already have been made, and it has to go
        // on those paths too.
        EXPECT_TRUE(TempContents().empty());
    }
    EXPECT_FALSE(fPDFtoCAD(nullptr, nullptr, nullptr, 0));
}

// The fake converter library beside the test program, its log read through its own functions.
class ConverterLibraryTest : public ConversionExportsTest {
protected:
    void SetUp() override {
        LoadConverterLibrary(DefaultConverterLibrary());
        // Opening a library that is already loaded gives the same instance, so this log is the one
        // the engine's calls write to. The extra handle also keeps it loaded when a test points
        // the engine at another library.
        fake.reset(dlopen(DefaultConverterLibrary().c_str(), RTLD_NOW | RTLD_LOCAL));
        // Stops here on failure, because dlsym with a null handle would search the program itself.
        ASSERT_NE(fake, nullptr);
        log = reinterpret_cast<const char* (*)()>(dlsym(fake.get(), "FakeMirtaneLog"));
        clear = reinterpret_cast<void (*)()>(dlsym(fake.get(), "FakeMirtaneClear"));
        ASSERT_TRUE(log && clear);
        // The library outlives a single test, so its log may still hold earlier calls.
        clear();
    }
    // The chosen library is state of the process; tests that switch it would otherwise affect
    // those that follow.
    void TearDown() override { LoadConverterLibrary(DefaultConverterLibrary()); }

    // The message a string form raises, empty when it raises none.
    template <class F>
    static std::string Raised(F call) {
        // An empty result stands for a call that returned normally, which the tests compare with
        // "" to check success.
        try {
            call();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    std::unique_ptr<void, TCloseLibrary> fake;
    // Both pointers lead into the library and are valid only while fake holds it open.
    const char* (*log)() = nullptr;
    void (*clear)() = nullptr;
};

TEST_F(ConverterLibraryTest, WithoutTheLibraryEveryCallRaisesAndTheCFormsWriteNothing) {
    // Not through the search order, nor from the working folder, where the library is.
    const fs::path cwd = fs::current_path();
    // From here both relative spellings below name an existing file, so a loader that accepted
    // them would find it and the test would fail. The old working folder is put back after the
    // loop.
    fs::current_path(LibraryFolder());
    for (const std::string& where : {Path("libmirtane.so").string(), std::string("libmirtane.so"),
                                     std::string("./libmirtane.so")}) {
        SCOPED_TRACE(where);
        LoadConverterLibrary(where);
        const std::string src = Path("a.plt").string(), dst = Path("a.dxf").string();
        // The message is the same for each spelling and does not repeat the path that was tried.
        EXPECT_EQ(Raised([&] { convertplt(src, dst, "DXF", 1); }),
                  "Error: Cannot find mirtane.dll");
        EXPECT_EQ(Raised([&] { convertPDF(src, dst, "DWF", 0); }),
                  "Error: Cannot find mirtane.dll");
        // The C forms give the same failure no voice: an exception leaving them would fail the
        // test, and no target may appear.
        fconvertplt(src.c_str(), dst.c_str(), "DXF", 1);
        fconvertPDF(src.c_str(), dst.c_str(), "DXF", 0);
        EXPECT_FALSE(fs::exists(dst));
    }
    fs::current_path(cwd);
    // None of the calls reached the real library. Its log can still be read because fake holds it
    // open.
    EXPECT_STREQ(log(), "");

    // A library without the function.
    LoadConverterLibrary(LibraryFolder() + "/libvornap.so");
    EXPECT_EQ(Raised([&] { convertplt("a.plt", Path("a.dxf").string(), "DXF", 1); }),
              "Error loading function: \"scConvertFile\"");
    EXPECT_EQ(Raised([&] { convertPDF("a.pdf", Path("a.dxf").string(), "DWF", 0); }),
              "Error loading function: \"scPDFToCAD\"");
}

TEST_F(ConverterLibraryTest, CallsArriveWithTheirArgumentsAsUtf16) {
    // The letter ä takes two bytes in UTF-8 and one unit in UTF-16, so the names survive only if
    // they are converted and not widened byte by byte.
    const std::string src = Path("plän.plt").string(), dst = Path("plän.dxf").string();
    fconvertplt(src.c_str(), dst.c_str(), "DXF", 0.1f);
    // The float is widened to a double on its way. 0.1f becomes about 0.10000000149, so the
    // expected text is built from the same value and not written as 0.1.
    const std::string factor = [] {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", double(0.1f));
        return std::string(text);
    }();
    const std::string convert = "scConvertFile " + src + " " + dst + " DXF " + factor + " 24 300";
    // The property call comes first here, for DXF; the HPGL call below expects none.
    EXPECT_EQ(log(), "scSetProperty 16 1\n" + convert + "\n");
    // The fake writes its own log line into the target, which ties the file to this call.
    EXPECT_EQ(ReadText(dst), convert);

    clear();
    convertplt(src, dst, "HPGL", 2.5f);
    // 2.5 has an exact binary form, so it prints without extra digits.
    EXPECT_EQ(log(), "scConvertFile " + src + " " + dst + " HPGL 2.5 24 300\n");
}

TEST_F(ConverterLibraryTest, OnlyDwfInCapitalsSetsThePdfProperties) {
    const std::string src = Path("sheet.pdf").string(), dst = Path("sheet.dwf").string();
    const std::string call = "scPDFToCAD " + src + " 0 ";
    // The format is compared exactly: dwf in small letters is passed on as it stands, but without
    // the two property calls.
    const struct {
        const char* Format;
        std::string Log;
    } cases[] = {
        {"DWF", "scSetProperty 19 1\nscSetProperty 20 10000\n" + call + "DWF " + dst + "\n"},
        {"dwf", call + "dwf " + dst + "\n"},
        {"DXF", call + "DXF " + dst + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        clear();
        // The 7 appears nowhere in the expected log, so the last argument makes no difference
        // here.
        fconvertPDF(src.c_str(), dst.c_str(), c.Format, 7);
        EXPECT_EQ(log(), c.Log);
        EXPECT_TRUE(fs::exists(dst));
        // Removed so that the next round's check for the file cannot be met by this one.
        fs::remove(dst);
    }
}

TEST_F(ConverterLibraryTest, FailuresAreReportedAndLeaveNoNewFile) {
    const std::string dst = Path("out.dxf").string();
    // None of these sources is created, so the fake goes by their names: fail reports an error,
    // while silent reports success and writes nothing.
    const std::string fail = Path("fail.plt").string(), silent = Path("silent.pdf").string();
    EXPECT_EQ(Raised([&] { convertplt(fail, dst, "DXF", 1); }),
              "Error: Cannot convert \"" + fail + "\"");
    EXPECT_EQ(Raised([&] { convertPDF(fail, dst, "DXF", 0); }),
              "Error: Cannot convert \"" + fail + "\"");
    // The converter's word is not enough: a success without a target file is told as an error with
    // its own message.
    EXPECT_EQ(Raised([&] { convertPDF(silent, dst, "DXF", 0); }),
              "Error: \"" + dst + "\" was not written");
    fconvertplt(fail.c_str(), dst.c_str(), "DXF", 1);
    fconvertPDF(silent.c_str(), dst.c_str(), "DXF", 0);
    EXPECT_FALSE(fs::exists(dst));

    // An earlier file the converter leaves alone is no result, and stays.
    WriteText(dst, "earlier");
    // The target exists before the call, so checking for existence would wrongly pass; the engine
    // has to notice that the file was not written.
    EXPECT_EQ(Raised([&] { convertplt(Path("silent.plt").string(), dst, "DXF", 1); }),
              "Error: \"" + dst + "\" was not written");
    EXPECT_EQ(ReadText(dst), "earlier");
    EXPECT_EQ(Raised([&] { convertplt(Path("plan.plt").string(), dst, "DXF", 1); }), "");
    EXPECT_NE(ReadText(dst), "earlier");
}

// A file of Size bytes of filler with the sequence at each offset.
std::string FilledWith(size_t size, const std::string& sequence, std::vector<size_t> offsets) {
    std::string text(size, '.');
    // The size stays as given only if each sequence fits before the end; an offset too near the
    // end would lengthen the text.
    for (size_t at : offsets) text.replace(at, sequence.size(), sequence);
    return text;
}

// The leftmost matches, each after the one before, replaced in memory.
std::pair<std::string, int64_t> ReplacedInMemory(std::string text, const std::string& find,
                                                 const std::string& replace) {
    int64_t count = 0;
    for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, at)) {
        text.replace(at, find.size(), replace);
        // Steps past the bytes just written, so a replacement is not matched again. With "ab" to
        // "ba", "abb" becomes "bab" and counts once; searching from the start of the change would
        // find the new "ab". It relies on both strings having the same length, and the search text
        // must not be empty or the loop would not end.
        at += find.size();
        ++count;
    }
    return {text, count};
}

TEST_F(ConversionExportsTest, FileFilterReplacesAcrossWindowsAndKeepsTheLength) {
    // The length is given because the sequences start with an escape byte; both hold the same two
    // commands, five and four bytes, in opposite order.
    const std::string pclA("\x1B*p1P\x1B*rC", 9), pclB("\x1B*rC\x1B*p1P", 9);
    // Offsets are built from the window size, so the cases still meet the boundary if that size
    // changes.
    constexpr size_t W = TFileFilter::WindowSize;
    // A match at W - 4 has four bytes in the first window and five in the next. In the last case
    // "ab" at W - 2 becomes "ba", and its "a" at W - 1 then stands before the "b" at W. That pair
    // looks like a match but was made by the replacement, so the count stays 1. For the runs, the
    // division drops the one or two letters left over.
    const struct {
        const char* Name;
        std::string Text, Find, Replace;
        int64_t Count;
    } cases[] = {
        {"across the first boundary", FilledWith(3 * W, pclA, {W - 4}), pclA, pclB, 1},
        {"across every boundary", FilledWith(4 * W, pclA, {W - 8, 2 * W - 10, 3 * W - 20}), pclA,
         pclB, 3},
        {"at both ends", FilledWith(2 * W + 5, pclA, {0, 2 * W + 5 - 9}), pclA, pclB, 2},
        {"shorter than a window", FilledWith(100, pclA, {3, 50}), pclA, pclB, 2},
        {"one window exactly", FilledWith(W, pclA, {W - 9}), pclA, pclB, 1},
        {"shorter than the sequence", "\x1B*p", pclA, pclB, 0},
        {"empty", "", pclA, pclB, 0},
        {"runs across a boundary", std::string(W + 50, 'a'), "aaa", "aab", (W + 50) / 3},
        {"replacement starts a match", "abab" + std::string(W, 'b') + "ab", "ab", "ba", 3},
        // The last byte of window one becomes the first of a match in window two.
        {"replacement starts a match across a boundary", FilledWith(W + 10, "abb", {W - 2}), "ab",
         "ba", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path file = WriteText(Path("filtered.bin"), c.Text);
        // Apply changes the file in place and returns the number of replacements.
        EXPECT_EQ(TFileFilter(c.Find, c.Replace).Apply(file), c.Count);
        const auto [expected, count] = ReplacedInMemory(c.Text, c.Find, c.Replace);
        // Checks the table itself: the plain version in memory must reach the same count.
        EXPECT_EQ(count, c.Count);
        const std::string filtered = ReadText(file);
        EXPECT_EQ(filtered.size(), c.Text.size());
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, several windows
        // long, on a failure.
        EXPECT_TRUE(filtered == expected);
    }
    // Unequal lengths are refused on construction, since the filter must keep the length of the
    // file. The next line shows that an empty search text is refused as well, though its lengths
    // agree.
    EXPECT_THROW(TFileFilter("ab", "abc"), platform::Exception);
    EXPECT_THROW(TFileFilter("", ""), platform::Exception);
    // The constructor does not know the file, so a missing one is reported by Apply.
    EXPECT_THROW(TFileFilter("ab", "ba").Apply(Path("missing.bin")), platform::EFOpenError);
}

}  // namespace
}  // namespace ravlin
