/*
 * Checks the lookups that turn version strings, extensions, names and numeric codes into enums,
 * ids and table entries. Unknown input is answered with a neutral result such as efAuto, 0, -1 or
 * an empty name, so callers have to test for it. The log listeners are the exception to this
 * pattern: they form a shared registry, and a listener has to be added before a broadcast to
 * receive it and removed before it is destroyed.
 */
#include "CAD/base/Constants.h"

#include <gtest/gtest.h>

using namespace ravlin;

// Result 0 means a known version, 1 text that is too short or lacks the AC prefix, 2 an unlisted
// code not beyond the newest, and 3 a code past the newest. AC1031 therefore gives 2, but AC1033
// gives 3, as 1032 is the newest listed.
TEST(Constants, DWGVersionFromHeader) {
    struct Case {
        const char* text;
        uint8_t result;
        TkwDWGVersion version;  // checked only when the result is 0
    } cases[] = {
        {"AC1032", 0, acR2018},
        {"AC1033", 3, acR09},
        {"AC1000", 2, acR09},
        {"AC2.21", 0, acR09},
        {"AC1", 1, acR09},
        {"AC10", 1, acR09},
        {"AC101", 1, acR09},
        {"XX1015", 1, acR09},
        {"", 1, acR09},
        {"AC1015", 0, acR2000},
        {"AC1018", 0, acR2004},
        {"AC1021", 0, acR2007},
        {"AC1024", 0, acR2010},
        {"AC1027", 0, acR2013},
        {"AC1014", 0, acR14},
        {"AC1013", 0, acR14},
        {"AC1012", 0, acR13},
        {"AC1009", 0, acR12},
        {"AC1006", 0, acR10},
        {"AC1004", 0, acR09},
        {"AC2.10", 0, acR09},
        {"AC2.22", 0, acR09},
        {"AC2.11", 2, acR09},
        // Unlisted codes between known ones are older versions, not newer ones.
        {"AC1005", 2, acR09},
        {"AC1007", 2, acR09},
        {"AC1011", 2, acR09},
        {"AC1031", 2, acR09},
        {"AC1099", 3, acR09},
        {"AC1040", 3, acR09},
    };
    for (const auto& c : cases) {
        TkwDWGVersion v = acR2013;  // a sentinel that no case expects
        EXPECT_EQ(GetDWGVersionFromHeader(c.text, v), c.result) << c.text;
        EXPECT_EQ(v, c.result == 0 ? c.version : acR2013) << c.text;  // untouched unless known
    }
}

// The leading dot is required and letter case is ignored. The two spellings of IGES and STEP share
// a format, whereas .jpg and .jpeg have separate ones.
TEST(Constants, ExportFormatOfExtension) {
    struct Case {
        const char* ext;
        TkwExportFormat format;
    } cases[] = {
        {".DWG", efDwg},   {".dwg", efDwg},    {".xyz", efAuto},    {"", efAuto},
        {"dwg", efAuto},   {".bmp", efBitmap}, {".Hpgl2", efHpgl2}, {".igs", efIges},
        {".iges", efIges}, {".stp", efStep},   {".step", efStep},   {".nc", efGCode},
        {".jpeg", efJpeg}, {".jpg", efJpg},    {".hp", efHp},       {".wmf", efWmf},
        {".tiff", efTiff},
    };
    for (const auto& c : cases) EXPECT_EQ(GetExportFormatOfExt(c.ext), c.format) << c.ext;
}

// Names match without regard to case, and 0 means that no id was found.
TEST(Constants, XMLIdByName) {
    struct Case {
        const char* name;
        int id;
    } cases[] = {
        {"LINEWEIGHT", 1}, {"lineweight", 1},       {"Layer", 4},
        {"Area", 46},      {"PolylineLength", 223}, {"dimtxsty", 90},
        {"", 0},           {"NoSuchName", 0},       {"{14D72A32-CDD2-40A4-BFC3-7D776CE0CA61}", 0},
        {"Start", 77},     {"HEADER", 137},
    };
    for (const auto& c : cases) EXPECT_EQ(GetXMLIdByName(c.name), c.id) << c.name;
    // The id is not the position in the table: Area has id 46 but stands at position 211.
    EXPECT_EQ(XMLIdItems[211].Name, "Area");
    EXPECT_EQ(XMLIdItems[0].Name, "");
    EXPECT_EQ(XMLIdItems[224].ValueType, dtUndefined);
    EXPECT_EQ(XMLIdItems[1].Description, "Line Weight in mm");
    EXPECT_EQ(XMLIdItems[124].Description, "Header variable. Fillet radius");
    // The compared prefix is exactly 16 characters long, full stop included.
    for (int i : {81, 89, 122, 136})
        EXPECT_EQ(XMLIdItems[i].Description.substr(0, 16), "Header variable.") << i;
    // Spot checks of the value types.
    EXPECT_EQ(XMLIdItems[37].ValueType, dtSingles);
    EXPECT_EQ(XMLIdItems[198].ValueType, dtByte);
    EXPECT_EQ(XMLIdItems[206].ValueType, dtColor);
    EXPECT_EQ(XMLIdItems[159].ValueType, dtStringInternal);
}

// The kinds follow the DXF group code ranges: 1 for integers, 2 for real numbers, 4 for text, 8
// for handles and 0 where no kind is defined. Codes inside a text range can still be handles, as 5
// and 1005 are.
TEST(Constants, GroupCodeKinds) {
    struct Case {
        int code;
        uint8_t kind;
    } cases[] = {
        {-5, 0},   {-1, 0},   {0, 4},    {4, 4},    {5, 8},    {6, 4},    {9, 4},    {10, 2},
        {59, 2},   {60, 1},   {79, 1},   {80, 0},   {90, 1},   {100, 4},  {101, 0},  {102, 4},
        {105, 8},  {110, 2},  {149, 2},  {170, 1},  {210, 2},  {239, 2},  {270, 1},  {299, 1},
        {300, 4},  {320, 8},  {369, 8},  {370, 1},  {390, 8},  {400, 1},  {410, 4},  {420, 1},
        {430, 4},  {440, 1},  {460, 2},  {470, 4},  {480, 0},  {999, 4},  {1004, 4}, {1005, 8},
        {1009, 4}, {1010, 2}, {1059, 2}, {1060, 1}, {1071, 1}, {1072, 0}, {-6, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GroupCodeKindOf(c.code), c.kind) << c.code;
    // The table covers codes -5 to 1071, which makes 1071 + 5 + 1 = 1077 entries. A code is stored
    // at its value plus 5, so codes -6 and 1072 lie outside and must be caught before indexing.
    EXPECT_EQ(GroupCodeKinds.size(), 1077u);
    EXPECT_EQ(GroupCodeKinds[10 + 5], 2);
}

TEST(Constants, NamesAndSmallCodes) {
    // The kind numbers have gaps, such as 38 and 53, and a number in a gap or past the end gives
    // an empty name.
    EXPECT_EQ(EntityKindToName(0), "");
    EXPECT_EQ(EntityKindToName(1), "CustomVertex");
    EXPECT_EQ(EntityKindToName(37), "MPolygon");
    EXPECT_EQ(EntityKindToName(38), "");
    EXPECT_EQ(EntityKindToName(39), "Construction");
    EXPECT_EQ(EntityKindToName(52), "Proxy");
    EXPECT_EQ(EntityKindToName(53), "");
    EXPECT_EQ(EntityKindToName(57), "PathEvacuation");
    EXPECT_EQ(EntityKindToName(58), "XRef");
    EXPECT_EQ(EntityKindToName(59), "");
    EXPECT_EQ(EntityKindToName(255), "");

    // Model space is 0 and plain paper space is 1; a numbered paper space gets its number plus 2,
    // so 3 gives 5 and 0 gives 2. Trailing text that is not a number, or a number too large to
    // hold, gives -1.
    struct Layout {
        const char* name;
        int index;
    } layouts[] = {
        {"*MODEL_SPACE", 0},   {"$Model_Space", 0},
        {"*PAPER_SPACE", 1},   {"$Paper_Space3", 5},
        {"*PAPER_SPACEX", -1}, {"*Paper_Space0", 2},
        {"BLOCK", -1},         {"", -1},
        {"*MODEL_SPACE1", -1}, {"*PAPER_SPACE99999999999", -1},
    };
    for (const auto& l : layouts) EXPECT_EQ(LayoutIndexOfBlockName(l.name), l.index) << l.name;

    EXPECT_EQ(IntToAttributeMode(0), attDisable);
    EXPECT_EQ(IntToAttributeMode(1), attNormal);
    // A value outside the known modes becomes attEnable, not attDisable.
    EXPECT_EQ(IntToAttributeMode(-3), attEnable);
    // 255 is -1 stored in a byte and keeps that meaning, while 21, just past the highest accepted
    // type, falls back to 0.
    EXPECT_EQ(CheckArrowTypeValue(255), -1);
    EXPECT_EQ(CheckArrowTypeValue(20), 20);
    EXPECT_EQ(CheckArrowTypeValue(21), 0);
    EXPECT_EQ(ArrowTypeOfByte(255), -1);
    EXPECT_EQ(CheckTextVAlign(3), 3);
    EXPECT_EQ(CheckTextVAlign(4), 0);
    EXPECT_EQ(CheckTextVAlign(-1), 0);

    EXPECT_EQ(DWGReleaseNames[acR2018].Value, "1032");
    EXPECT_EQ(DWGReleaseNames[acR2000].Name, "2000");
    EXPECT_EQ(ArrowBlockNames[0], "");
    EXPECT_EQ(ArrowBlockNames[1], "_CLOSEDFILLED");
    EXPECT_EQ(ArrowBlockNames[21], "_NONE");
    // The name table begins at gtCurved, so the enum value has to be shifted before it is used as
    // an index.
    EXPECT_EQ(GradientTypeNames[gtInvSpherical - gtCurved], "INVSPHERICAL");
    EXPECT_EQ(DefaultCirclePartsCount(), 48);
    EXPECT_EQ(DefaultSplinePartsCount(), 24);
    EXPECT_FALSE(IsSimplifyAngleSet());
    EXPECT_EQ(GetInternalAppName(), "ZAVIVIDIRIRI");
}

TEST(Constants, LogListenersReceiveBroadcasts) {
    struct Listener : TkwLogListener {
        std::vector<TkwLogOperation> seen;
        void LogParam(const TkwLogParam& p) override { seen.push_back(p.Operation); }
    } listener;
    // A broadcast with an empty registry must simply reach nobody.
    BroadcastLogParam({loOpen, 0, nullptr, ""});
    AddLogListener(&listener);
    BroadcastLogParam({loSave, 1, nullptr, "x"});
    // The registry was given the address of a local object, so the listener must be removed before
    // this test returns.
    RemoveLogListener(&listener);
    BroadcastLogParam({loClose, 2, nullptr, ""});
    // Only the broadcast between adding and removing was received.
    EXPECT_EQ(listener.seen, std::vector<TkwLogOperation>{loSave});
}
