// Polygons traced in the image editor: the thinning, the buffer across selections, and the DXF
// text written for them, checked against golden text and read back through our DXF reader.
#include <fstream>
#include <sstream>

#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Vertices.h"
#include "companions/imageeditor/PolygonExport.h"
#include "platform/core/Streams.h"
#include "tests/companions/imageeditor/ImageEditorTestSupport.h"

namespace fs = std::filesystem;
using namespace rastiv;
using qeltest::ImageEditorTest;

namespace {

// SimplifyPolyline fills a buffer that the caller has already sized and returns how many points it
// kept, so the output starts as large as the input and is cut down afterwards. The second argument
// is the index of the last point, which is -1 for an empty list.
std::vector<TPolyPoint> Thinned(const std::vector<TPolyPoint>& points) {
    std::vector<TPolyPoint> out(points.size());
    out.resize(size_t(SimplifyPolyline(points, int32_t(points.size()) - 1, out, 1)));
    return out;
}

// The lines of one polyline as the export writes them, vertices already turned.
std::string PolylineText(const std::vector<TPolyPoint>& vertices) {
    // The text is compared byte for byte, so the uneven padding of the group codes matters: the
    // opening 0 has no leading blanks, while the later ones have two. Group 70 with value 1 marks
    // the polyline as closed, which is why the first vertex is not repeated at the end, and 66
    // announces that vertices follow.
    std::string s =
        "0\r\nPOLYLINE\r\n  8\r\n0\r\n  62\r\n1\r\n 70\r\n     1\r\n 66\r\n     1\r\n"
        " 10\r\n0.0\r\n 20\r\n0.0\r\n";
    for (const TPolyPoint& p : vertices)
        s += "  0\r\nVERTEX\r\n  8\r\n0\r\n 10\r\n" + std::to_string(p.x) + "\r\n 20\r\n" +
             std::to_string(p.y) + "\r\n";
    return s + "  0\r\nSEQEND\r\n";
}

// An empty list still gives the section frame and the EOF mark, which is what an empty buffer is
// expected to write.
std::string DxfText(const std::vector<std::vector<TPolyPoint>>& polylines) {
    std::string s = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
    for (const auto& p : polylines) s += PolylineText(p);
    return s + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

// Builds the flat form in which the view reports several polygons. A separator goes between two
// polygons, never before the first or after the last, so two polygons of 4 and 3 points give 8
// entries.
std::vector<QPoint> Selection(const std::vector<std::vector<QPoint>>& polygons) {
    std::vector<QPoint> flat;
    for (const auto& polygon : polygons) {
        if (!flat.empty()) flat.push_back(QPoint(SelectionSeparator, 0));
        flat.insert(flat.end(), polygon.begin(), polygon.end());
    }
    return flat;
}

std::string ReadText(const std::string& path) {
    // Binary mode keeps the CRLF line ends as they are on disk; text mode could change them on
    // some platforms and break the comparison. A file that cannot be opened reads as an empty
    // string, which then fails against the golden text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace

TEST(PolygonThinning, DouglasPeuckerKeepsWhatLeavesTheChord) {
    std::vector<TPolyPoint> straight;
    // The y values alternate between 10 and 11 while the chord climbs from 10 to 11 over the whole
    // length, so no point lies more than 1 away and just the two ends survive.
    for (int32_t i = 0; i < 100; ++i) straight.push_back({i * 3, 10 + (i % 2)});
    struct Case {
        const char* Name;
        std::vector<TPolyPoint> Points;
        std::vector<TPolyPoint> Kept;
    };
    // With a tolerance of 1 a point must have a squared distance above 1 to stay. Past the ends
    // the distance is taken to the end point itself: (12, 1) against (10, 0) gives 4 + 1 = 5 and
    // is kept, (-1, 1) against (0, 0) gives 2 and is kept, but (11, 0) against (10, 0) gives 1 and
    // is dropped.
    const Case cases[] = {
        {"none", {}, {}},
        {"one point keeps nothing", {{4, 4}}, {}},
        {"two points", {{0, 0}, {5, 5}}, {{0, 0}, {5, 5}}},
        {"a straight edge of 100 points", straight, {straight.front(), straight.back()}},
        {"d2 = 1 is dropped", {{0, 0}, {5, 1}, {6, -1}, {10, 0}}, {{0, 0}, {10, 0}}},
        // (3, 5) projects to (4, 4) on the diagonal: d2 = 2.
        {"d2 = 2 is kept", {{0, 0}, {3, 5}, {10, 10}}, {{0, 0}, {3, 5}, {10, 10}}},
        {"d2 = 4 is kept", {{0, 0}, {5, 2}, {10, 0}}, {{0, 0}, {5, 2}, {10, 0}}},
        // Projections past either end are measured against that end.
        {"beyond B", {{0, 0}, {12, 1}, {10, 0}}, {{0, 0}, {12, 1}, {10, 0}}},
        {"before A", {{0, 0}, {-1, 1}, {10, 0}}, {{0, 0}, {-1, 1}, {10, 0}}},
        {"just beyond B", {{0, 0}, {11, 0}, {10, 0}}, {{0, 0}, {10, 0}}},
        {"a square keeps its corners",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Thinned(c.Points), c.Kept) << c.Name;
}

TEST(PolygonThinning, TheFirstOfEqualFarthestPointsSplits) {
    // Both middle points lie 2 from the chord. The first is kept, and the second then lies 1
    // from the chord on to the end (had the second won, the first would be the one dropped).
    std::vector<TPolyPoint> points{{0, 0}, {3, 2}, {6, 2}, {9, 0}};
    std::vector<bool> keep(points.size(), false);
    // The index of the last point is passed before that of the first. The call marks just points
    // between the two, so both ends stay false here; a caller that wants the ends has to keep them
    // itself.
    SimplifySegment(1, points, 3, 0, keep);
    EXPECT_EQ(keep, (std::vector<bool>{false, true, false, false}));
    std::vector<bool> none(3, false);
    // The middle point lies on the chord at distance 0, so nothing is marked and the recursion has
    // nothing to split.
    SimplifySegment(1, std::vector<TPolyPoint>{{0, 0}, {1, 0}, {2, 0}}, 2, 0, none);
    EXPECT_EQ(none, (std::vector<bool>(3, false)));
}

TEST(PolygonExport, TheDxfTextOfTheBuffer) {
    const TPolygon square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const char* Name;
        std::vector<TPolyPoint> Selection;
        int32_t Height;
        std::vector<std::vector<TPolyPoint>> Written;
    };
    const int32_t sep = SelectionSeparator;
    // Heights turn the y axis over as Height - y, while x stays as it is: at height 500 the point
    // (10, 499) becomes (10, 1), and (-3, 250) keeps both values. Two separators in a row enclose
    // a polygon without points, which disappears from the output just like those of one point,
    // whereas two points are enough to be written.
    const Case cases[] = {
        {"a square", square, 10, {{{0, 10}, {10, 10}, {10, 0}, {0, 0}}}},
        {"y turned upwards",
         {{10, 0}, {10, 499}, {-3, 250}},
         500,
         {{{10, 500}, {10, 1}, {-3, 250}}}},
        {"two polygons in selection order",
         {{0, 0}, {5, 0}, {5, 5}, {sep, 0}, {1, 1}, {2, 9}},
         10,
         {{{0, 10}, {5, 10}, {5, 5}}, {{1, 9}, {2, 1}}}},
        {"one-point polygons are left out",
         {{7, 7}, {sep, 0}, {sep, 0}, {1, 1}, {4, 4}, {sep, 0}, {3, 3}},
         10,
         {{{1, 9}, {4, 6}}}},
        {"nothing", {}, 10, {}},
    };
    for (const Case& c : cases) {
        // Each case needs its own buffer because AddSelection appends; a shared one would carry
        // the polygons of earlier cases into the text.
        TPolygonBuffer buffer;
        AddSelection(buffer, c.Selection, sep);
        EXPECT_EQ(PolygonsDxf(buffer, c.Height), DxfText(c.Written)) << c.Name;
    }
}

TEST_F(ImageEditorTest, DxfExportOfSelectedPolygons) {
    // The picture is 500 pixels high, so the expected DXF values further down are 500 - y: row 2
    // becomes 498 and row 12 becomes 488.
    rastiv::TMainForm& form = Start({Picture("scan.png", qeltest::RampImage(40, 500))});
    TImageView& view = form.View();
    const std::string target = (Dir() / "outline").string();
    // The handler below captures this by reference, so assigning a new name later changes what the
    // save dialog returns without installing another handler.
    std::string chosen = target;
    Answer = [&](const platform::TDialogRequest& r) {
        if (r.Kind == platform::TDialogKind::SaveFile) return platform::TDialogAnswer{1, chosen};
        return platform::TDialogAnswer{platform::mrNo, {}};
    };
    // Nothing selected and no buffer: not even the dialog.
    form.Action(actDxfExport)->trigger();
    EXPECT_TRUE(Requests.empty());

    view.SetMouseMode(mmSelectPolygon);
    // Traces the polygons as a user would: one left press per corner, then a double click to
    // finish each. Shift on the second and later polygons adds them to the selection instead of
    // starting it again. The half pixel aims at the middle of a pixel, so rounding on the way to
    // the viewport and back cannot land on a neighbour.
    auto trace = [&](const std::vector<std::vector<QPoint>>& polygons) {
        view.Deselect();
        for (size_t i = 0; i < polygons.size(); ++i) {
            for (const QPoint& p : polygons[i]) {
                QMouseEvent press(QEvent::MouseButtonPress,
                                  view.ToViewport(QPointF(p) + QPointF(0.5, 0.5)),
                                  view.viewport()->mapToGlobal(QPointF(0, 0)), Qt::LeftButton,
                                  Qt::LeftButton, i ? Qt::ShiftModifier : Qt::NoModifier);
                QApplication::sendEvent(view.viewport(), &press);
            }
            QMouseEvent done(QEvent::MouseButtonDblClick, QPointF(0, 0), QPointF(0, 0),
                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view.viewport(), &done);
        }
    };
    view.SetZoom(100);
    view.verticalScrollBar()->setValue(0);
    const std::vector<QPoint> square{{2, 2}, {12, 2}, {12, 12}, {2, 12}};
    const std::vector<QPoint> triangle{{20, 0}, {30, 0}, {25, 9}};
    trace({square, triangle});
    EXPECT_EQ(view.SelectionPoints(), Selection({square, triangle}));
    form.Action(actDxfExport)->trigger();
    // The chosen name had no extension, and the export is expected to append this one in capitals.
    const std::string written = target + ".DXF";
    const std::vector<TPolyPoint> squareDxf{{2, 498}, {12, 498}, {12, 488}, {2, 488}};
    const std::vector<TPolyPoint> triangleDxf{{20, 500}, {30, 500}, {25, 491}};
    EXPECT_EQ(ReadText(written), DxfText({squareDxf, triangleDxf}));
    EXPECT_TRUE(view.SelectionPoints().empty());
    // A successful export moves the selection into the form's buffer, and the steps below build on
    // those two polygons staying there.
    ASSERT_TRUE(form.PolygonBuffer());
    EXPECT_EQ(form.PolygonBuffer()->size(), 2u);

    // The same file again: asked first, and "No" keeps it.
    chosen = written;
    trace({{{0, 20}, {9, 20}, {9, 29}}});
    // Drops the requests logged by the first export, so that the count below covers just the
    // question about overwriting.
    Requests.clear();
    form.ExportSelectedPolygons();
    ASSERT_EQ(RequestsOf(platform::TDialogKind::MessageDlg).size(), 1u);
    EXPECT_EQ(ReadText(written), DxfText({squareDxf, triangleDxf}));
    // Refusing must leave file, buffer and selection untouched, since the next export reuses the
    // same three selected points.
    EXPECT_EQ(form.PolygonBuffer()->size(), 2u);
    EXPECT_EQ(view.SelectionPoints().size(), 3u);
    // "Yes": the buffer again, then the new selection.
    Answer = [&](const platform::TDialogRequest& r) {
        if (r.Kind == platform::TDialogKind::SaveFile) return platform::TDialogAnswer{1, chosen};
        return platform::TDialogAnswer{platform::mrYes, {}};
    };
    form.ExportSelectedPolygons();
    const std::vector<TPolyPoint> third{{0, 480}, {9, 480}, {9, 471}};
    EXPECT_EQ(ReadText(written), DxfText({squareDxf, triangleDxf, third}));

    // Read back by our DXF reader, with the model's classes as the programs register them: the
    // same closed polylines.
    ravlin::RegisterModelClasses();
    auto conv = ravlin::MakeConverter<ravlin::TkwDXFConverter>();
    platform::TMemoryStream stream;
    stream.LoadFromFile(written);
    std::string info;
    ravlin::LoadDxf(*conv, stream, info);
    auto* link = dynamic_cast<ravlin::IkwLayoutLink*>(conv->GetLayout(0));
    // The fatal checks here and in the loop stop the test before a failed cast is dereferenced.
    ASSERT_TRUE(link);
    ravlin::TkwDXFEntity* model = link->AssignedPaperSpaceBlock();
    ASSERT_TRUE(model);
    const std::vector<std::vector<TPolyPoint>> expected{squareDxf, triangleDxf, third};
    ASSERT_EQ(model->Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        auto* polyline = dynamic_cast<ravlin::TkwDXFPolyline*>(model->GetEntity(i));
        ASSERT_TRUE(polyline);
        // Closed comes back from the value 1 in group 70.
        EXPECT_TRUE(polyline->Closed());
        std::vector<TPolyPoint> vertices;
        for (int32_t k = 0; k < polyline->Count(); ++k) {
            auto* vertex = dynamic_cast<ravlin::TkwDXFVertex*>(polyline->GetEntity(k));
            ASSERT_TRUE(vertex);
            // The cast cuts off any fraction, which is harmless for the whole numbers that were
            // written.
            vertices.push_back({int32_t(vertex->Point().X), int32_t(vertex->Point().Y)});
        }
        EXPECT_EQ(vertices, expected[size_t(i)]);
    }

    // Collected in the buffer through the popup's entries, then cleared.
    trace({square});
    form.Action(actAddPolygonsToBuffer)->trigger();
    EXPECT_TRUE(view.SelectionPoints().empty());
    // Three polygons remained from the exports and the square makes four.
    EXPECT_EQ(form.PolygonBuffer()->size(), 4u);
    form.Action(actClearPolygonBuffer)->trigger();
    // Clearing removes the buffer altogether rather than leaving an empty one, so the accessor
    // tests false.
    EXPECT_FALSE(form.PolygonBuffer());
    // Cancel clears the selection and writes nothing.
    trace({square});
    Answer = nullptr;
    // The earlier file has to go first, or the final check could not tell a new write from the old
    // result.
    fs::remove(written);
    form.ExportSelectedPolygons();
    EXPECT_TRUE(view.SelectionPoints().empty());
    EXPECT_FALSE(fs::exists(written));
}
