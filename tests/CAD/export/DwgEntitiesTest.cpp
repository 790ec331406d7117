// The DWG writer's entities, read back through our DWG reader: each family's fields, the
// objects that belong to an entity, the spaces and blocks they are written in, and what stands
// for the kinds a DWG file cannot hold.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Text.h"
#include "tests/CAD/export/CorpusDrawings.h"
#include "tests/CAD/export/DwgWriterTestSupport.h"
#include "tests/CAD/export/EveryKindDrawing.h"
#include "tests/CAD/render/RenderScene.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

namespace ravlin {
namespace {

using namespace dwgtest;
using namespace exporttest;

constexpr TkwDWGVersion kDwgVersions[] = {acR2000, acR2004};

// What a kind reads back as when the writer does not write it as itself: another kind, or an
// invisible POINT for the kinds a DWG file cannot hold. ceEntity: the entities of its generated
// group (a POINT without one).
TkwCADEntities ReadBackKind(TkwCADEntities AKind) {
    switch (AKind) {
        case ceHelix:
            return ceSpline;
        case ceACADTable:
            return ceInsert;
        case ceRegion:
        case ceBody:
        case ce3DSolid:
        case ceIges:
        case ceStep:
        case ceBrep:
        case ceFlatHatch:
        case ceProxy:
        case ceFlatPoly:
        case ceFlatPoly3D:
            return ceEntity;
        case cePath:
        case ceSurface:
        case ceXRef:
        case cePattern:
        case ceSolidObject:
        case ceSeqEnd:
        case ceEntity:
            return cePoint;
        default:
            return AKind;
    }
}

// The writer with the objects section and its map as the last export left them.
class TDwgEntitiesWriter : public TkwCADtoDWG {
public:
    using TkwCADtoDWG::TkwCADtoDWG;

    std::vector<uint8_t> Objects;
    std::vector<TkwDWGCreatedElement> Map;

    // The objects of a type in the order they were written.
    std::vector<TDecodedObject> ObjectsOf(DwgType AType) const {
        std::vector<TkwDWGCreatedElement> sorted;
        for (const TkwDWGCreatedElement& e : Map)
            if (e.DWGObjCode == DwgCode(AType)) sorted.push_back(e);
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& A, const auto& B) { return A.Location < B.Location; });
        std::vector<TDecodedObject> out;
        for (const TkwDWGCreatedElement& e : sorted)
            out.push_back(DecodeObject(Objects, e, Version(), true));
        return out;
    }
    TkwDXFEntity* PaperLayout() const { return GetPaperLayout(); }
    int32_t LocationOf(uint64_t AHandle) const {
        for (const TkwDWGCreatedElement& e : Map)
            if (e.Handle == AHandle) return e.Location;
        return -1;
    }

protected:
    void WriteFile(platform::TStream& S) override {
        TkwCADtoDWG::WriteFile(S);
        Objects = SectionBuffer(dsbObjects);
        Map.clear();
        for (int32_t i = 0; i < ObjectsMap().Count(); ++i)
            Map.push_back(ObjectsMap().GetElement(i));
    }
};

// Every handle reference of an object, in order.
std::vector<uint64_t> RefsOf(TDecodedObject& AObject) {
    std::vector<uint64_t> refs;
    const uint64_t end = uint64_t(AObject.Bytes.size()) * 8;
    while (AObject.Refs.Pos + 8 <= end) refs.push_back(ReadRef(AObject.Refs));
    return refs;
}

class DwgEntitiesTest : public rendertest::SceneTest {
protected:
    void SetUp() override {
        rendertest::SceneTest::SetUp();
        RegisterDwgImageFormat();
    }
    TFileBytes Write(TkwDWGVersion AVersion) {
        TkwCADtoDWG writer(image.get());
        writer.SetVersion(AVersion);
        return SaveDwg(writer);
    }
    template <class T>
    T* AddTo(TkwDXFLayout* ALayout, TkwOwned<T> AEntity, std::string_view ALayer = "0") {
        return Add(ALayout, std::move(AEntity), ALayer, 256);
    }
    TkwDXFBlock* Block(std::string_view AName) {
        return dynamic_cast<TkwDXFBlock*>(
            conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", std::string(AName)));
    }
};

std::vector<TkwDXFLine*> LinesOf(const TkwDXFEntity* AList) {
    std::vector<TkwDXFLine*> lines;
    for (int32_t i = 0; AList && i < AList->Count(); ++i)
        if (auto* line = dynamic_cast<TkwDXFLine*>(AList->GetEntity(i)))
            if (line->EntType() == ceLine) lines.push_back(line);
    return lines;
}

void ExpectSameLines(const std::vector<TkwDXFLine*>& ARead,
                     const std::vector<TkwDXFLine*>& AWritten) {
    ASSERT_EQ(ARead.size(), AWritten.size());
    for (size_t i = 0; i < ARead.size(); ++i) {
        SCOPED_TRACE(i);
        const TkwDXFLine &r = *ARead[i], &w = *AWritten[i];
        for (const auto& [got, want] :
             {std::pair{r.Point(), w.Point()}, {r.Point1(), w.Point1()}}) {
            EXPECT_NEAR(got.X, want.X, 1e-9);
            EXPECT_NEAR(got.Y, want.Y, 1e-9);
            EXPECT_NEAR(got.Z, want.Z, 1e-9);
        }
        EXPECT_DOUBLE_EQ(r.ZThick(), w.ZThick());
        EXPECT_EQ(r.ColorCAD().Color, w.ColorCAD().Color);
        ASSERT_NE(r.Layer(), nullptr);
        EXPECT_EQ(r.Layer()->Name(), w.Layer()->Name());
    }
}

// Lines of the model, of the sheet and of a block come back in their order, through the chain
// of neighbours in R2000 and the owners' lists in R2004; what stands on a REDLINE layer is
// left out with the layer, and the handles the export gave are taken back.
TEST_F(DwgEntitiesTest, LinesReadBackInEverySpace) {
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "WALLS");
    AddLine(model, {1, 2, 3}, {-4, 5.5, -6}, "0", 3)->SetZThick(2.5);
    AddLine(model, {7, 7, 0}, {8, 8, 0}, "REDLINE", 1);
    AddLine(model, {1e6, -1e-6, 0}, {1e6 + 1, 0, 0}, "WALLS", 4);
    AddLine(sheet, {0, 0, 0}, {200, 0, 0}, "0", 6);
    AddLine(sheet, {200, 0, 0}, {200, 140, 0}, "REDLINE", 6);
    AddLine(sheet, {200, 140, 0}, {0, 140, 0}, "0", 6);
    TkwDXFBlock* door = Block("DOOR");
    for (TFPoint end : {TFPoint{0, 1, 0}, TFPoint{1, 1, 0}}) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetLine({{0, 0, 0}, end});
        line->SetLayer(conv->LayerByName("0"));
        AddOwnedEntity(door, std::move(line));
    }
    image->SetCurrentLayout(sheet);
    std::vector<TkwDXFLine*> modelLines = LinesOf(model), sheetLines = LinesOf(sheet);
    std::erase_if(modelLines, [](auto* L) { return L->Layer()->Name() == "REDLINE"; });
    std::erase_if(sheetLines, [](auto* L) { return L->Layer()->Name() == "REDLINE"; });
    std::vector<uint64_t> handles;
    for (const TkwDXFEntity* e : LinesOf(model)) handles.push_back(e->Handle());
    for (TkwDWGVersion version : kDwgVersions) {
        SCOPED_TRACE(int(version));
        auto read = LoadDwgBytes(Write(version));
        TkwDXFConverter& back = *read->Converter();
        ExpectSameLines(LinesOf(back.GetLayout(0)), modelLines);
        ASSERT_GE(back.LayoutsCount(), 2);
        ExpectSameLines(LinesOf(back.GetLayout(1)), sheetLines);
        ExpectSameLines(LinesOf(back.BlockByName("DOOR")), LinesOf(door));
        EXPECT_EQ(back.GetSection(csLayers)->FindEntByName("REDLINE"), nullptr);
        std::vector<uint64_t> after;
        for (const TkwDXFEntity* e : LinesOf(model)) after.push_back(e->Handle());
        EXPECT_EQ(after, handles);
    }
}

// An insert's SEQEND and attributes are in the objects section before the INSERT, which refers
// to its attributes and last to the SEQEND; the attributes read back with their values.
TEST_F(DwgEntitiesTest, InsertWritesItsAttributesAndSeqEndFirst) {
    TkwDXFBlock* door = Block("DOOR");
    auto insert = MakeEntity<TkwDXFInsert>();
    insert->AttachConverter(conv);
    insert->SetBlock(door);
    insert->SetPoint({90, 80, 0});
    insert->SetScale({2, 3, 1});
    insert->SetAngle(30);
    for (const char* tag : {"WIDTH", "HEIGHT"}) {
        auto attrib = MakeEntity<TkwDXFAttrib>();
        attrib->SetTag(tag);
        attrib->SetValue(std::string(tag) + " value");
        attrib->SetPoint({90, 85, 0});
        attrib->SetHeight(2);
        attrib->SetLayer(conv->LayerByName("0"));
        AddOwnedEntity(insert.get(), std::move(attrib));
    }
    AddTo(model, std::move(insert));
    for (TkwDWGVersion version : kDwgVersions) {
        SCOPED_TRACE(int(version));
        TDwgEntitiesWriter writer(image.get());
        writer.SetVersion(version);
        auto read = LoadDwgBytes(SaveDwg(writer));
        std::vector<TDecodedObject> inserts = writer.ObjectsOf(DwgType::Insert);
        std::vector<TDecodedObject> seqEnds = writer.ObjectsOf(DwgType::SeqEnd);
        std::vector<TDecodedObject> attribs = writer.ObjectsOf(DwgType::Attrib);
        ASSERT_EQ(inserts.size(), 1u);
        ASSERT_EQ(seqEnds.size(), 1u);
        ASSERT_EQ(attribs.size(), 2u);
        const int32_t at = writer.LocationOf(inserts[0].Handle);
        EXPECT_LT(writer.LocationOf(seqEnds[0].Handle), writer.LocationOf(attribs[0].Handle));
        EXPECT_LT(writer.LocationOf(attribs[1].Handle), at);
        const std::vector<uint64_t> refs = RefsOf(inserts[0]);
        ASSERT_GE(refs.size(), 4u);
        EXPECT_EQ(refs.back(), seqEnds[0].Handle);
        // R2000: the first and the last attribute; R2004: each of them.
        EXPECT_EQ(refs[refs.size() - 3], attribs[0].Handle);
        EXPECT_EQ(refs[refs.size() - 2], attribs[1].Handle);
        auto* back = dynamic_cast<TkwDXFInsert*>(read->Converter()->GetLayout(0)->GetEntity(0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Block()->Name(), "DOOR");
        EXPECT_NEAR(back->Angle(), 30, 1e-4);
        EXPECT_EQ(back->Scale(), (TFPoint{2, 3, 1}));
        ASSERT_EQ(back->Count(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            auto* a = dynamic_cast<TkwDXFAttrib*>(back->GetEntity(i));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->Tag(), i == 0 ? "WIDTH" : "HEIGHT");
            EXPECT_EQ(a->Value(), std::string(a->Tag()) + " value");
        }
    }
}

// Polylines of each class come back with their vertices and their line-type generation;
// vertices without handles are written under handles of the export, which are 0 again
// afterwards.
TEST_F(DwgEntitiesTest, PolylinesAndTheirVerticesReadBack) {
    auto flat = MakeEntity<TkwDXFPolyline>();
    rendertest::AddVertex(*flat, {0, 0, 0})->SetBulge(0.5);
    TkwDXFVertex* wide = rendertest::AddVertex(*flat, {10, 0, 0});
    wide->SetStartWidth(1.5);
    wide->SetEndWidth(1.5);
    TkwDXFVertex* tapered = rendertest::AddVertex(*flat, {10, 10, 0});
    tapered->SetStartWidth(1);
    tapered->SetEndWidth(2);
    flat->SetClosed(true);
    flat->SetIsPLinegen(true);
    AddTo(model, std::move(flat));
    auto spatial = MakeEntity<TkwDXFPolyline>();
    spatial->SetPolyline3D(true);
    for (TFPoint p : {TFPoint{0, 0, 1}, TFPoint{5, 5, 2}, TFPoint{9, 1, -3}})
        rendertest::AddVertex(*spatial, p, TkwDXFVertex::Flag3DVertex);
    AddTo(model, std::move(spatial));
    auto light = MakeEntity<TkwDXFLWPolyline>();
    for (TFPoint p : {TFPoint{0, 60, 0}, TFPoint{15, 70, 0}, TFPoint{30, 60, 0}})
        rendertest::AddVertex(*light, p);
    light->GetVertex(1)->SetBulge(-0.25);
    light->GetVertex(2)->SetStartWidth(0.5);
    light->SetIsPLinegen(true);
    AddTo(model, std::move(light));
    std::vector<TkwDXFPolyline*> written;
    for (int32_t i = 0; i < model->Count(); ++i)
        written.push_back(dynamic_cast<TkwDXFPolyline*>(model->GetEntity(i)));
    for (TkwDWGVersion version : kDwgVersions) {
        SCOPED_TRACE(int(version));
        TDwgEntitiesWriter writer(image.get());
        writer.SetVersion(version);
        auto read = LoadDwgBytes(SaveDwg(writer));
        EXPECT_EQ(writer.ObjectsOf(DwgType::Vertex2D).size(), 3u);
        EXPECT_EQ(writer.ObjectsOf(DwgType::Vertex3D).size(), 3u);
        for (const TkwDXFPolyline* poly : written)
            for (int32_t k = 0; k < poly->VertexCount(); ++k)
                EXPECT_EQ(poly->GetVertex(k)->Handle(), 0u);
        const TkwDXFEntity* back = read->Converter()->GetLayout(0);
        ASSERT_EQ(back->Count(), int32_t(written.size()));
        for (size_t i = 0; i < written.size(); ++i) {
            SCOPED_TRACE(i);
            auto* got = dynamic_cast<TkwDXFPolyline*>(back->GetEntity(int32_t(i)));
            ASSERT_NE(got, nullptr);
            const TkwDXFPolyline& want = *written[i];
            EXPECT_EQ(got->EntType(), want.EntType());
            EXPECT_EQ(got->Closed(), want.Closed());
            EXPECT_EQ(got->Polyline3D(), want.Polyline3D());
            EXPECT_EQ(got->IsPLinegen(), want.IsPLinegen());
            ASSERT_EQ(got->VertexCount(), want.VertexCount());
            for (int32_t k = 0; k < want.VertexCount(); ++k) {
                const TkwDXFVertex &g = *got->GetVertex(k), &w = *want.GetVertex(k);
                EXPECT_EQ(g.Point(), w.Point()) << k;
                EXPECT_DOUBLE_EQ(g.Bulge(), w.Bulge()) << k;
                EXPECT_DOUBLE_EQ(g.StartWidth(), w.StartWidth()) << k;
                EXPECT_DOUBLE_EQ(g.EndWidth(), w.EndWidth()) << k;
            }
        }
    }
}

// The data flags byte of a TEXT tells the fields written (a set bit: left out); each case
// reads back with its values.
TEST_F(DwgEntitiesTest, TextDataFlagsTellTheFieldsWritten) {
    struct TCase {
        const char* Name;
        std::function<void(TkwDXFText&)> Set;
        uint8_t Flags;
    };
    const TCase cases[] = {
        {"plain", [](TkwDXFText&) {}, 239},
        {"raised and turned",
         [](TkwDXFText& T) {
             T.SetPoint({1, 2, 5});
             T.SetRotation(45);
         },
         uint8_t(~(1 | 8 | 16))},
        {"oblique, aligned right",
         [](TkwDXFText& T) {
             T.SetObliqueAngle(15);
             T.SetHAlign(2);
             T.SetPoint1({30, 2, 0});
         },
         uint8_t(~(2 | 4 | 16 | 64))},
        {"no width factor", [](TkwDXFText& T) { T.SetScale(0); }, 255},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        model->Clear(true);
        auto text = MakeEntity<TkwDXFText>();
        text->SetPoint({1, 2, 0});
        text->SetHeight(2.5);
        text->SetText("Plan north");
        text->SetPoint1({TkwDXFText::UnsetCoordinate, TkwDXFText::UnsetCoordinate, 0});
        c.Set(*text);
        TkwDXFText* written = AddTo(model, std::move(text));
        for (TkwDWGVersion version : kDwgVersions) {
            SCOPED_TRACE(int(version));
            TDwgEntitiesWriter writer(image.get());
            writer.SetVersion(version);
            auto read = LoadDwgBytes(SaveDwg(writer));
            std::vector<TDecodedObject> texts = writer.ObjectsOf(DwgType::Text);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(DwgReadRC(texts[0].Data), c.Flags);
            auto* back = dynamic_cast<TkwDXFText*>(read->Converter()->GetLayout(0)->GetEntity(0));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->Text(), "Plan north");
            EXPECT_EQ(back->Point(), written->Point());
            EXPECT_DOUBLE_EQ(back->Height(), 2.5);
            EXPECT_NEAR(back->Rotation(), written->Rotation(), 1e-4);
            EXPECT_NEAR(back->ObliqueAngle(), written->ObliqueAngle(), 1e-4);
            EXPECT_EQ(back->HAlign(), written->HAlign());
            if (written->Scale() != 0) {
                EXPECT_DOUBLE_EQ(back->Scale(), written->Scale());
            }
        }
    }
}

// Arc angles are written in radians; an ellipse whose angles are equal is a whole one.
TEST_F(DwgEntitiesTest, ArcInRadiansAndEqualEllipseAnglesAWholeEllipse) {
    auto arc = MakeEntity<TkwDXFArc>();
    arc->SetPoint({60, 50, 0});
    arc->SetRadius(5);
    arc->SetStartAngle(30);
    arc->SetEndAngle(200);
    AddTo(model, std::move(arc));
    auto ellipse = MakeEntity<TkwDXFEllipse>();
    ellipse->SetPoint({80, 20, 0});
    ellipse->SetRadPt({10, 5, 0});
    ellipse->SetRatio(0.4);
    ellipse->SetStartAngle(90);
    ellipse->SetEndAngle(90);
    AddTo(model, std::move(ellipse));
    for (TkwDWGVersion version : kDwgVersions) {
        SCOPED_TRACE(int(version));
        TDwgEntitiesWriter writer(image.get());
        writer.SetVersion(version);
        auto read = LoadDwgBytes(SaveDwg(writer));
        std::vector<TDecodedObject> arcs = writer.ObjectsOf(DwgType::Arc);
        ASSERT_EQ(arcs.size(), 1u);
        TkwBitCursor& c = arcs[0].Data;
        TFPoint p;
        DwgRead3BD(c, p);
        EXPECT_EQ(DwgReadBD(c), 5);
        DwgReadBT(c, version);
        DwgReadBE(c, version, p);
        EXPECT_NEAR(DwgReadBD(c), M_PI / 6, 1e-12);
        EXPECT_NEAR(DwgReadBD(c), 200 * M_PI / 180, 1e-12);
        std::vector<TDecodedObject> ellipses = writer.ObjectsOf(DwgType::Ellipse);
        ASSERT_EQ(ellipses.size(), 1u);
        TkwBitCursor& e = ellipses[0].Data;
        for (int i = 0; i < 3; ++i) DwgRead3BD(e, p);
        EXPECT_EQ(DwgReadBD(e), 0.4);
        EXPECT_EQ(DwgReadBD(e), 0);
        EXPECT_EQ(DwgReadBD(e), 2 * M_PI);
        const TkwDXFEntity* back = read->Converter()->GetLayout(0);
        ASSERT_EQ(back->Count(), 2);
        auto* gotArc = dynamic_cast<TkwDXFArc*>(back->GetEntity(0));
        ASSERT_NE(gotArc, nullptr);
        EXPECT_NEAR(gotArc->StartAngle(), 30, 1e-9);
        EXPECT_NEAR(gotArc->EndAngle(), 200, 1e-9);
        auto* gotEllipse = dynamic_cast<TkwDXFEllipse*>(back->GetEntity(1));
        ASSERT_NE(gotEllipse, nullptr);
        EXPECT_NEAR(gotEllipse->EndAngle() - gotEllipse->StartAngle(), 360, 1e-9);
    }
}

template <TkwCADEntities Kind>
class LineOfKind : public TkwDXFLine {
public:
    TkwCADEntities EntType() const override { return Kind; }
};

// Kinds a DWG file cannot hold stand as invisible POINTs at their place under their own
// handles; a handle the export gave is taken back, and the points are not left in the drawing.
TEST_F(DwgEntitiesTest, KindsWithoutATypeBecomeInvisiblePoints) {
    auto path = MakeEntity<LineOfKind<cePath>>();
    path->SetLine({{3, 4, 0}, {5, 6, 0}});
    TkwDXFEntity* withHandle = AddTo(model, std::move(path), "WALLS");
    withHandle->SetHandle(0x4242);
    auto surface = MakeEntity<LineOfKind<ceSurface>>();
    surface->SetLine({{7, 8, 0}, {9, 9, 0}});
    TkwDXFEntity* without = AddTo(model, std::move(surface), "WALLS");
    without->SetHandle(0);
    const int32_t stored = conv->ObjectsCount();
    for (TkwDWGVersion version : kDwgVersions) {
        SCOPED_TRACE(int(version));
        TDwgEntitiesWriter writer(image.get());
        writer.SetVersion(version);
        auto read = LoadDwgBytes(SaveDwg(writer));
        std::vector<TDecodedObject> points = writer.ObjectsOf(DwgType::Point);
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points[0].Handle, 0x4242u);
        EXPECT_NE(points[1].Handle, 0u);
        EXPECT_EQ(without->Handle(), 0u);
        EXPECT_EQ(conv->ObjectsCount(), stored);
        const TkwDXFEntity* back = read->Converter()->GetLayout(0);
        ASSERT_EQ(back->Count(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            auto* point = dynamic_cast<TkwDXFPoint*>(back->GetEntity(i));
            ASSERT_NE(point, nullptr);
            EXPECT_FALSE(point->Visibility());
            EXPECT_EQ(point->Layer()->Name(), "WALLS");
            EXPECT_EQ(point->Point(), i == 0 ? (TFPoint{3, 4, 0}) : (TFPoint{7, 8, 0}));
        }
        EXPECT_EQ(back->GetEntity(0)->Handle(), 0x4242u);
    }
}

// The writers' drawing with one entity of each kind reads back as the same canonical dump,
// coordinates within 1e-9; a kind written as something else reads back as what stands for it.
// A B-rep's wires read back as themselves, a circle as a closed 3D polyline under its handle.
TEST_F(DwgEntitiesTest, ABrepsCircleReadsBackAsAThreeDimensionalPolyline) {
    const TGeneratedGroups groups;
    auto circle = MakeEntity<TkwDXFCircle>();
    circle->SetPoint({10, 0, 0});
    circle->SetRadius(5);
    auto line = MakeEntity<TkwDXFLine>();
    line->SetLine({{0, 0, 0}, {5, 5, 0}});
    TkwDXFCircle* wire = circle.get();
    std::vector<TkwOwned<>> wires;
    wires.push_back(std::move(circle));
    wires.push_back(std::move(line));
    AddTo(model, BrepOfWires(*conv, std::move(wires), Layer("WALLS")));
    const std::vector<TFPoint> points(wire->PolyPoints().begin(), wire->PolyPoints().end());
    for (TkwDWGVersion version : kDwgVersions) {
        SCOPED_TRACE(int(version));
        auto read = LoadDwgBytes(Write(version));
        const TkwDXFEntity* back = read->Converter()->GetLayout(0);
        ASSERT_EQ(back->Count(), 2);
        auto* poly = dynamic_cast<TkwDXFPolyline*>(back->GetEntity(0));
        ASSERT_NE(poly, nullptr);
        EXPECT_TRUE(poly->Polyline3D());
        EXPECT_TRUE(poly->Closed());
        EXPECT_EQ(poly->Handle(), wire->Handle());
        EXPECT_EQ(poly->Layer()->Name(), "WALLS");
        ASSERT_EQ(size_t(poly->Count()), points.size());
        for (int32_t i = 0; i < poly->Count(); ++i) {
            const TFPoint p = dynamic_cast<TkwDXFVertex*>(poly->GetEntity(i))->Point();
            EXPECT_NEAR(p.X, points[size_t(i)].X, 1e-9) << i;
            EXPECT_NEAR(p.Y, points[size_t(i)].Y, 1e-9) << i;
        }
        EXPECT_NE(dynamic_cast<TkwDXFLine*>(back->GetEntity(1)), nullptr);
    }
}

TEST_F(DwgEntitiesTest, EveryKindReadsBack) {
    AddEveryKind(*conv, LineBlock("DOOR"), [&](TkwOwned<TkwDXFEntity> AEntity, int32_t AColor) {
        return Add(model, std::move(AEntity), "WALLS", AColor);
    });
    for (TkwDWGVersion version : kDwgVersions) {
        SCOPED_TRACE(int(version));
        const TFileBytes file = Write(version);
        // The writer takes its dates from the drawing: a second export is the same file.
        EXPECT_TRUE(Write(version) == file);
        auto read = LoadDwgBytes(file);
        // What each entity reads back as; a substitute compares by its kind alone.
        std::vector<TDumpRow> want;
        std::vector<bool> substitute;
        for (int32_t i = 0; i < model->Count(); ++i) {
            TkwDXFEntity* e = model->GetEntity(i);
            const TkwCADEntities kind = ReadBackKind(e->EntType());
            if (kind == e->EntType()) {
                DumpEntity(e, version, want);
            } else if (kind == ceEntity && e->EntType() == ceProxy && e->Count() > 0) {
                for (int32_t k = 0; k < e->Count(); ++k) DumpEntity(e->GetEntity(k), version, want);
            } else if (kind == ceEntity && e->BuildGeneratedGroup() > 0) {
                const TkwDXFEntity* group = e->GeneratedGroup();
                for (int32_t k = 0; k < group->Count(); ++k)
                    DumpEntity(group->GetEntity(k), version, want);
                e->FreeGeneratedGroup();
            } else {
                e->FreeGeneratedGroup();
                want.push_back({DumpKind(cePoint, version), "WALLS", {}, 0, {}});
            }
            substitute.resize(want.size(), kind != e->EntType());
        }
        std::vector<TDumpRow> got = Dump(*read->Converter()->GetLayout(0), version);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            if (!substitute[i]) continue;
            EXPECT_EQ(got[i].Kind, want[i].Kind) << i;
            want[i] = got[i];
        }
        ExpectSameDump(got, want, 1e-9);
    }
}

// The key a kind is counted under: the hatch kinds read back as one.
int32_t CountKey(TkwCADEntities AKind) {
    switch (AKind) {
        case ceGradient:
        case cePolyPolygon:
        case ceGradientPolygon:
        case ceCurvePolygon:
            return ceHatch;
        default:
            return AKind;
    }
}

// Kinds whose counts the corpus check leaves alone: an image becomes one OLE frame or several
// as its pixels need.
bool IsCounted(int32_t AKey) {
    return AKey != ceImageEnt && AKey != ceOle2Frame;
}

// Per kind, what a written file holds of an entity as our reader reads it back.
void CountWritten(TkwDXFEntity* AEntity, std::map<int32_t, int32_t>& ACounts) {
    if (!AEntity || TkwCADtoDWG::IsOnRedlineLayer(AEntity)) return;
    TkwCADEntities kind = ReadBackKind(AEntity->EntType());
    if (const auto* insert = dynamic_cast<const TkwDXFInsert*>(AEntity);
        insert && kind == ceInsert && insert->Block() &&
        TkwCADtoDWG::IsRedlineName(insert->Block()->Name()))
        kind = cePoint;
    if (kind == ceEntity) {
        // The entities of its generated group, made for the count when it has none; a proxy's
        // are its own children.
        const bool proxy = AEntity->EntType() == ceProxy;
        const bool made = !proxy && AEntity->GeneratedGroup() == nullptr;
        if (made) AEntity->BuildGeneratedGroup();
        const TkwDXFEntity* group = proxy ? AEntity : AEntity->GeneratedGroup();
        const int32_t children = group ? group->Count() : 0;
        for (int32_t i = 0; i < children; ++i) CountWritten(group->GetEntity(i), ACounts);
        if (made) AEntity->FreeGeneratedGroup();
        if (children > 0) return;
        kind = cePoint;
    }
    ++ACounts[CountKey(kind)];
}

std::map<int32_t, int32_t> CountsOf(const TkwDXFEntity* ABlock, bool AWritten) {
    std::map<int32_t, int32_t> counts;
    for (int32_t i = 0; ABlock && i < ABlock->Count(); ++i) {
        TkwDXFEntity* e = ABlock->GetEntity(i);
        if (AWritten)
            CountWritten(e, counts);
        else if (e)
            ++counts[CountKey(e->EntType())];
    }
    std::erase_if(counts, [](const auto& AKindCount) { return !IsCounted(AKindCount.first); });
    return counts;
}

const TkwDXFEntity* SpaceBlock(const TkwDXFEntity* ALayout) {
    const auto* layout = dynamic_cast<const TkwDXFLayout*>(ALayout);
    return layout ? layout->AssignedPaperSpaceBlock() : nullptr;
}

// Every drawing of the corpus, from DXF and from DWG, written as R2000 and R2004, reads back
// with the entities of its model and of its sheet counted kind by kind as the writer writes
// them: each as itself, or as what stands for it (ReadBackKind); its model space draws as the
// original's within the pixel rule.
TEST(DwgEntitiesCorpus, WrittenDrawingsReadBackWithTheirEntities) {
    const std::vector<std::filesystem::path> files = exporttest::WriterCorpusFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    RegisterModelClasses();
    RegisterDxfImageFormat();
    RegisterDwgImageFormat();
    size_t written = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::unique_ptr<TkwCADImage> image;
        if (!qeltest::LoadsOrIsRefused(path, [&] { image = exporttest::LoadImage(path); }))
            continue;
        TkwDXFConverter* source = image->Converter();
        const platform::Bitmap original = exporttest::DrawModel(*image);
        for (TkwDWGVersion version : kDwgVersions) {
            SCOPED_TRACE(int(version));
            TDwgEntitiesWriter writer(image.get());
            writer.SetVersion(version);
            const TFileBytes file = SaveDwg(writer);
            std::unique_ptr<TkwDWGImage> read = LoadDwgBytes(file);
            const TkwDXFConverter* copy = read->Converter();
            EXPECT_EQ(CountsOf(SpaceBlock(copy->GetLayout(0)), false),
                      CountsOf(SpaceBlock(source->GetLayout(0)), true));
            const TkwDXFEntity* paper = writer.PaperLayout();
            const TkwDXFEntity* paperBack = paper ? copy->LayoutByName(paper->Name()) : nullptr;
            std::map<int32_t, int32_t> sheet = CountsOf(SpaceBlock(paper), true);
            if (paperBack || !sheet.empty()) {
                EXPECT_EQ(CountsOf(SpaceBlock(paperBack), false), sheet);
            }
            const platform::Bitmap drawn = exporttest::DrawModel(*read);
            EXPECT_LT(exporttest::PixelsOff(original, drawn), 300 * 300 / 100)
                << "pixels off by more than 40";
            ++written;
        }
    }
    std::cout << "[ corpus   ] drawings written as DWG with their entities and read back: "
              << written << "\n";
}

}  // namespace
}  // namespace ravlin
