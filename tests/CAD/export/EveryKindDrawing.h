/*
 * Builds a model with entities of many kinds and reduces a drawing to plain rows, so a drawing can
 * be compared with its copy after a write and a read. AddEveryKind makes each entity and hands it,
 * with a colour number, to the caller's callback. Dump walks a layout through DumpEntity, which
 * names each entity by the record the given version uses for it. ExpectSameDump then pairs the
 * rows by position, so both drawings have to be dumped for the same version and hold their
 * entities in the same order.
 */
#pragma once
// The drawing the writers' round trips write (one entity of each kind a writer writes, on layer
// WALLS, each of its own colour, the region and the proxy last) and its canonical dump.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "CAD/base/TextUtils.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/BrepEntities.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Group.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/MText.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/ProxyEntity.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Splines.h"
#include "CAD/model/Text.h"
#include "tests/CAD/render/RenderScene.h"

namespace ravlin::exporttest {

// Generated groups made as the engine makes them, while this lives.
struct TGeneratedGroups {
    TGeneratedGroups() { SetGeneratedGroupFactory(&MakeGeneratedGroup); }
    // Clears the factory instead of restoring an earlier one, so when two of these overlap, the
    // first to end takes the factory from both.
    ~TGeneratedGroups() { SetGeneratedGroupFactory(nullptr); }
};

// A B-rep solid of the wires, each on the layer under a handle of its own, loaded; the caller
// places the solid.
inline TkwOwned<TkwBrepGroup> BrepOfWires(TkwDXFConverter& AConv, std::vector<TkwOwned<>> AWires,
                                          TkwDXFEntity* ALayer) {
    auto brep = MakeEntity<TkwBrepGroup>();
    for (TkwOwned<>& wire : AWires) AddOwnedEntity(brep.get(), std::move(wire));
    // The wires are reached through the group from here on, because the loop above moved them out
    // of AWires.
    for (int32_t i = 0; i < brep->Count(); ++i) {
        TkwDXFEntity* wire = brep->GetEntity(i);
        uint64_t handle = 0;
        AConv.ProvideHandle(handle);
        wire->SetHandle(handle);
        wire->SetLayer(ALayer);
        AConv.Loads(wire);
    }
    // Only the wires were given a handle and layer and loaded; the solid itself has had none of
    // that yet.
    return brep;
}

// Adds an entity to the model in the given colour.
using TAddEntity = std::function<TkwDXFEntity*(TkwOwned<TkwDXFEntity> AEntity, int32_t AColor)>;

inline void AddEveryKind(TkwDXFConverter& AConv, TkwDXFBlock* ADoor, const TAddEntity& AAdd) {
    // Each entity arrives as an owner of its own type. Releasing it into an owner of the base type
    // lets one std::function take them all, and ownership passes to the callback.
    const auto add = [&](auto AEntity, int32_t AColor) {
        return AAdd(TkwOwned<TkwDXFEntity>(AEntity.release()), AColor);
    };
    auto point = MakeEntity<TkwDXFPoint>();
    point->SetPoint({1, 2, 0});
    add(std::move(point), 1);
    auto line = MakeEntity<TkwDXFLine>();
    line->SetLine({{0, 0, 0}, {40, 30, 0}});
    add(std::move(line), 2);
    // The three kinds share one set of corners and colour 3, so their rows differ only in kind.
    // The explicit owners of TkwDXFSolid give both branches of the conditional one type.
    for (TkwCADEntities kind : {ceSolid, ceTrace, ce3dFace}) {
        TkwOwned<TkwDXFSolid> solid =
            kind == ceSolid ? MakeEntity<TkwDXFSolid>()
                            : (kind == ceTrace ? TkwOwned<TkwDXFSolid>(MakeEntity<TkwDXFTrace>())
                                               : TkwOwned<TkwDXFSolid>(MakeEntity<TkwDXF3dFace>()));
        solid->SetPoint({10, 10, 0});
        solid->SetPoint1({20, 10, 0});
        solid->SetPoint2({10, 20, 0});
        // Only this corner reaches y = 25; the others stop at 20, so losing it would change the
        // extent.
        solid->SetPoint3({20, 25, 0});
        add(std::move(solid), 3);
    }
    auto circle = MakeEntity<TkwDXFCircle>();
    circle->SetPoint({50, 50, 0});
    circle->SetRadius(7);
    add(std::move(circle), 4);
    auto arc = MakeEntity<TkwDXFArc>();
    arc->SetPoint({60, 50, 0});
    arc->SetRadius(5);
    arc->SetStartAngle(30);
    arc->SetEndAngle(200);
    add(std::move(arc), 5);
    auto ellipse = MakeEntity<TkwDXFEllipse>();
    ellipse->SetPoint({80, 20, 0});
    ellipse->SetRadPt({10, 5, 0});
    ellipse->SetRatio(0.4);
    add(std::move(ellipse), 6);
    auto light = MakeEntity<TkwDXFLWPolyline>();
    for (TFPoint p : {TFPoint{0, 60, 0}, TFPoint{15, 70, 0}, TFPoint{30, 60, 0}})
        rendertest::AddVertex(*light, p);
    // A bulge is the tangent of a quarter of the arc's angle, so 0.5 makes the first segment an
    // arc of about 106 degrees.
    light->GetVertex(0)->SetBulge(0.5);
    add(std::move(light), 7);
    auto heavy = MakeEntity<TkwDXFPolyline>();
    heavy->SetFlags(TkwDXFPolyline::Flag3D);
    for (TFPoint p : {TFPoint{40, 60, 1}, TFPoint{55, 75, 2}, TFPoint{70, 60, 3}})
        rendertest::AddVertex(*heavy, p, 32);
    add(std::move(heavy), 8);
    auto spline = MakeEntity<TkwDXFSpline>();
    // Degree 3 with four control points needs 4 + 3 + 1 = 8 knots. Four equal knots at each end
    // clamp the curve, so it starts at (0, 80) and ends at (30, 90).
    spline->SetDegree(3);
    for (double k : {0, 0, 0, 0, 1, 1, 1, 1}) spline->AddKnot(k);
    for (TFPoint p :
         {TFPoint{0, 80, 0}, TFPoint{10, 95, 0}, TFPoint{20, 75, 0}, TFPoint{30, 90, 0}})
        spline->AddControl(p);
    add(std::move(spline), 9);
    auto text = MakeEntity<TkwDXFText>();
    text->SetPoint({0, -10, 0});
    text->SetHeight(3);
    text->SetText("Plan north");
    // A text without a style reads back in STANDARD's.
    text->SetStyle(AConv.FindOrAddTableEntry("STANDARD", csStyles, true));
    add(std::move(text), 10);
    auto mtext = MakeEntity<TkwDXFMText>();
    mtext->SetPoint({0, -20, 0});
    mtext->SetHeight(2.5);
    // The text holds a backslash and P, the MTEXT paragraph break, so it reads as the two lines
    // "Two" and "lines".
    mtext->SetText("Two\\Plines");
    add(std::move(mtext), 11);
    auto ray = MakeEntity<TkwDXFRay>();
    ray->SetStartPoint({5, 5, 0});
    ray->SetDirection({1, 0, 0});
    add(std::move(ray), 12);
    auto hatch = MakeEntity<TkwCADCurvePolygon>();
    auto* path = hatch->AddBoundaryList(2);
    auto outline = std::make_unique<Tkw2DPolyline>();
    for (TF2DPoint p : {TF2DPoint{100, 0}, TF2DPoint{120, 0}, TF2DPoint{120, 15}})
        outline->AddVertex(p);
    // Three vertices are enough: closing adds the edge from (120, 15) back to (100, 0).
    outline->SetClosed(true);
    path->Add(std::move(outline));
    add(std::move(hatch), 13);
    auto frame = MakeEntity<TkwDXFOle2Frame>();
    // Filler bytes, not a real OLE object; the dump does not compare them.
    frame->SetBinaryData(std::string(300, '\x11'));
    frame->SetPoint({100, 40, 0});
    frame->SetPoint1({130, 20, 0});
    add(std::move(frame), 14);
    auto insert = MakeEntity<TkwDXFInsert>();
    insert->AttachConverter(&AConv);
    insert->SetBlock(ADoor);
    insert->SetPoint({90, 80, 0});
    insert->SetScale({2, 2, 1});
    auto attrib = MakeEntity<TkwDXFAttrib>();
    attrib->SetTag("WIDTH");
    attrib->SetText("900");
    attrib->SetPoint({90, 85, 0});
    attrib->SetHeight(2);
    // The attribute becomes a child of the insert, and inserts are the one kind whose children the
    // dump counts.
    AddOwnedEntity(insert.get(), std::move(attrib));
    add(std::move(insert), 15);
    auto region = MakeEntity<rendertest::TwoLoopRegion>();
    region->AddLoop({140, 10, 160, 0});
    add(std::move(region), 16);
    auto proxy = MakeEntity<TkwDXFProxy>();
    auto inside = MakeEntity<TkwDXFLine>();
    inside->SetLine({{140, 40, 0}, {150, 50, 0}});
    // The callback receives only the proxy, so the line inside gets its layer here.
    inside->SetLayer(AConv.LayerByName("WALLS"));
    AddOwnedEntity(proxy.get(), std::move(inside));
    add(std::move(proxy), 17);
}

// One line of the canonical dump: the record an entity is written as, its layer, colour,
// children and box.
struct TDumpRow {
    std::string Kind, Layer;
    TkwColorCAD Color;
    // Stays 0 for anything but an insert.
    int32_t Children = 0;
    TFRect Box{};
};

// Google Test prints a row through this operator in the trace of a failure. It shows only the
// Color field, while ExpectSameDump compares the whole TkwColorCAD.
inline std::ostream& operator<<(std::ostream& AOut, const TDumpRow& ARow) {
    return AOut << ARow.Kind << " " << ARow.Layer << " " << ARow.Color.Color << " " << ARow.Children
                << " [" << ARow.Box.Left << " " << ARow.Box.Bottom << " " << ARow.Box.Right << " "
                << ARow.Box.Top << "]";
}

// The record a kind is written as in a version, as our reader names it back.
inline std::string DumpKind(TkwCADEntities AKind, TkwDWGVersion AVersion) {
    // Lets a drawing match its copy although an older version replaced the entity. For acR13 a
    // light polyline is "POLYLINE" while an ellipse keeps "ELLIPSE"; before acR13 ellipses and
    // splines are "POLYLINE" too. Both hatch kinds share one name, and kinds without a case go by
    // their enum number.
    switch (AKind) {
        case ceLWPolyline:
            return AVersion < acR14 ? "POLYLINE" : "LWPOLYLINE";
        case ceEllipse:
        case ceSpline:
            return AVersion < acR13 ? "POLYLINE" : (AKind == ceEllipse ? "ELLIPSE" : "SPLINE");
        case ceCurvePolygon:
        case ceHatch:
            return "HATCH";
        case cePolyline:
            return "POLYLINE";
        default:
            return std::to_string(int(AKind));
    }
}

inline void DumpEntity(const TkwDXFEntity* AEntity, TkwDWGVersion AVersion,
                       std::vector<TDumpRow>& AOut) {
    const TkwCADEntities kind = AEntity->EntType();
    // What stands for a kind in its place.
    if (kind == ceRegion || kind == ceProxy) {
        // A proxy holds its parts as its own children, a region in its generated group. Neither
        // gets a row of its own, and a region without a group adds none. The proxy of
        // AddEveryKind, for example, yields just the row of its line.
        const TkwDXFEntity* group = kind == ceProxy ? AEntity : AEntity->GeneratedGroup();
        for (int32_t i = 0; group && i < group->Count(); ++i)
            if (group->GetEntity(i) && group->GetEntity(i)->EntType() != ceEntity)
                DumpEntity(group->GetEntity(i), AVersion, AOut);
        return;
    }
    // An entity without a layer counts as being on layer 0, so the dump does not tell the two
    // apart.
    const TkwDXFEntity* layer = AEntity->Layer();
    AOut.push_back({DumpKind(kind, AVersion), layer ? layer->Name() : "0", AEntity->ColorCAD(),
                    kind == ceInsert ? AEntity->Count() : 0, AEntity->Box()});
}

inline std::vector<TDumpRow> Dump(const TkwDXFEntity& ALayout, TkwDWGVersion AVersion) {
    std::vector<TDumpRow> rows;
    for (int32_t i = 0; i < ALayout.Count(); ++i)
        if (const TkwDXFEntity* e = ALayout.GetEntity(i)) DumpEntity(e, AVersion, rows);
    return rows;
}

inline void ExpectSameDump(const std::vector<TDumpRow>& ARead,
                           const std::vector<TDumpRow>& AWritten, double ATolerance) {
    // Stops this function before AWritten could be indexed past its end; the calling test itself
    // runs on.
    ASSERT_EQ(ARead.size(), AWritten.size());
    for (size_t i = 0; i < ARead.size(); ++i) {
        const TDumpRow &r = ARead[i], &w = AWritten[i];
        SCOPED_TRACE(::testing::PrintToString(w));
        EXPECT_EQ(r.Kind, w.Kind);
        // Layer names match regardless of ASCII case, so "Walls" equals "WALLS".
        EXPECT_EQ(UpperCaseAscii(r.Layer), UpperCaseAscii(w.Layer));
        EXPECT_EQ(r.Color, w.Color);
        EXPECT_EQ(r.Children, w.Children);
        // The tolerance is absolute, in drawing units, and applies to each side of the box alone.
        // Elevations are not compared.
        EXPECT_NEAR(r.Box.Left, w.Box.Left, ATolerance);
        EXPECT_NEAR(r.Box.Right, w.Box.Right, ATolerance);
        EXPECT_NEAR(r.Box.Top, w.Box.Top, ATolerance);
        EXPECT_NEAR(r.Box.Bottom, w.Box.Bottom, ATolerance);
    }
}

}  // namespace ravlin::exporttest
