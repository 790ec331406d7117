/*
 * Holds the fixed name tables of the drawing model, a few process-wide settings and log listeners,
 * and small functions that turn names, file stamps and raw codes into the model's values. In
 * several tables a row's position is itself the identifier, so their order is part of the
 * contract. Name lookups fold case first and then search sorted data: one table is sorted in the
 * source and checked at compile time, the other is sorted on its first use. Unrecognised input is
 * answered with a neutral value or a status code instead of an exception. The simplify angle and
 * the listener list are the only state that changes after start-up, and neither has a lock.
 */
#include "CAD/base/Constants.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include "CAD/base/DwgStamp.h"
#include "CAD/base/SortedFind.h"

namespace ravlin {

// The second column holds the digits that follow "AC" in a drawing's version stamp, so "1015"
// belongs to files starting with AC1015. Rows run from the oldest release to the newest.
const std::array<TkwDWGReleaseName, kDWGVersionCount> DWGReleaseNames = {{
    {"R09", "1004"},
    {"R10", "1006"},
    {"R11", "1007"},
    {"R12", "1009"},
    {"R13", "1013"},
    {"R14", "1014"},
    {"2000", "1015"},
    {"2004", "1018"},
    {"2007", "1021"},
    {"2010", "1024"},
    {"2013", "1027"},
    {"2018", "1032"},
}};

// Entry 0 is empty and entry 20 is "_USERARROW", the highest position that CheckArrowTypeValue
// lets through; "_NONE" at 21 lies outside that range.
const std::array<std::string_view, 22> ArrowBlockNames = {
    "",           "_CLOSEDFILLED", "_CLOSEDBLANK", "_CLOSED",      "_DOT",
    "_ARCHTICK",  "_OBLIQUE",      "_OPEN",        "_ORIGIN",      "_ORIGIN2",
    "_OPEN90",    "_OPEN30",       "_DOTSMALL",    "_DOTBLANK",    "_SMALL",
    "_BOXBLANK",  "_BOXFILLED",    "_DATUMBLANK",  "_DATUMFILLED", "_INTEGRAL",
    "_USERARROW", "_NONE",
};

// The last four are the inverted forms of entries 0, 1, 2 and 4. "LINEAR" has none, so the
// inverted names are not at a constant offset from the plain ones.
const std::array<std::string_view, 9> GradientTypeNames = {
    "CURVED",    "CYLINDER",    "HEMISPHERICAL",    "LINEAR",       "SPHERICAL",
    "INVCURVED", "INVCYLINDER", "INVHEMISPHERICAL", "INVSPHERICAL",
};

const std::array<std::string_view, 3> GroupTypeNames = {"", "BTI", "SVG"};

// A row's position is the id that GetXMLIdByName answers, so inserting or moving a row renumbers
// those after it. Ids are one byte wide, which limits the table to 256 rows. Names are matched as
// spelled here apart from case, so correcting a spelling would stop the old name from being found.
// Row 0 stands for no id, and the last row closes the table and is never found by name.
const std::array<TkwXMLIdItem, kXMLIdCount> XMLIdItems = {{
    {"", dtUndefined, ""},
    {"LineWeight", dtDouble, "Line Weight in mm"},
    {"Flags", dtInteger, "Flags of the object"},
    {"LineTypeScale", dtDouble, "Line type scale"},
    {"Layer", dtEntName, "Name of a Layer"},
    {"LineType", dtEntName, "Name of a Line type"},
    {"Name", dtString, "Name of the object"},
    {"Handle", dtEntHandle, "Handle of the object"},
    {"SubEntities", dtList, "List of sub-entities"},
    {"Color", dtColorCAD, "Color of the object"},
    {"Visible", dtBool, "Object is visible"},
    {"Locked", dtBool, "Object is locked"},
    {"Point", dtTFPoint, "Point"},
    {"BasePoint", dtTFPoint, "Base point"},
    {"Bulge", dtDouble, "Bulge of a polyline vertex"},
    {"StartWidth", dtDouble, "Start width of a segment"},
    {"EndWidth", dtDouble, "End width of a segment"},
    {"Point1", dtTFPoint, "Second point"},
    {"Length", dtDouble, "Length"},
    {"BlockName", dtEntName, "Name of a Block"},
    {"Extrusion", dtTFPoint, "Extrusion direction"},
    {"Angle", dtDouble, "Angle in degrees"},
    {"Scale", dtDouble, "Scale factors"},
    {"Attribs", dtList, "List of attributes"},
    {"Height", dtDouble, "Height"},
    {"Rotation", dtDouble, "Rotation angle in degrees"},
    {"ObliqueAngle", dtDouble, "Oblique angle in degrees"},
    {"Text", dtString, "Text string"},
    {"StyleName", dtString, "Name of a Text style"},
    {"Tag", dtString, "Attribute tag"},
    {"Value", dtString, "Value"},
    {"ArrowSize", dtDouble, "Arrow size"},
    {"Point2", dtTFPoint, "Third point"},
    {"Point3", dtTFPoint, "Fourth point"},
    {"ControlPoints", dtFPoints2DOr3D, "Control points of a spline"},
    {"Count", dtInteger, "Number of items"},
    {"KnotsPoints", dtFPoints2DOr3D, "Knot values of a spline"},
    {"Weights", dtSingles, "Weights of the control points"},
    {"FitPoints", dtFPoints2DOr3D, "Fit points of a spline"},
    {"StartTangentVector", dtTFPoint, "Start tangent vector"},
    {"EndTangentVector", dtTFPoint, "End tangent vector"},
    {"Degree", dtDouble, "Degree of a spline"},
    {"Knot", dtDouble, "Knot value"},
    {"Weight", dtDouble, "Weight"},
    {"Radius", dtDouble, "Radius"},
    {"CircleLength", dtDouble, "Circumference of a circle"},
    {"Area", dtDouble, "Area"},
    {"EndAngle", dtDouble, "End angle in degrees"},
    {"StartAngle", dtDouble, "Start angle in degrees"},
    {"RadPt", dtTFPoint, "Point on the radius"},
    {"Ratio", dtDouble, "Ratio of the minor axis to the major axis"},
    {"LineAngle", dtDouble, "Angle of a pattern line"},
    {"Offset", dtTFPoint, "Offset"},
    {"IsSolid", dtBool, "Hatch is solid filled"},
    {"Lines", dtList, "List of pattern lines"},
    {"Dash", dtDouble, "Dash length"},
    {"StartPoint", dtTFPoint, "Start point"},
    {"EndPoint", dtTFPoint, "End point"},
    {"CenterPoint", dtTFPoint, "Center point"},
    {"EndParam", dtTFPoint, "End parameter"},
    {"StartParam", dtTFPoint, "Start parameter"},
    {"MajorPoint", dtTFPoint, "End point of the major axis"},
    {"ColumnCount", dtInteger, "Number of columns"},
    {"RowCount", dtInteger, "Number of rows"},
    {"ColSpacing", dtDouble, "Spacing of columns"},
    {"RowSpacing", dtDouble, "Spacing of rows"},
    {"RectWidth", dtDouble, "Width of the text rectangle"},
    {"TextValue", dtString, "Text value"},
    {"HatchName", dtString, "Name of a hatch pattern"},
    {"SolidFill", dtBool, "Solid fill flag"},
    {"Width", dtDouble, "Width"},
    {"Elevation", dtTFPoint, "Elevation"},
    {"PatternAngle", dtDouble, "Angle of the hatch pattern"},
    {"PatternScale", dtDouble, "Scale of the hatch pattern"},
    {"FileName", dtString, "File name"},
    {"DimScaleOverall", dtDouble, "Overall dimension scale"},
    {"Justify", dtInteger, "Justification"},
    {"Start", dtTFPoint, "Start point"},
    {"Turns", dtDouble, "Number of turns"},
    {"TurnHeight", dtDouble, "Height of one turn"},
    {"Clockwise", dtBool, "Direction of the turns is clockwise"},
    {"ACADVer", dtString, "Header variable. Drawing version"},
    {"CodePage", dtString, "Header variable. Code page"},
    {"TextStyle", dtString, "Header variable. Current text style"},
    {"CLayer", dtString, "Header variable. Current layer"},
    {"CELType", dtString, "Header variable. Current line type"},
    {"CEColor", dtColorCAD, "Header variable. Current color"},
    {"CELTScale", dtDouble, "Header variable. Current line type scale"},
    {"CELWeight", dtDouble, "Header variable. Current line weight"},
    {"DimStyle", dtString, "Header variable. Current dimension style"},
    {"DIMTXSTY", dtString, "Text style of dimensions"},
    {"DimBlk", dtEntName, "Arrow block of dimensions"},
    {"DimBlk1", dtEntName, "First arrow block of dimensions"},
    {"DimBlk2", dtEntName, "Second arrow block of dimensions"},
    {"DimRBlk", dtEntName, "Arrow block of leaders"},
    {"DimAlt", dtBool, "Alternate units are on"},
    {"DimAltF", dtDouble, "Alternate unit scale factor"},
    {"DimAPost", dtString, "Alternate dimension suffix"},
    {"DimAsz", dtDouble, "Dimension arrow size"},
    {"DimSah", dtBool, "Separate arrow blocks"},
    {"DimCen", dtDouble, "Center mark size"},
    {"DimClrD", dtColorCAD, "Color of dimension lines"},
    {"DimClrE", dtColorCAD, "Color of extension lines"},
    {"DimClrT", dtColorCAD, "Color of dimension text"},
    {"DimSD1", dtBool, "First dimension line is suppressed"},
    {"DimSD2", dtBool, "Second dimension line is suppressed"},
    {"DimSE1", dtBool, "First extension line is suppressed"},
    {"DimSE2", dtBool, "Second extension line is suppressed"},
    {"DimDec", dtInteger, "Number of decimal places"},
    {"DimExe", dtDouble, "Extension beyond the dimension line"},
    {"DimExo", dtDouble, "Extension line offset"},
    {"DimGap", dtDouble, "Gap around the dimension text"},
    {"DimLFac", dtDouble, "Linear measurement scale factor"},
    {"DimLwD", dtDouble, "Line weight of dimension lines"},
    {"DimLwE", dtDouble, "Line weight of extension lines"},
    {"DimPost", dtString, "Dimension suffix"},
    {"DimScale", dtDouble, "Overall dimension scale"},
    {"DimTad", dtInteger, "Text above the dimension line"},
    {"DimTih", dtBool, "Text inside is horizontal"},
    {"DimTix", dtInteger, "Force text inside"},
    {"DimToh", dtBool, "Text outside is horizontal"},
    {"DimTxt", dtDouble, "Dimension text height"},
    {"EXTMIN", dtTFPoint, "Header variable. Lower-left corner of the drawing extents"},
    {"ExtMax", dtTFPoint, "Header variable. Upper-right corner of the drawing extents"},
    {"FILLETRAD", dtDouble, "Header variable. Fillet radius"},
    {"InsUnits", dtInteger, "Header variable. Drawing units of inserted blocks"},
    {"LTScale", dtDouble, "Header variable. Global line type scale"},
    {"Measurement", dtInteger, "Header variable. Metric or English measurement"},
    {"PDMODE", dtInteger, "Header variable. Point display mode"},
    {"PDSIZE", dtDouble, "Header variable. Point display size"},
    {"TextSize", dtDouble, "Header variable. Default text height"},
    {"TileMode", dtInteger, "Header variable. Tile mode"},
    {"UCSORG", dtTFPoint, "Header variable. Origin of the current UCS"},
    {"UCSXDir", dtTFPoint, "Header variable. X direction of the current UCS"},
    {"UCSYDir", dtTFPoint, "Header variable. Y direction of the current UCS"},
    {"InsBase", dtTFPoint, "Header variable. Insertion base point"},
    {"Attmode", dtInteger, "Header variable. Attribute visibility"},
    {"HEADER", dtList, "Header section"},
    {"TABLES", dtList, "Tables section"},
    {"BLOCKS", dtList, "Blocks section"},
    {"ENTITIES", dtList, "Entities section"},
    {"OBJECTS", dtList, "Objects section"},
    {"Pattren", dtList, "Hatch pattern"},
    {"Pattrens", dtList, "Hatch patterns"},
    {"Boundary", dtList, "Boundary path"},
    {"Boundaries", dtList, "Boundary paths"},
    {"PSpaceCenter", dtTFPoint, "Center of the view in paper space"},
    {"MSpaceCenter", dtTFPoint, "Center of the view in model space"},
    {"ViewDirection", dtTFPoint, "View direction"},
    {"ViewTarget", dtTFPoint, "View target"},
    {"PSpaceWidth", dtDouble, "Width in paper space"},
    {"PSpaceHeight", dtDouble, "Height in paper space"},
    {"FrontClipPlane", dtDouble, "Front clipping plane"},
    {"BackClipPlane", dtDouble, "Back clipping plane"},
    {"MSpaceHeight", dtDouble, "Height in model space"},
    {"ViewTwistAngle", dtDouble, "View twist angle"},
    {"StatusField", dtInteger, "Status field"},
    {"ThisID", dtInteger, "Viewport identifier"},
    {"ClippingBoundaryHandle", dtHandle, "Handle of the clipping boundary"},
    {"ExtData", dtStringInternal, "Extended data"},
    {"HandleSave", dtEntHandle, "Saved handle"},
    {"CircleZoomPercent", dtInteger, "Circle zoom percent"},
    {"UCSOrigin", dtTFPoint, "Origin of the UCS"},
    {"UCSVP", dtBool, "UCS is saved with the viewport"},
    {"ViewAspectRatio", dtDouble, "View aspect ratio"},
    {"ViewCenterPoint", dtTFPoint, "View center point"},
    {"ViewHeight", dtDouble, "View height"},
    {"ImageDef", dtHandle, "Handle of the image definition"},
    {"Vertex", dtListItem, "Vertex"},
    {"Vertexes", dtList, "List of vertices"},
    {"Closed", dtBool, "Closed flag"},
    {"Periodic", dtBool, "Periodic flag"},
    {"Rational", dtBool, "Rational flag"},
    {"PaperSpaceBlock", dtEntName, "Block of the paper space"},
    {"UVector", dtTFPoint, "U vector"},
    {"VVector", dtTFPoint, "V vector"},
    {"Size", dtTFPoint, "Size"},
    {"Calc", dtProcedure, "Calculation procedure"},
    {"Mode", dtInteger, "Mode"},
    {"Arrowhead", dtBool, "Leader has an arrowhead"},
    {"LeaderPathType", dtInteger, "Path type of a leader"},
    {"Properties", dtList, "List of properties"},
    {"DictValue", dtString, "Dictionary value"},
    {"PScale", dtTFPoint, "Scale in paper space"},
    {"Thickness", dtDouble, "Thickness"},
    {"Frozen", dtBool, "Layer is frozen"},
    {"FrozenByNewViewPort", dtBool, "Layer is frozen in new viewports"},
    {"XrefLink", dtBool, "Layer is an external reference link"},
    {"IsPlotting", dtBool, "Layer is plotted"},
    {"BigFont", dtString, "Big font file name"},
    {"FixedHeight", dtDouble, "Fixed text height"},
    {"FontName", dtString, "Font name"},
    {"FontStyle", dtInteger, "Font style"},
    {"LastHeightUsed", dtDouble, "Last height used"},
    {"PrimaryFont", dtString, "Primary font file name"},
    {"TextGenFlags", dtInteger, "Text generation flags"},
    {"WidthFactor", dtDouble, "Width factor"},
    {"GlobalWidth", dtDouble, "Global width of a polyline"},
    {"ArrowType", dtByte, "Arrow type"},
    {"ArcDefPoint", dtTFPoint, "Point defining the dimension arc"},
    {"DefPoint", dtTFPoint, "Definition point"},
    {"LinDefPoint1", dtTFPoint, "First definition point of a linear dimension"},
    {"LinDefPoint2", dtTFPoint, "Second definition point of a linear dimension"},
    {"MiddlePoint", dtTFPoint, "Middle point of the dimension text"},
    {"RadDefPoint", dtTFPoint, "Definition point on the radius"},
    {"Transparency", dtBool, "Transparency"},
    {"TransparentColor", dtColor, "Transparent color"},
    {"Description", dtColor, "Description"},
    {"LayoutScale", dtColor, "Scale of the layout"},
    {"ModelScale", dtColor, "Scale of the model"},
    {"Volume", dtDouble, "Volume of a solid"},
    {"Area", dtDouble, "Area of a solid"},
    {"CenterMass", dtTFPoint, "Center of mass"},
    {"OriginalName", dtString, "Original name"},
    {"Distance", dtDouble, "Distance"},
    {"AngleInXY", dtDouble, "Angle in the XY plane"},
    {"AngleFromXY", dtDouble, "Angle from the XY plane"},
    {"DeltaX", dtDouble, "Delta X"},
    {"DeltaY", dtDouble, "Delta Y"},
    {"DeltaZ", dtDouble, "Delta Z"},
    {"ScaleFactor", dtDouble, "Scale factor"},
    {"Perimeter", dtDouble, "Perimeter"},
    {"SegmentIndex", dtInteger, "Index of a segment"},
    {"PolylineLength", dtDouble, "Length of a polyline"},
    {"{14D72A32-CDD2-40A4-BFC3-7D776CE0CA61}", dtUndefined, ""},
}};

namespace {

// Expands a short list of ranges into one byte per group code, so that a reader needs a single
// array access instead of a chain of range tests.
constexpr std::array<uint8_t, kGroupCodeKindsLast - kGroupCodeKindsFirst + 1>
BuildGroupCodeKinds() {
    // Zeroed first, so codes that fall in no range, such as 80 or 310, keep kind 0.
    std::array<uint8_t, kGroupCodeKindsLast - kGroupCodeKindsFirst + 1> t{};
    struct Range {
        int first, last;
        uint8_t kind;
    };
    // The ranges do not overlap, so their order does not matter. Single codes are cut out of their
    // surroundings: 5 has kind 8 while 0 to 4 and 6 to 9 have kind 4, and 1005 is split from 999
    // to 1009 in the same way.
    constexpr Range ranges[] = {
        {0, 4, 4},     {6, 9, 4},     {100, 100, 4}, {102, 102, 4},   {300, 309, 4},
        {410, 419, 4}, {430, 439, 4}, {470, 479, 4}, {999, 1004, 4},  {1006, 1009, 4},
        {5, 5, 8},     {105, 105, 8}, {320, 369, 8}, {390, 399, 8},   {1005, 1005, 8},
        {10, 59, 2},   {110, 149, 2}, {210, 239, 2}, {460, 469, 2},   {1010, 1059, 2},
        {60, 79, 1},   {90, 99, 1},   {170, 179, 1}, {270, 299, 1},   {370, 389, 1},
        {400, 409, 1}, {420, 429, 1}, {440, 459, 1}, {1060, 1071, 1},
    };
    // Both ends are inclusive. A range must lie within kGroupCodeKindsFirst and
    // kGroupCodeKindsLast, or the write would fall outside the array.
    for (const Range& r : ranges)
        for (int c = r.first; c <= r.last; ++c) t[size_t(c - kGroupCodeKindsFirst)] = r.kind;
    return t;
}

}  // namespace

// Indexed by group code minus kGroupCodeKindsFirst; a reader has to check the code against both
// limits before the access.
const std::array<uint8_t, kGroupCodeKindsLast - kGroupCodeKindsFirst + 1> GroupCodeKinds =
    BuildGroupCodeKinds();

namespace {

// These take effect only when above 4; otherwise the functions below answer their own built-in
// counts.
constexpr int32_t kCirclePartsSetting = 48;
constexpr int32_t kSplinePartsSetting = 24;
// Nothing in the library sets it; a caller may.
double gSimplifyAngle = 0.0;

// A function-local static is created on first call, so a listener registered from another unit's
// static initialiser finds a live list.
std::vector<TkwLogListener*>& LogListeners() {
    static std::vector<TkwLogListener*> listeners;
    return listeners;
}

std::string Lower(std::string_view s) {
    std::string r(s);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which plain char may yield for bytes above 127. Folding works byte by byte, so it is meant
    // for the ASCII names of these tables.
    for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

}  // namespace

// A circle of four parts or fewer would be too coarse to use, so such a setting yields 48.
int32_t DefaultCirclePartsCount() {
    return kCirclePartsSetting > 4 ? kCirclePartsSetting : 48;
}
int32_t DefaultSplinePartsCount() {
    return kSplinePartsSetting > 4 ? kSplinePartsSetting : 24;
}
double GetSimplifyAngle() {
    return gSimplifyAngle;
}
// Zero means not set, and NaN, infinity, zero and negative input all lead there. Larger angles are
// capped, so 270 is stored as 180 and a stored value is either 0 or in the range above 0 up to
// 180.
void SetSimplifyAngle(double degrees) {
    gSimplifyAngle = std::isfinite(degrees) && degrees > 0 ? std::min(degrees, 180.0) : 0.0;
}
bool IsSimplifyAngleSet() {
    return GetSimplifyAngle() > 0;
}
std::string_view GetInternalAppName() {
    return "ZAVIVIDIRIRI";
}

// Stores the bare pointer without taking ownership, so the listener must be removed before it is
// destroyed. Null is ignored. Duplicates are not checked: a listener added twice is called twice
// for each message.
void AddLogListener(TkwLogListener* AListener) {
    if (AListener) LogListeners().push_back(AListener);
}

// Takes out every registration of the listener, including repeated ones, and does nothing for an
// unknown pointer. The remaining listeners keep their order.
void RemoveLogListener(TkwLogListener* AListener) {
    auto& l = LogListeners();
    l.erase(std::remove(l.begin(), l.end(), AListener), l.end());
}

// Calls listeners in the order they were added. The loop walks the live list, so LogParam must not
// add or remove listeners, since that would invalidate the iteration.
void BroadcastLogParam(const TkwLogParam& AParam) {
    for (TkwLogListener* listener : LogListeners()) listener->LogParam(AParam);
}

// Answers 0 for a listed version, 1 for text that is no version stamp, 2 for an unlisted older
// version and 3 for one newer than the table. Version is written only with 0, so the caller must
// test the result before using it.
uint8_t GetDWGVersionFromHeader(std::string_view AText, TkwDWGVersion& Version) {
    // Guards the reads of characters 4 and 5 further down as well as the prefix test.
    if (AText.size() < 6) return 1;
    const std::string_view head = AText.substr(0, 4);
    if (head != "AC10" && head != "AC2.") return 1;
    if (const TkwDwgVersionRow* row = FindDwgVersion(AText)) {
        Version = row->Version;
        return 0;
    }
    // Unlisted codes below the newest known one are older versions, not newer ones.
    const int nn = (AText[4] & 15) * 10 + (AText[5] & 15);
    return head == "AC10" && nn > 32 ? 3 : 2;
}

// Expects the extension with its leading dot, in either case: ".PDF" gives efPdf, but "pdf" gives
// efAuto, as do empty and unknown text. Some formats have two spellings, such as ".igs" and
// ".iges".
TkwExportFormat GetExportFormatOfExt(std::string_view AExt) {
    struct Entry {
        std::string_view ext;
        TkwExportFormat format;
    };
    // Sorted by extension for binary search.
    static constexpr Entry table[] = {
        {".bmp", efBitmap}, {".cgm", efCgm},   {".dwg", efDwg},     {".dxf", efDxf},
        {".dxt", efDxt},    {".emf", efEmf},   {".gif", efGif},     {".gl", efGl},
        {".gl2", efGl2},    {".glsm", efGlsm}, {".hg", efHg},       {".hgl", efHgl},
        {".hp", efHp},      {".hp1", efHp1},   {".hp2", efHp2},     {".hp3", efHp3},
        {".hpg", efHpg},    {".hpgl", efHpgl}, {".hpgl2", efHpgl2}, {".hpp", efHpp},
        {".iges", efIges},  {".igs", efIges},  {".jpeg", efJpeg},   {".jpg", efJpg},
        {".lmts", efLmts},  {".nc", efGCode},  {".nmf", efNmf},     {".obj", efObj},
        {".objf", efObjf},  {".pcl", efPcl},   {".pdf", efPdf},     {".plo", efPlo},
        {".plt", efPlt},    {".png", efPng},   {".prn", efPrn},     {".rtl", efRtl},
        {".smd", efSmd},    {".spl", efSpl},   {".step", efStep},   {".stl", efStl},
        {".stp", efStep},   {".svg", efSvg},   {".swf", efSwf},     {".tif", efTif},
        {".tiff", efTiff},  {".wmf", efWmf},
    };
    // A row added out of order would make the binary search miss entries without any sign, so it
    // stops the build instead. New extensions must be in lower case because the key is lowered
    // before the search.
    static_assert(std::is_sorted(std::begin(table), std::end(table),
                                 [](const Entry& a, const Entry& b) { return a.ext < b.ext; }));
    if (AExt.empty()) return efAuto;
    const std::string key = Lower(AExt);
    const auto it = FindSorted(table, key, &Entry::ext);
    return it != std::end(table) ? it->format : efAuto;
}

uint8_t GetXMLIdByName(std::string_view AName) {
    struct Entry {
        std::string name;
        uint8_t id;
    };
    // Built once, on the first call; the language makes that initialisation safe when several
    // threads arrive together. Afterwards the index is only read.
    static const std::vector<Entry> index = [] {
        std::vector<Entry> v;
        // Leaves out the empty first row and the closing last row, so neither can be found. The id
        // is the row's position in XMLIdItems, kept alongside the name because sorting loses it.
        for (int i = 1; i < kXMLIdCount - 1; ++i)
            v.push_back({Lower(XMLIdItems[size_t(i)].Name), uint8_t(i)});
        // Stable, so that of two rows with one name the first stays.
        std::stable_sort(v.begin(), v.end(),
                         [](const Entry& a, const Entry& b) { return a.name < b.name; });
        // std::unique drops only adjacent repeats and keeps the first, which is why the sort comes
        // before it. "Area" occurs twice in the table, and the lookup answers 46, the row for
        // plain areas, not the later one for solids.
        v.erase(std::unique(v.begin(), v.end(),
                            [](const Entry& a, const Entry& b) { return a.name == b.name; }),
                v.end());
        return v;
    }();
    // Empty and unknown names both answer 0, the position of the empty row, so a caller can index
    // XMLIdItems with the result.
    if (AName.empty()) return 0;
    const std::string key = Lower(AName);
    const auto it = FindSorted(index, key, &Entry::name);
    return it != index.end() ? it->id : 0;
}

// The kind is the position in the list. Empty strings hold the places of kinds without a name, so
// removing one would shift the names after it; "PathEvacuation", for example, has to stay at 57.
std::string_view EntityKindToName(uint8_t AKind) {
    static constexpr std::string_view names[] = {
        "",
        "CustomVertex",
        "Line",
        "PolyLine",
        "LWPolyLine",
        "Rect",
        "Circle",
        "Ellipse",
        "MText",
        "Leader",
        "Path",
        "Insert",
        "Block",
        "Arc",
        "Multi",
        "DimAligned",
        "Hatch",
        "Text",
        "Solid",
        "Spline",
        "ViewPort",
        "Dimension",
        "Square",
        "Point",
        "PolyPolygon",
        "ClipInsert",
        "ACADTable",
        "Trace",
        "Tolerance",
        "Shape",
        "Attdef",
        "MLine",
        "WipeOut",
        "ImageEnt",
        "Helix",
        "Ole2Frame",
        "Cloud",
        "MPolygon",
        "",
        "Construction",
        "DimConstruction",
        "Complex",
        "Element",
        "ComplexBroad",
        "ComplexLinear",
        "ElementBroad",
        "ElementLinear",
        "ElementCarved",
        "ElementModifier",
        "Area",
        "ComplexArea",
        "Container",
        "Proxy",
        "",
        "",
        "",
        "",
        "PathEvacuation",
        "XRef",
    };
    // Kinds past the end give an empty view, the same as unnamed kinds. The other views point at
    // string literals and so stay valid for the whole run.
    return AKind < std::size(names) ? names[AKind] : std::string_view();
}

// Model space is 0, the unnumbered paper space 1, and a numbered one its number plus 2:
// "*Paper_Space0" gives 2 and "*Paper_Space3" gives 5. Other block names give -1. Case does not
// matter.
int32_t LayoutIndexOfBlockName(std::string_view AName) {
    std::string name(AName);
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    // A leading "$" is accepted in place of "*", so "$MODEL_SPACE" also gives 0.
    if (!name.empty() && name[0] == '$') name[0] = '*';
    if (name == "*MODEL_SPACE") return 0;
    constexpr std::string_view paper = "*PAPER_SPACE";
    // A name shorter than the prefix is compared over its own length and so counts as different;
    // no separate length test is needed.
    if (name.compare(0, paper.size(), paper) != 0) return -1;
    if (name.size() == paper.size()) return 1;
    const char* first = name.data() + paper.size();
    const char* last = name.data() + name.size();
    int64_t n = 0;
    const auto r = std::from_chars(first, last, n);
    // The whole suffix must be a number, so "*PAPER_SPACE1A" is refused because parsing stops
    // before the end. The upper limit keeps n + 2 within int32_t.
    if (r.ec != std::errc() || r.ptr != last || n < 0 || n > INT32_MAX - 2) return -1;
    return int32_t(n + 2);
}

// Any value other than 0 and 1, negative ones included, counts as attEnable.
TkwAttributeMode IntToAttributeMode(int32_t AValue) {
    return AValue == 0 ? attDisable : (AValue == 1 ? attNormal : attEnable);
}

// 255 is -1 stored in an unsigned byte and is handed back as -1. Codes 21 to 254 fall back to 0,
// so the result lies between -1 and 20.
int8_t CheckArrowTypeValue(uint8_t ACode) {
    if (ACode == 255) return -1;
    return ACode <= 20 ? int8_t(ACode) : 0;
}

// Out-of-range values become 0 rather than the nearest limit, so 4 gives 0, not 3.
int32_t CheckTextVAlign(int32_t AValue) {
    return AValue >= 0 && AValue <= 3 ? AValue : 0;
}

}  // namespace ravlin
