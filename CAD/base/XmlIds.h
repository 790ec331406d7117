/*
 * Turns one list of names into matching enumerators, so that an XML attribute can be named in code
 * by a small number instead of its spelling. KW_XML_IDS applies whatever macro it is given to the
 * names in turn, and the enum passes one that puts kId in front. The position in the list alone
 * decides the number, which ties the list to the row order of XMLIdItems: a name inserted, removed
 * or moved here needs the same change in that table, or the ids after it point at the wrong rows.
 */
#pragma once
// The XML attribute ids by name: kId<Name> is the row of XMLIdItems whose name is <Name> (row 211,
// the second "Area", is kIdBrepArea). The rows follow in table order; the table's last row, a GUID,
// has no id.
#include <cstdint>

// clang-format off
#define KW_XML_IDS(X) \
    X(LineWeight) X(Flags) X(LineTypeScale) X(Layer) X(LineType) X(Name) X(Handle) \
    X(SubEntities) X(Color) X(Visible) X(Locked) X(Point) X(BasePoint) X(Bulge) X(StartWidth) \
    X(EndWidth) X(Point1) X(Length) X(BlockName) X(Extrusion) X(Angle) X(Scale) X(Attribs) \
    X(Height) X(Rotation) X(ObliqueAngle) X(Text) X(StyleName) X(Tag) X(Value) X(ArrowSize) \
    X(Point2) X(Point3) X(ControlPoints) X(Count) X(KnotsPoints) X(Weights) X(FitPoints) \
    X(StartTangentVector) X(EndTangentVector) X(Degree) X(Knot) X(Weight) X(Radius) \
    X(CircleLength) X(Area) X(EndAngle) X(StartAngle) X(RadPt) X(Ratio) X(LineAngle) X(Offset) \
    X(IsSolid) X(Lines) X(Dash) X(StartPoint) X(EndPoint) X(CenterPoint) X(EndParam) \
    X(StartParam) X(MajorPoint) X(ColumnCount) X(RowCount) X(ColSpacing) X(RowSpacing) \
    X(RectWidth) X(TextValue) X(HatchName) X(SolidFill) X(Width) X(Elevation) X(PatternAngle) \
    X(PatternScale) X(FileName) X(DimScaleOverall) X(Justify) X(Start) X(Turns) X(TurnHeight) \
    X(Clockwise) X(ACADVer) X(CodePage) X(TextStyle) X(CLayer) X(CELType) X(CEColor) \
    X(CELTScale) X(CELWeight) X(DimStyle) X(DIMTXSTY) X(DimBlk) X(DimBlk1) X(DimBlk2) X(DimRBlk) \
    X(DimAlt) X(DimAltF) X(DimAPost) X(DimAsz) X(DimSah) X(DimCen) X(DimClrD) X(DimClrE) \
    X(DimClrT) X(DimSD1) X(DimSD2) X(DimSE1) X(DimSE2) X(DimDec) X(DimExe) X(DimExo) X(DimGap) \
    X(DimLFac) X(DimLwD) X(DimLwE) X(DimPost) X(DimScale) X(DimTad) X(DimTih) X(DimTix) \
    X(DimToh) X(DimTxt) X(EXTMIN) X(ExtMax) X(FILLETRAD) X(InsUnits) X(LTScale) X(Measurement) \
    X(PDMODE) X(PDSIZE) X(TextSize) X(TileMode) X(UCSORG) X(UCSXDir) X(UCSYDir) X(InsBase) \
    X(Attmode) X(HEADER) X(TABLES) X(BLOCKS) X(ENTITIES) X(OBJECTS) X(Pattren) X(Pattrens) \
    X(Boundary) X(Boundaries) X(PSpaceCenter) X(MSpaceCenter) X(ViewDirection) X(ViewTarget) \
    X(PSpaceWidth) X(PSpaceHeight) X(FrontClipPlane) X(BackClipPlane) X(MSpaceHeight) \
    X(ViewTwistAngle) X(StatusField) X(ThisID) X(ClippingBoundaryHandle) X(ExtData) \
    X(HandleSave) X(CircleZoomPercent) X(UCSOrigin) X(UCSVP) X(ViewAspectRatio) \
    X(ViewCenterPoint) X(ViewHeight) X(ImageDef) X(Vertex) X(Vertexes) X(Closed) X(Periodic) \
    X(Rational) X(PaperSpaceBlock) X(UVector) X(VVector) X(Size) X(Calc) X(Mode) X(Arrowhead) \
    X(LeaderPathType) X(Properties) X(DictValue) X(PScale) X(Thickness) X(Frozen) \
    X(FrozenByNewViewPort) X(XrefLink) X(IsPlotting) X(BigFont) X(FixedHeight) X(FontName) \
    X(FontStyle) X(LastHeightUsed) X(PrimaryFont) X(TextGenFlags) X(WidthFactor) X(GlobalWidth) \
    X(ArrowType) X(ArcDefPoint) X(DefPoint) X(LinDefPoint1) X(LinDefPoint2) X(MiddlePoint) \
    X(RadDefPoint) X(Transparency) X(TransparentColor) X(Description) X(LayoutScale) \
    X(ModelScale) X(Volume) X(BrepArea) X(CenterMass) X(OriginalName) X(Distance) X(AngleInXY) \
    X(AngleFromXY) X(DeltaX) X(DeltaY) X(DeltaZ) X(ScaleFactor) X(Perimeter) X(SegmentIndex) \
    X(PolylineLength)
// clang-format on

namespace ravlin {

// The ids count up from 0 in list order and are stored in one byte, so the list can hold at most
// 255 names besides kIdNone; a longer one does not compile.
enum TkwXMLId : uint8_t {
    // Takes the value 0, so that the first name, LineWeight, gets 1, Flags 2 and LineTypeScale 3,
    // and an id equals its row counted from 1.
    kIdNone,
// The ## joins the prefix to the name: X(Layer) becomes "kIdLayer,", the fourth name and so the
// value 4.
#define KW_XML_ID_ENUMERATOR(name) kId##name,
    KW_XML_IDS(KW_XML_ID_ENUMERATOR)
#undef KW_XML_ID_ENUMERATOR
};

}  // namespace ravlin
