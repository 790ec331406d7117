// The DWG writer's dimensions, leaders, tolerances, multilines, hatches, pictures, viewports and
// the spatial filters of clipped references, read back through our DWG (and DXF) readers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/TextUtils.h"
#include "CAD/export/DwgExport.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Leader.h"
#include "CAD/model/Lines.h"
#include "CAD/model/MLines.h"
#include "CAD/model/MText.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/Table.h"
#include "CAD/model/Viewport.h"
#include "CAD/pictures/SvgImage.h"
#include "CAD/render/GraphicPicture.h"
#include "tests/CAD/export/ClippedInsert.h"
#include "tests/CAD/export/DwgWriterTestSupport.h"
#include "tests/CAD/export/DxfWriterTestSupport.h"
#include "tests/CAD/export/ThinPicture.h"
#include "tests/CAD/render/RenderScene.h"

namespace ravlin {
namespace {

using namespace dwgtest;

// Both versions the DWG writer writes.
constexpr TkwDWGVersion kBothVersions[] = {acR2000, acR2004};

// Uses EXPECT, so a wrong coordinate is reported with the point's name and the caller goes on to
// its next check. The tolerance covers rounding only.
void ExpectNear(const TFPoint& AGot, const TFPoint& AWant, const char* AWhat) {
    EXPECT_NEAR(AGot.X, AWant.X, 1e-9) << AWhat;
    EXPECT_NEAR(AGot.Y, AWant.Y, 1e-9) << AWhat;
    EXPECT_NEAR(AGot.Z, AWant.Z, 1e-9) << AWhat;
}

// The tests build a drawing with AddTo, write and reload it with RoundTrip once per version, and
// pick entities out of the copy with Of. The base class adds the DXF route, Write and ReadBack,
// for the test that compares both formats.
class DwgAnnotationAreaTest : public dxftest::CADtoDXFTest {
protected:
    // The drawing as built, its sheet kept although empty (finishing a load drops it).
    void SetUp() override { rendertest::SceneTest::SetUp(); }
    // Hands the entity over to the layout on layer "0" with colour 256 (by layer). The caller's
    // owner is empty afterwards, so a test that still needs the entity keeps the returned pointer.
    template <class T>
    T* AddTo(TkwDXFLayout* ALayout, TkwOwned<T> AEntity) {
        return Add(ALayout, std::move(AEntity), "0", 256);
    }
    // The drawing written in that version and read back through our DWG reader.
    std::unique_ptr<TkwDWGImage> RoundTrip(TkwDWGVersion AVersion) {
        // Each call makes a new writer over the same source drawing, so a version starts without
        // writer state from the one before.
        TkwCADtoDWG writer(image.get());
        writer.SetVersion(AVersion);
        return LoadDwgBytes(SaveDwg(writer));
    }
    // The entities of that kind in the model read back, in order.
    template <class T>
    static std::vector<T*> Of(TkwCADImage& AImage, TkwCADEntities AKind, bool APaper = false) {
        // The pointers found belong to AImage: the image RoundTrip returned has to stay in a
        // variable for as long as they are used.
        std::vector<T*> found;
        TkwDXFConverter* back = AImage.Converter();
        // Layout 1 is the first sheet. A layout that is missing gives an empty list, which the
        // callers' size checks then report.
        TkwDXFEntity* layout = APaper ? back->GetLayout(1) : back->ModelLayout();
        for (int32_t i = 0; layout && i < layout->Count(); ++i)
            if (auto* e = dynamic_cast<T*>(layout->GetEntity(i)); e && e->EntType() == AKind)
                found.push_back(e);
        return found;
    }
};

// Every kind of dimension comes back as itself, with its points, its rotations and its text.
TEST_F(DwgAnnotationAreaTest, DimensionsReadBackAsTheirKind) {
    // Kind holds the dimension type in its low three bits (0 to 6); 64 is the extra flag of an
    // ordinate dimension. UserText stands for flag 128, text placed by the user.
    struct Case {
        int32_t Kind;
        double Dimangle;
        bool UserText;
    } cases[] = {{0, 30, false}, {1, 0, true},  {2, 0, false}, {3, 0, false},
                 {4, 0, true},   {5, 0, false}, {6, 0, false}, {6 | 64, 0, false}};
    // All eight dimensions share this one block as their picture.
    TkwDXFBlock* block = LineBlock("*D1");
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto dim = MakeEntity<TkwDXFDimension>();
        // X tells the dimension and Y tells the point, so a mix-up shows in the numbers: the arc
        // point of the third dimension is {2, 5, 0}, and reading {2, 4, 0} there would mean its
        // radius point was taken.
        const double k = double(i);
        // For example, the second case gives 1 + 32 + 128 = 161 and the last one 6 + 64 + 32 =
        // 102.
        dim->SetFlags(cases[i].Kind | 32 | (cases[i].UserText ? 128 : 0));
        dim->SetBlock(block);
        dim->SetDefPoint({k, 1, 0});
        // The only point with a height, so a Z that gets lost on the way is noticed.
        dim->SetLinDefPoint1({k, 2, 0.5});
        dim->SetLinDefPoint2({k, 3, 0});
        dim->SetRadDefPoint({k, 4, 0});
        dim->SetArcDefPoint({k, 5, 0});
        dim->SetMiddlePoint({k, 6, 0});
        dim->SetPoint({k, 7, 0});
        dim->SetAngle(15);
        dim->Dimangle = cases[i].Dimangle;
        // In a dimension's text "<>" stands for the measured value. It has to come back as these
        // two characters, not replaced by a number.
        dim->SetTextOverride("<> mm");
        AddTo(model, std::move(dim));
    }
    for (TkwDWGVersion version : kBothVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        auto back = RoundTrip(version);
        const auto dims = Of<TkwDXFDimension>(*back, ceDimension);
        // Has to stop the test on a mismatch, since the loop below uses the same index for dims
        // and cases.
        ASSERT_EQ(dims.size(), std::size(cases));
        for (size_t i = 0; i < dims.size(); ++i) {
            SCOPED_TRACE(i);
            const TkwDXFDimension& d = *dims[i];
            const Case& c = cases[i];
            // The mask 7 | 64 drops flags 32 and 128: the last case, 102, leaves 70, which is its
            // Kind. Flag 128 has its own check on the next line, and 32 is not compared.
            EXPECT_EQ(d.Flags() & (7 | 64), c.Kind);
            EXPECT_EQ((d.Flags() & 128) != 0, c.UserText);
            EXPECT_NEAR(d.Dimangle, c.Dimangle, 1e-9);
            EXPECT_NEAR(d.Angle(), 15, 1e-5);
            EXPECT_EQ(d.TextOverride(), "<> mm");
            const double k = double(i);
            ExpectNear(d.DefPoint(), {k, 1, 0}, "definition point");
            ExpectNear(d.MiddlePoint(), {k, 6, 0}, "text point");
            // Without flag 64 both ordinate cases are kind 6 and get the same point checks.
            const int32_t kind = c.Kind & 7;
            // Every point was set on every dimension, but only those compared here are expected
            // back for a kind. Diameter (3) and radius (4) dimensions are not asked for the two
            // line points.
            if (kind != 3 && kind != 4) {
                ExpectNear(d.LinDefPoint1(), {k, 2, 0.5}, "first point");
                ExpectNear(d.LinDefPoint2(), {k, 3, 0}, "second point");
            }
            // Kinds 2 to 5, the angular, diameter, radius and three-point angular ones, have the
            // radius point; the arc point is asked of kind 2 alone.
            if (kind >= 2 && kind <= 5) ExpectNear(d.RadDefPoint(), {k, 4, 0}, "radius point");
            if (kind == 2) ExpectNear(d.ArcDefPoint(), {k, 5, 0}, "arc point");
        }
    }
}

// A clipped reference, turned and moved, whose filter's matrices have no two equal values: the
// DWG and the DXF writer both give back the same clip through their readers.
TEST_F(DwgAnnotationAreaTest, ClippedReferenceReadsBackTheSameThroughBothFormats) {
    auto reference = MakeEntity<TkwDXFInsert>();
    reference->SetBlock(LineBlock("DOOR"));
    reference->SetPoint({5, 2, 0});
    reference->SetAngle(30);
    TkwDXFInsert* insert = AddTo(model, std::move(reference));
    // The boundary is a trapezoid, not a rectangle, so two opposite corners could not describe it;
    // the check below expects all four points back.
    TkwCADSpatialFilter* filter =
        exporttest::AddClip(*conv, *insert, {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {1, 3, 0}});
    filter->SetClipbdorg({1.5, 0.5, 0});
    TFMatrix inverse, clip;
    // The twelve values run from 1 to 3.75 in one matrix and from -3 to -8.5 in the other, so
    // swapped matrices or elements cannot go unseen. All are multiples of 0.25, exact in binary,
    // which lets the checks compare with EXPECT_EQ.
    for (int32_t i = 0; i < 12; ++i) {
        inverse.V(i) = 1 + i * 0.25;
        clip.V(i) = -3 - i * 0.5;
    }
    filter->SetInvBlkTransform(inverse);
    filter->SetClip(clip);
    // Makes sure the source insert finds its clip before anything is written; otherwise a failure
    // below could come from the setup and not from a writer.
    ASSERT_NE(insert->FindInsertClip(), nullptr);
    // Takes a converter because that is what both routes can supply. A failed ASSERT leaves only
    // this lambda, so the other format and version are still tried.
    const auto expectSameClip = [&](TkwDXFConverter& ABack) {
        TkwDXFInsert* read = nullptr;
        // Stops at the first insert of the model; the drawing was given only one.
        for (int32_t i = 0; i < ABack.ModelLayout()->Count() && !read; ++i)
            read = dynamic_cast<TkwDXFInsert*>(ABack.ModelLayout()->GetEntity(i));
        ASSERT_NE(read, nullptr);
        const TkwCADSpatialFilter* readFilter = read->FindInsertClip();
        ASSERT_NE(readFilter, nullptr);
        EXPECT_EQ(readFilter->InvBlkTransform(), inverse);
        EXPECT_EQ(readFilter->Clip(), clip);
        EXPECT_EQ(readFilter->Clipbdorg(), (TFPoint{1.5, 0.5, 0}));
        EXPECT_EQ(readFilter->Bounds()->Count(), 4);
    };
    for (TkwDWGVersion version : kBothVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        {
            SCOPED_TRACE("DXF");
            // ReadBack returns the converter itself, while RoundTrip returns an image that owns
            // one. Either is kept in a local so that it outlives the check.
            auto copy = ReadBack(Write(version));
            expectSameClip(*copy);
        }
        {
            SCOPED_TRACE("DWG");
            auto back = RoundTrip(version);
            expectSameClip(*back->Converter());
        }
    }
}

// A gradient fill: an R2000 file has no gradient and shows the first colour; an R2004 file
// keeps both colours, the angle and the name.
TEST_F(DwgAnnotationAreaTest, GradientHatchByVersion) {
    auto fill = MakeEntity<TkwCADCurvePolygon>();
    fill->SetGradientName("LINEAR");
    fill->SetGradientAngle(30);
    // One indexed and one true colour, so both ways of storing a colour pass through the file.
    fill->SetGradientColorCAD(0, {acIndexColor, 5, {}});
    fill->SetGradientColorCAD(1, {acRGBColor, 0x112233, {}});
    // Type 2 marks the path as a polyline. The check after reading tests that bit alone, because
    // other bits may be set beside it.
    Tkw2DBoundaryList* path = fill->AddBoundaryList(2);
    auto poly = std::make_unique<Tkw2DPolyline>();
    for (TF2DPoint p : {TF2DPoint{0, 0}, TF2DPoint{10, 0}, TF2DPoint{10, 5}}) poly->AddVertex(p);
    poly->SetClosed(true);
    path->Add(std::move(poly));
    // The fill has to count as a gradient before the export, or finding no gradient in the R2000
    // file would prove nothing.
    ASSERT_NE(fill->GradientType(), gtNone);
    AddTo(model, std::move(fill));
    for (TkwDWGVersion version : kBothVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        auto back = RoundTrip(version);
        const auto fills = Of<TkwCADCurvePolygon>(*back, ceCurvePolygon);
        ASSERT_EQ(fills.size(), 1u);
        const TkwCADCurvePolygon& f = *fills[0];
        ASSERT_EQ(f.BoundaryDataCount(), 1);
        EXPECT_EQ(f.GetBoundaryData(0)->BoundaryType() & 2, 2);
        if (version == acR2000) {
            EXPECT_EQ(f.GradientType(), gtNone);
            // AddTo gave the fill itself colour 256, so a 5 here can only come from the first
            // gradient colour.
            EXPECT_EQ(f.ColorCAD().Color, 5u);
        } else {
            EXPECT_NE(f.GradientType(), gtNone);
            // Compared in upper case: the letter case of the name is not part of what is checked.
            EXPECT_EQ(UpperCaseAscii(f.GradientName()), "LINEAR");
            EXPECT_NEAR(f.GradientAngle(), 30, 1e-9);
            EXPECT_EQ(f.GetGradientColorCAD(0).Color, 5u);
            // Checks which form of the colour is in use before its number, since 0x112233 means
            // this colour only when read as RGB.
            EXPECT_EQ(f.GetGradientColorCAD(1).Active, acRGBColor);
            EXPECT_EQ(f.GetGradientColorCAD(1).Color, 0x112233u);
        }
    }
}

// Leaders, tolerance frames, multilines, patterned hatches with edge paths, multi-polygons and
// wipeouts come back with their geometry.
TEST_F(DwgAnnotationAreaTest, AnnotationAndAreaFamiliesReadBack) {
    auto leader = MakeEntity<TkwDXFLeader>();
    for (TFPoint p : {TFPoint{0, 0, 0}, TFPoint{5, 5, 0}, TFPoint{9, 5, 0}}) leader->AddControl(p);
    leader->SetArrowhead(true);
    AddTo(model, std::move(leader));
    auto frame = MakeEntity<TkwDXFTolerance>();
    frame->SetPoint({3, 4, 0});
    frame->SetPoint1({0, 1, 0});
    // "%%v" separates the boxes of a tolerance frame and "^J" its lines. The writer and the reader
    // have to pass these codes and the font changes on unchanged.
    frame->SetText("{\\Fgdt;j}%%v0.1^J{\\Fgdt;n}");
    AddTo(model, std::move(frame));
    auto hatch = MakeEntity<TkwCADHatch>();
    hatch->SetHatchName("ANSI31");
    // Type 1 has no polyline bit, so the path is stored as single edges. They form a closed
    // outline: a line from (0,0) to (10,0), an arc on to (10,10), and a line back to (0,0).
    Tkw2DBoundaryList* edges = hatch->AddBoundaryList(1);
    edges->Add(std::make_unique<Tkw2DLine>(TF2DPoint{0, 0}, TF2DPoint{10, 0}));
    auto arc = std::make_unique<Tkw2DArc>();
    arc->SetCenterPoint({10, 5});
    arc->SetRadius(5);
    arc->SetStartParam(270);
    arc->SetEndParam(90);
    // Counter-clockwise from 270 to 90 degrees the arc passes through 0, so it bulges out to
    // (15,5). Its start is greater than its end, and the checks below want both angles back as
    // they are, not shifted by 360.
    arc->SetCounterClockWise(true);
    edges->Add(std::move(arc));
    edges->Add(std::make_unique<Tkw2DLine>(TF2DPoint{10, 10}, TF2DPoint{0, 0}));
    AddTo(model, std::move(hatch));
    auto wipeout = MakeEntity<TkwCADWipeout>();
    wipeout->SetPoint({1, 1, 0});
    wipeout->SetUVector({1, 0, 0});
    wipeout->SetVVector({0, 1, 0});
    wipeout->SetSize({4, 3, 0});
    // Type 2 is a polygonal clip, in contrast to a rectangle given by two corners.
    wipeout->SetClippingBoundaryType(2);
    for (TF2DPoint p : {TF2DPoint{0, 0}, TF2DPoint{1, 0}, TF2DPoint{1, 1}})
        wipeout->AddPoint(p.X, p.Y);
    AddTo(model, std::move(wipeout));
    for (TkwDWGVersion version : kBothVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        auto back = RoundTrip(version);
        const auto leaders = Of<TkwDXFLeader>(*back, ceLeader);
        ASSERT_EQ(leaders.size(), 1u);
        ASSERT_EQ(leaders[0]->ControlCount(), 3);
        ExpectNear(leaders[0]->GetControlPoint(1), {5, 5, 0}, "leader vertex");
        EXPECT_TRUE(leaders[0]->Arrowhead());
        const auto frames = Of<TkwDXFTolerance>(*back, ceTolerance);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0]->Text(), "{\\Fgdt;j}%%v0.1^J{\\Fgdt;n}");
        ExpectNear(frames[0]->Point(), {3, 4, 0}, "frame point");
        ExpectNear(frames[0]->Point1(), {0, 1, 0}, "frame direction");
        const auto hatches = Of<TkwCADHatch>(*back, ceHatch);
        ASSERT_EQ(hatches.size(), 1u);
        EXPECT_EQ(UpperCaseAscii(hatches[0]->HatchName()), "ANSI31");
        ASSERT_EQ(hatches[0]->BoundaryDataCount(), 1);
        const Tkw2DBoundaryList& path = *hatches[0]->GetBoundaryData(0);
        ASSERT_EQ(path.Count(), 3);
        // The arc was added second and must still be second, as an edge path depends on the order
        // of its edges.
        const auto* readArc = dynamic_cast<const Tkw2DArc*>(path.Items(1));
        ASSERT_NE(readArc, nullptr);
        EXPECT_NEAR(readArc->StartParam(), 270, 1e-9);
        EXPECT_NEAR(readArc->EndParam(), 90, 1e-9);
        const auto wipeouts = Of<TkwCADWipeout>(*back, ceWipeOut);
        ASSERT_EQ(wipeouts.size(), 1u);
        // An open polygon is closed by its first point again.
        EXPECT_EQ(wipeouts[0]->ClipPointsCount(), 4);
        ExpectNear(wipeouts[0]->Size(), {4, 3, 0}, "wipeout size");
    }
}

// An MPOLYGON stores no pixel size, whatever its paths' flags: one as a DWG load leaves it (its
// paths flagged 7, derived among them) comes back with its fill colour, offset and path.
TEST_F(DwgAnnotationAreaTest, MPolygonsOfEveryPathFlagReadBack) {
    const uint8_t flags[] = {2, 6, 7};
    // The flag value also serves as colour index and as X of the offset, so each polygon can be
    // told from the others: the one with flags 6 (2 + 4) has colour 6 and offset {6, 2, 0}.
    for (uint8_t f : flags) {
        auto polygon = MakeEntity<TkwCADMPolygon>();
        polygon->SetSolidFill(true);
        polygon->SetFillColor({acIndexColor, f, {}});
        polygon->SetOffset({double(f), 2, 0});
        auto ring = std::make_unique<Tkw2DPolyline>();
        for (TF2DPoint p : {TF2DPoint{0, 0}, TF2DPoint{6, 0}, TF2DPoint{6, 6}}) ring->AddVertex(p);
        polygon->AddBoundaryList(f)->Add(std::move(ring));
        AddTo(model, std::move(polygon));
    }
    for (TkwDWGVersion version : kBothVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        auto back = RoundTrip(version);
        const auto polygons = Of<TkwCADMPolygon>(*back, ceMPolygon);
        ASSERT_EQ(polygons.size(), std::size(flags));
        // Relies on the polygons coming back in the order they were added, which is the order of
        // flags.
        for (size_t i = 0; i < polygons.size(); ++i) {
            EXPECT_EQ(polygons[i]->FillColor().Color, flags[i]);
            ExpectNear(polygons[i]->Offset(), {double(flags[i]), 2, 0}, "offset");
            ASSERT_EQ(polygons[i]->BoundaryDataCount(), 1);
            const auto* ring =
                dynamic_cast<const Tkw2DPolyline*>(polygons[i]->GetBoundaryData(0)->Items(0));
            ASSERT_NE(ring, nullptr);
            EXPECT_EQ(ring->VertexCount(), 3);
        }
    }
}

// Multilines, multi-polygons, two images showing one definition and a sheet's viewport come
// back with their data; the shared definition is written once.
TEST_F(DwgAnnotationAreaTest, PicturesMultilinesAndViewportsReadBack) {
    auto mline = MakeEntity<TkwCADMLine>();
    for (TFPoint p : {TFPoint{0, 0, 0}, TFPoint{10, 0, 0}}) {
        TkwOwned<TkwMVertex> v = MakeEntity<TkwMVertex>();
        v->SetPoint(p);
        v->SetDirection({1, 0, 0});
        v->SetMiter({0, 1, 0});
        // Each vertex gets two lists, {0, 2.5} and {1.5, 2.5}: NewList opens one and Add appends
        // to it. Read back, GetParam(1, 0) is the first value of the second list, 1.5.
        for (float first : {0.0f, 1.5f}) {
            v->NewList();
            v->Add(first);
            v->Add(2.5f);
        }
        // Called once, after the last list and before the vertex is handed to its multiline.
        v->Complete();
        AddOwnedEntity(mline.get(), std::move(v));
    }
    AddTo(model, std::move(mline));
    auto polygon = MakeEntity<TkwCADMPolygon>();
    polygon->SetSolidFill(true);
    polygon->SetFillColor({acIndexColor, 4, {}});
    polygon->SetOffset({1, 2, 0});
    auto ring = std::make_unique<Tkw2DPolyline>();
    for (TF2DPoint p : {TF2DPoint{0, 0}, TF2DPoint{6, 0}, TF2DPoint{6, 6}}) ring->AddVertex(p);
    polygon->AddBoundaryList(2)->Add(std::move(ring));
    AddTo(model, std::move(polygon));
    auto def = MakeEntity<TkwDXFImageDef>();
    def->SetFileName("plan.png");
    def->SetHandle(0x240);
    // Taken before the move below empties def. The section owns the definition, and both pictures
    // only point to it.
    TkwDXFImageDef* shared = def.get();
    AddOwnedEntity(conv->FindOrAddSection(csImageDefs), std::move(def));
    for (double x : {0.0, 20.0}) {
        auto picture = MakeEntity<TkwDXFImageEnt>();
        picture->SetPoint({x, 0, 0});
        // The U and V vectors give the size of one pixel, so 16 x 8 pixels cover 8 x 4 drawing
        // units.
        picture->SetUVector({0.5, 0, 0});
        picture->SetVVector({0, 0.5, 0});
        picture->SetSize({16, 8, 0});
        picture->SetImageDef(shared);
        AddTo(model, std::move(picture));
    }
    TkwDXFEntity* frozen = conv->LayerByName("FROZEN");
    // The viewport lists its frozen layers by handle, not by pointer, so the layer needs a known
    // handle that the list can name and the file must keep.
    frozen->SetHandle(0x250);
    auto view = MakeEntity<TkwDXFViewport>();
    // By convention, number 1 is the sheet's own overall view, so an ordinary viewport starts at
    // 2.
    view->SetThisID(2);
    view->SetPSpaceCenter({50, 40, 0});
    view->SetPSpaceWidth(60);
    view->SetPSpaceHeight(30);
    view->SetMSpaceCenter({5, 6, 0});
    // With 30 units of sheet height showing 20 of the model, the scale is 1.5, and the width of 60
    // shows 40 units.
    view->SetMSpaceHeight(20);
    view->SetViewTwistAngle(15);
    view->FrozenLayers().Add(0x250);
    AddTo(sheet, std::move(view));
    for (TkwDWGVersion version : kBothVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        auto back = RoundTrip(version);
        const auto mlines = Of<TkwCADMLine>(*back, ceMLine);
        ASSERT_EQ(mlines.size(), 1u);
        ASSERT_EQ(mlines[0]->ItemsCount(), 2);
        const TkwMVertex& second = *mlines[0]->GetItem(1);
        ExpectNear(second.Point(), {10, 0, 0}, "multiline vertex");
        ASSERT_EQ(second.ParamsCount(), 2);
        EXPECT_FLOAT_EQ(second.GetParam(1, 0), 1.5f);
        EXPECT_FLOAT_EQ(second.GetParam(1, 1), 2.5f);
        const auto polygons = Of<TkwCADMPolygon>(*back, ceMPolygon);
        ASSERT_EQ(polygons.size(), 1u);
        EXPECT_TRUE(polygons[0]->SolidFill());
        EXPECT_EQ(polygons[0]->FillColor().Color, 4u);
        ExpectNear(polygons[0]->Offset(), {1, 2, 0}, "offset");
        ASSERT_EQ(polygons[0]->BoundaryDataCount(), 1);
        const auto* readRing =
            dynamic_cast<const Tkw2DPolyline*>(polygons[0]->GetBoundaryData(0)->Items(0));
        ASSERT_NE(readRing, nullptr);
        EXPECT_EQ(readRing->VertexCount(), 3);
        const auto pictures = Of<TkwDXFImageEnt>(*back, ceImageEnt);
        ASSERT_EQ(pictures.size(), 2u);
        for (const TkwDXFImageEnt* picture : pictures) {
            ASSERT_NE(picture->ImageDef(), nullptr);
            EXPECT_EQ(picture->ImageDef()->FileName(), "plan.png");
            ExpectNear(picture->Size(), {16, 8, 0}, "picture size");
        }
        // The same object, not just the same file name: two copies of the definition would pass
        // the checks in the loop and fail here.
        EXPECT_EQ(pictures[0]->ImageDef(), pictures[1]->ImageDef());
        // The viewport is found by its width, so others on the sheet do not disturb the test. 60
        // is exact as a double and can be compared with ==.
        const TkwDXFViewport* readView = nullptr;
        for (TkwDXFViewport* v : Of<TkwDXFViewport>(*back, ceViewport, true))
            if (v->PSpaceWidth() == 60) readView = v;
        ASSERT_NE(readView, nullptr);
        ExpectNear(readView->PSpaceCenter(), {50, 40, 0}, "sheet centre");
        ExpectNear(readView->MSpaceCenter(), {5, 6, 0}, "model centre");
        EXPECT_NEAR(readView->MSpaceHeight(), 20, 1e-9);
        EXPECT_NEAR(readView->ViewTwistAngle(), 15, 1e-4);
        ASSERT_EQ(readView->FrozenLayers().Count(), 1);
        EXPECT_EQ(uint64_t(readView->FrozenLayers()[0]), 0x250u);
    }
}

// A kind the file cannot hold is written as a point under its handle; the drawing's entity
// keeps its extension dictionary after the export.
TEST_F(DwgAnnotationAreaTest, SubstitutePointLeavesTheEntityItsObjects) {
    // An insert that reports its kind as cePath, one of the kinds written as a POINT.
    auto path = MakeEntity<rendertest::InsertOfKind<cePath>>();
    path->SetBlock(LineBlock("PATH"));
    TkwDXFEntity* entity = AddTo(model, std::move(path));
    entity->SetHandle(0x500);
    auto extension = MakeEntity<TkwDXFDictionary>();
    TkwDXFEntity* dictionary = conv->Keep(std::move(extension));
    // The dictionary is tied to the handle, not to the object, so this has to be the handle the
    // entity was given above.
    conv->SetDictionary(0x500, dictionary);
    for (TkwDWGVersion version : kBothVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        auto back = RoundTrip(version);
        const auto points = Of<TkwDXFPoint>(*back, cePoint);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0]->Handle(), 0x500u);
        // Checked after each export, so the second version also starts from a drawing whose entity
        // still has its dictionary.
        EXPECT_EQ(entity->Dictionary(), dictionary);
    }
}

// A picture without a definition, upright, is written as an OLE frame over the image's place,
// under the handle the image's piece has in the file.
TEST_F(DwgAnnotationAreaTest, EmbeddedPictureBecomesAnOleFrame) {
    // No SetImageDef call follows: the pixels are held by the entity itself, and there is no file
    // for an image definition to name.
    auto picture = MakeEntity<TkwDXFImageEnt>();
    platform::Bitmap bitmap(8, 6, platform::pf24bit);
    bitmap.Fill(platform::RGBColor(200, 30, 30));
    picture->SetImage(TkwGraphicPicture(std::move(bitmap)));
    picture->SetPoint({2, 3, 0});
    picture->SetSize({8, 6, 0});
    picture->SetUVector({1, 0, 0});
    picture->SetVVector({0, 1, 0});
    AddTo(model, std::move(picture));
    for (TkwDWGVersion version : kBothVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        auto back = RoundTrip(version);
        // The frame has to replace the image, not stand beside it.
        EXPECT_TRUE(Of<TkwDXFImageEnt>(*back, ceImageEnt).empty());
        const auto frames = Of<TkwDXFOle2Frame>(*back, ceOle2Frame);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_FALSE(frames[0]->BinaryData().empty());
        // One unit per pixel makes the 8 x 6 picture cover (2,3) to (10,9); Point is the lower
        // left corner of the frame and Point1 the upper right.
        EXPECT_NEAR(frames[0]->Point1().X - frames[0]->Point().X, 8, 1e-6);
        EXPECT_NEAR(frames[0]->Point1().Y - frames[0]->Point().Y, 6, 1e-6);
    }
}

// A picture too large for one frame is written as a chain of frames, one a tile, each under the
// handle of its tile's piece: all of them read back and together cover the image's place.
TEST_F(DwgAnnotationAreaTest, LargePictureBecomesAChainOfOleFrames) {
    // 2049 x 3584 pixels of 24 bits are cut into two columns of three rows.
    auto picture = MakeEntity<TkwDXFImageEnt>();
    picture->SetImage(TThinPicture(2049, 3584));
    picture->SetPoint({2, 3, 0});
    picture->SetSize({2049, 3584, 0});
    // At 0.01 units per pixel the picture is 20.49 wide and 35.84 high, from (2,3) to
    // (22.49,38.84).
    picture->SetUVector({0.01, 0, 0});
    picture->SetVVector({0, 0.01, 0});
    TkwDXFImageEnt* image1 = AddTo(model, std::move(picture));
    // The frames are measured against the box of the source image, copied before the first export.
    const TFRect box = image1->Box();
    // Added after the picture, so in the file it follows the last frame of the chain.
    AddLine(model, {0, 0, 0}, {1, 1, 0}, "0");
    for (TkwDWGVersion version : kBothVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        auto back = RoundTrip(version);
        const auto frames = Of<TkwDXFOle2Frame>(*back, ceOle2Frame);
        ASSERT_EQ(frames.size(), 6u);
        std::set<uint64_t> handles;
        double area = 0;
        for (const TkwDXFOle2Frame* f : frames) {
            handles.insert(f->Handle());
            EXPECT_EQ(f->BinaryData(), "ole");
            EXPECT_GE(f->Point().X, box.Left - 1e-6);
            EXPECT_LE(f->Point1().X, box.Right + 1e-6);
            EXPECT_GE(f->Point().Y, box.Bottom - 1e-6);
            EXPECT_LE(f->Point1().Y, box.Top + 1e-6);
            // The area should sum to 20.49 x 35.84 = 734.3616. As each frame is also held inside
            // the box, a lost tile makes the sum too small and a repeated one too large.
            area += (f->Point1().X - f->Point().X) * (f->Point1().Y - f->Point().Y);
        }
        // The set drops duplicates, so equal sizes mean that no two frames share a handle.
        EXPECT_EQ(handles.size(), frames.size());
        EXPECT_NEAR(area, (box.Right - box.Left) * (box.Top - box.Bottom), 1e-6);
        // The entity after the chain is still reached.
        EXPECT_EQ(Of<TkwDXFLine>(*back, ceLine).size(), 1u);
    }
}

// The union of the boxes of the model's entities.
TFRect ModelBox(TkwDXFConverter& AConverter) {
    // Stays the empty box when there is no model or no entity with a usable box.
    TFRect box = EmptyFRect();
    TkwDXFEntity* model = AConverter.ModelLayout();
    for (int32_t i = 0; model && i < model->Count(); ++i)
        if (const TkwDXFEntity* e = model->GetEntity(i); e && !IsBadFRect(e->Box())) {
            // Two opposite corners are enough to take in an upright rectangle.
            ExpandFRect(box, e->Box().TopLeft());
            ExpandFRect(box, e->Box().BottomRight());
        }
    return box;
}

// An SVG element is a block reference placed by its 2-D matrix alone: both writers give the
// reference that matrix's move, scale and turn (a mirror as a negative scale), so the drawing
// read back spans what the SVG drawing spans.
TEST_F(DwgAnnotationAreaTest, SvgElementsArePlacedByTheirMatrix) {
    RegisterSvgImageFormat();
    TkwSVGImage svg;
    platform::TMemoryStream stream;
    // The scale acts first, then the turn, then the move: the end of the line goes from (40,0) to
    // (80,0), to about (69.28,40) and to about (99.28,60). Unequal scales and a turn that is no
    // multiple of 90 degrees make a wrong order of these steps change the box.
    stream.WriteString(R"X(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">
  <g transform="translate(30 20) rotate(30) scale(2 1.5)">
    <rect x="5" y="0" width="20" height="10" fill="blue"/>
    <line x1="0" y1="0" x2="40" y2="0" stroke="black"/>
  </g>
</svg>)X");
    // Writing left the position at the end of the stream, and loading reads from the current
    // position.
    stream.SetPosition(0);
    svg.LoadFromStream(stream);
    // The expected box comes from the SVG drawing itself, so the test compares the exports with
    // the source and not with fixed numbers.
    const TFRect want = ModelBox(*svg.Converter());
    // An empty drawing could match an equally empty copy, so the source has to have some width
    // first.
    ASSERT_GT(want.Right - want.Left, 1);
    const auto expectBox = [&](const TFRect& AGot) {
        EXPECT_NEAR(AGot.Left, want.Left, 1e-6);
        EXPECT_NEAR(AGot.Right, want.Right, 1e-6);
        EXPECT_NEAR(AGot.Bottom, want.Bottom, 1e-6);
        EXPECT_NEAR(AGot.Top, want.Top, 1e-6);
    };
    for (TkwDWGVersion version : kBothVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        // RoundTrip cannot be used here, as it writes the fixture's drawing and not the SVG one.
        TkwCADtoDWG writer(&svg);
        writer.SetVersion(version);
        auto back = LoadDwgBytes(SaveDwg(writer));
        expectBox(ModelBox(*back->Converter()));
    }
    TkwCADtoDXF dxf(&svg);
    dxf.SetVersion(acR2000);
    platform::TMemoryStream file;
    dxf.SaveToStream(file);
    // The drawing ReadBack returns is a temporary that lives to the end of this statement;
    // ModelBox returns its rectangle by value, so nothing refers to it later.
    expectBox(ModelBox(
        *ReadBack(std::string(reinterpret_cast<const char*>(file.Memory()), size_t(file.Size())))));
    UnregisterSvgImageFormat();
}

}  // namespace
}  // namespace ravlin
