/*
 * Maps CGM elements between their class and id codes, their text keywords and one running index
 * shared by both forms. A single constant table holds the rows, and an element's index is its row
 * position minus one, so the placeholder for unknown elements sits at -1. Lookups by code or
 * keyword binary-search two sorted side tables, derived from the constant one on first use, and
 * return that index. CgmElement then turns an index back into its row. Nothing changes after the
 * side tables are built, so no order of calls is needed.
 */
#include "CAD/import/cgm/CgmElements.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "CAD/base/TextUtils.h"

namespace ravlin {

namespace {

// Row order defines the indexes handed out: the placeholder is -1, No-op 0, BEGMF 1, and LINE
// comes out at 81. A row inserted in the middle therefore raises the index of every row after it
// by one. The rows need not be sorted by code or keyword for the searches, since each side table
// does its own sorting. The placeholder must stay first, because CgmElement falls back to it for
// an index out of range.
constexpr TkwCgmElementEntry kElements[] = {
    {0xFF, 0xFF, "unknow", "Unknown element"},
    {0, 0, "", "No-op"},
    // class 0: delimiters
    {0, 1, "BEGMF", "Begin metafile"},
    {0, 2, "ENDMF", "End metafile"},
    {0, 3, "BEGPIC", "Begin picture"},
    {0, 4, "BEGPICBODY", "Begin picture body"},
    {0, 5, "ENDPIC", "End picture"},
    {0, 6, "BEGSEG", "Begin segment"},
    {0, 7, "ENDSEG", "End segment"},
    {0, 8, "BEGFIGURE", "Begin figure"},
    {0, 9, "ENDFIGURE", "End figure"},
    {0, 13, "BEGPROTREGION", "Begin protection region"},
    {0, 14, "ENDPROTREGION", "End protection region"},
    {0, 15, "BEGCOMPOLINE", "Begin compound line"},
    {0, 16, "ENDCOMPOLINE", "End compound line"},
    {0, 17, "BEGCOMPOTEXTPATH", "Begin compound text path"},
    {0, 18, "ENDCOMPOTEXTPATH", "End compound text path"},
    {0, 19, "BEGTILEARRAY", "Begin tile array"},
    {0, 20, "ENDTILEARRAY", "End tile array"},
    {0, 21, "BEGAPS", "Begin application structure"},
    {0, 22, "BEGAPSBODY", "Begin application structure body"},
    {0, 23, "ENDAPS", "End application structure"},
    // class 1: metafile descriptor
    {1, 1, "MFVERSION", "Metafile version"},
    {1, 2, "MFDESC", "Metafile description"},
    {1, 3, "VDCTYPE", "VDC type"},
    {1, 4, "INTEGERPREC", "Integer precision"},
    {1, 5, "REALPREC", "Real precision"},
    {1, 6, "INDEXPREC", "Index precision"},
    {1, 7, "COLRPREC", "Colour precision"},
    {1, 8, "COLRINDEXPREC", "Colour index precision"},
    {1, 9, "MAXCOLRINDEX", "Maximum colour index"},
    {1, 10, "COLRVALUEEXT", "Colour value extent"},
    {1, 11, "MFELEMLIST", "Metafile element list"},
    {1, 12, "BEGMFDEFAULTS", "Metafile defaults replacement"},
    {1, 13, "FONTLIST", "Font list"},
    {1, 14, "CHARSETLIST", "Character set list"},
    {1, 15, "CHARCODING", "Character coding announcer"},
    {1, 16, "NAMEPREC", "Name precision"},
    {1, 17, "MAXVDCEXT", "Maximum VDC extent"},
    {1, 18, "SEGPRIEXT", "Segment priority extent"},
    {1, 19, "COLRMODEL", "Colour model"},
    {1, 20, "COLRCALIB", "Colour calibration"},
    {1, 21, "FONTPROP", "Font properties"},
    {1, 22, "GLYPHMAP", "Glyph mapping"},
    {1, 23, "SYMBOLLIBLIST", "Symbol library list"},
    {1, 24, "PICDIR", "Picture directory"},
    // class 2: picture descriptor
    {2, 1, "SCALEMODE", "Scaling mode"},
    {2, 2, "COLRMODE", "Colour selection mode"},
    {2, 3, "LINEWIDTHMODE", "Line width mode"},
    {2, 4, "MARKERSIZEMODE", "Marker size mode"},
    {2, 5, "EDGEWIDTHMODE", "Edge width mode"},
    {2, 6, "VDCEXT", "VDC extent"},
    {2, 7, "BACKCOLR", "Background colour"},
    {2, 8, "DEVVP", "Device viewport"},
    {2, 9, "DEVVPMODE", "Device viewport mode"},
    {2, 10, "DEVVPMAP", "Device viewport mapping"},
    {2, 11, "LINEREP", "Line representation"},
    {2, 12, "MARKERREP", "Marker representation"},
    {2, 13, "TEXTREP", "Text representation"},
    {2, 14, "FILLREP", "Fill representation"},
    {2, 15, "EDGEREP", "Edge representation"},
    {2, 16, "INTSTYLEMODE", "Interior style mode"},
    {2, 17, "LINEEDGETYPEDEF", "Line and edge type definition"},
    {2, 18, "HATCHSTYLEDEF", "Hatch style definition"},
    {2, 19, "GEOPATDEF", "Geometric pattern definition"},
    {2, 20, "APSDIR", "Application structure directory"},
    // class 3: control
    {3, 1, "VDCINTEGERPREC", "VDC integer precision"},
    {3, 2, "VDCREALPREC", "VDC real precision"},
    {3, 3, "AUXCOLR", "Auxiliary colour"},
    {3, 4, "TRANSPARENCY", "Transparency"},
    {3, 5, "CLIPRECT", "Clip rectangle"},
    {3, 6, "CLIP", "Clip indicator"},
    {3, 7, "LINECLIPMODE", "Line clipping mode"},
    {3, 8, "MARKERCLIPMODE", "Marker clipping mode"},
    {3, 9, "EDGECLIPMODE", "Edge clipping mode"},
    {3, 10, "NEWREGION", "New region"},
    {3, 11, "SAVEPRIMCONT", "Save primitive context"},
    {3, 12, "RESPRIMCONT", "Restore primitive context"},
    {3, 17, "PROTREGION", "Protection region indicator"},
    {3, 18, "GENTEXTPATHMODE", "Generalized text path mode"},
    {3, 19, "MITRELIMIT", "Mitre limit"},
    {3, 20, "TRANSPCELLCOLR", "Transparent cell colour"},
    // class 4: graphical primitives
    {4, 1, "LINE", "Polyline"},
    {4, 2, "DISJTLINE", "Disjoint polyline"},
    {4, 3, "MARKER", "Polymarker"},
    {4, 4, "TEXT", "Text"},
    {4, 5, "RESTRTEXT", "Restricted text"},
    {4, 6, "APNDTEXT", "Append text"},
    {4, 7, "POLYGON", "Polygon"},
    {4, 8, "POLYGONSET", "Polygon set"},
    {4, 9, "CELLARRAY", "Cell array"},
    {4, 10, "GDP", "Generalized drawing primitive"},
    {4, 11, "RECT", "Rectangle"},
    {4, 12, "CIRCLE", "Circle"},
    {4, 13, "ARC3PT", "Circular arc 3 point"},
    {4, 14, "ARC3PTCLOSE", "Circular arc 3 point close"},
    {4, 15, "ARCCTR", "Circular arc centre"},
    {4, 16, "ARCCTRCLOSE", "Circular arc centre close"},
    {4, 17, "ELLIPSE", "Ellipse"},
    {4, 18, "ELLIPARC", "Elliptical arc"},
    {4, 19, "ELLIPARCCLOSE", "Elliptical arc close"},
    {4, 20, "ARCCTRREV", "Circular arc centre reversed"},
    {4, 21, "CONNEDGE", "Connecting edge"},
    {4, 22, "HYPERBARC", "Hyperbolic arc"},
    {4, 23, "PARABARC", "Parabolic arc"},
    {4, 24, "NUB", "Non-uniform B-spline"},
    {4, 25, "NURB", "Non-uniform rational B-spline"},
    {4, 26, "POLYBEZIER", "Polybezier"},
    {4, 27, "SYMBOL", "Polysymbol"},
    {4, 28, "BITONALTILE", "Bitonal tile"},
    {4, 29, "TILE", "Tile"},
    // class 5: attributes
    {5, 1, "LINEINDEX", "Line bundle index"},
    {5, 2, "LINETYPE", "Line type"},
    {5, 3, "LINEWIDTH", "Line width"},
    {5, 4, "LINECOLR", "Line colour"},
    {5, 5, "MARKERINDEX", "Marker bundle index"},
    {5, 6, "MARKERTYPE", "Marker type"},
    {5, 7, "MARKERSIZE", "Marker size"},
    {5, 8, "MARKERCOLR", "Marker colour"},
    {5, 9, "TEXTINDEX", "Text bundle index"},
    {5, 10, "TEXTFONTINDEX", "Text font index"},
    {5, 11, "TEXTPREC", "Text precision"},
    {5, 12, "CHAREXPAN", "Character expansion factor"},
    {5, 13, "CHARSPACE", "Character spacing"},
    {5, 14, "TEXTCOLR", "Text colour"},
    {5, 15, "CHARHEIGHT", "Character height"},
    {5, 16, "CHARORI", "Character orientation"},
    {5, 17, "TEXTPATH", "Text path"},
    {5, 18, "TEXTALIGN", "Text alignment"},
    {5, 19, "CHARSETINDEX", "Character set index"},
    {5, 20, "ALTCHARSETINDEX", "Alternate character set index"},
    {5, 21, "FILLINDEX", "Fill bundle index"},
    {5, 22, "INTSTYLE", "Interior style"},
    {5, 23, "FILLCOLR", "Fill colour"},
    {5, 24, "HATCHINDEX", "Hatch index"},
    {5, 25, "PATINDEX", "Pattern index"},
    {5, 26, "EDGEINDEX", "Edge bundle index"},
    {5, 27, "EDGETYPE", "Edge type"},
    {5, 28, "EDGEWIDTH", "Edge width"},
    {5, 29, "EDGECOLR", "Edge colour"},
    {5, 30, "EDGEVIS", "Edge visibility"},
    {5, 31, "FILLREFPT", "Fill reference point"},
    {5, 32, "PATTABLE", "Pattern table"},
    {5, 33, "PATSIZE", "Pattern size"},
    {5, 34, "COLRTABLE", "Colour table"},
    {5, 35, "ASF", "Aspect source flags"},
    {5, 36, "PICKID", "Pick identifier"},
    {5, 37, "LINECAP", "Line cap"},
    {5, 38, "LINEJOIN", "Line join"},
    {5, 39, "LINETYPECONT", "Line type continuation"},
    {5, 40, "LINETYPEINITOFFSET", "Line type initial offset"},
    {5, 41, "TEXTSCORETYPE", "Text score type"},
    {5, 42, "RESTRTEXTTYPE", "Restricted text type"},
    {5, 43, "INTERPINT", "Interpolated interior"},
    {5, 44, "EDGECAP", "Edge cap"},
    {5, 45, "EDGEJOIN", "Edge join"},
    {5, 46, "EDGETYPECONT", "Edge type continuation"},
    {5, 47, "EDGETYPEINITOFFSET", "Edge type initial offset"},
    {5, 48, "SYMBOLLIBINDEX", "Symbol library index"},
    {5, 49, "SYMBOLCOLR", "Symbol colour"},
    {5, 50, "SYMBOLSIZE", "Symbol size"},
    {5, 51, "SYMBOLORI", "Symbol orientation"},
    // classes 6 to 9
    {6, 1, "ESCAPE", "Escape"},
    {7, 1, "MESSAGE", "Message"},
    {7, 2, "APPLDATA", "Application data"},
    {8, 1, "COPYSEG", "Copy segment"},
    {8, 2, "INHFILTER", "Inheritance filter"},
    {8, 3, "CLIPINH", "Clip inheritance"},
    {8, 4, "SEGTRAN", "Segment transformation"},
    {8, 5, "SEGHIGHL", "Segment highlighting"},
    {8, 6, "SEGDISPPRI", "Segment display priority"},
    {8, 7, "SEGPICKPRI", "Segment pick priority"},
    {9, 1, "APSATTR", "Application structure attribute"},
};
// The two extra rows are the placeholder at -1 and No-op at 0, so kCgmElementCount is also the
// highest valid index. CgmElement relies on this for its upper bound: a row added or removed
// without changing the constant stops the build here instead of shifting that bound off the
// table's end.
static_assert(std::size(kElements) == kCgmElementCount + 2);

// Packs class and id into one sort key, used both to build the table and to search it, so the two
// sides cannot disagree on the layout.
constexpr uint16_t CodeOf(uint8_t AClass, uint8_t AId) {
    // The id takes the high byte, so keys order by id first and class second: class 4, id 11 gives
    // 0x0B04, which sorts after class 5, id 10 (0x0A05). The shift is done in int and the largest
    // result is 0xFFFF, so the cast loses nothing.
    return static_cast<uint16_t>(AClass | (AId << 8));
}

// One row of the code search table: the packed key and the element index it leads to, which is
// already shifted by one against the row position in kElements.
struct TkwCodeEntry {
    uint16_t Code;
    int32_t Index;
};

struct TkwKeywordEntry {
    // A view that owns no text. It stays valid because the keywords are string literals, which
    // live as long as the program.
    std::string_view Keyword;
    int32_t Index;
};

// Built once, on first use from any thread (a local static is built under a lock).
const std::vector<TkwCodeEntry>& ByCode() {
    static const std::vector<TkwCodeEntry> table = [] {
        std::vector<TkwCodeEntry> t;
        // The position is cast to a signed type before one is subtracted, so the first row gives
        // -1 rather than a wrapped unsigned value.
        for (size_t i = 0; i < std::size(kElements); ++i)
            t.push_back({CodeOf(kElements[i].Class, kElements[i].Id), static_cast<int32_t>(i) - 1});
        // The search needs ascending keys. Being stable, the sort would keep rows of equal code in
        // table order, and lower_bound would then find the earliest of them.
        std::stable_sort(t.begin(), t.end(),
                         [](const auto& a, const auto& b) { return a.Code < b.Code; });
        return t;
    }();
    return table;
}

const std::vector<TkwKeywordEntry>& ByKeyword() {
    // Built in the same way as the table by code, but separately, so a caller that looks up by
    // code only never pays for this one.
    static const std::vector<TkwKeywordEntry> table = [] {
        std::vector<TkwKeywordEntry> t;
        for (size_t i = 0; i < std::size(kElements); ++i)
            t.push_back({kElements[i].Keyword, static_cast<int32_t>(i) - 1});
        // The keywords are upper case but "unknow", which no upper-cased word matches.
        std::stable_sort(t.begin(), t.end(),
                         [](const auto& a, const auto& b) { return a.Keyword < b.Keyword; });
        return t;
    }();
    return table;
}

}  // namespace

// The view includes the placeholder row, so the element with index i is at position i + 1 of the
// span. It refers to constant static data and may be kept for as long as wanted.
std::span<const TkwCgmElementEntry> CgmElementTable() {
    return kElements;
}

// Accepts any integer and always returns a valid row, so the result of either lookup can be passed
// in without a check. The reference points into the static table and does not expire.
const TkwCgmElementEntry& CgmElement(int32_t AIndex) {
    // Both -1 and kCgmElementCount are valid themselves; anything outside them becomes the
    // placeholder.
    if (AIndex < -1 || AIndex > kCgmElementCount) AIndex = -1;
    // One is added while the value is still signed, so -1 becomes position 0 before the conversion
    // to size_t.
    return kElements[static_cast<size_t>(AIndex + 1)];
}

// Finds the index for a class and id pair, or kCgmUnknownElement when the table has no such pair.
// The pair 0xFF, 0xFF does match a row, the placeholder, and gives its index of -1.
int32_t CgmElementByCode(uint8_t AClass, uint8_t AId) {
    const auto& t = ByCode();
    const uint16_t code = CodeOf(AClass, AId);
    auto it = std::lower_bound(t.begin(), t.end(), code,
                               [](const TkwCodeEntry& e, uint16_t c) { return e.Code < c; });
    // lower_bound stops at the first key not below the one sought, which may belong to another
    // element, so equality must be tested. Class 0, id 10 has no row: its key 0x0A00 stops at
    // 0x0A01, COLRVALUEEXT, and is rejected.
    return it != t.end() && it->Code == code ? it->Index : kCgmUnknownElement;
}

// Finds the index for a keyword after upper-casing it, so "line" and "LINE" both give 81. Only
// whole keywords match, and the caller's text is not kept.
int32_t CgmElementByKeyword(std::string_view AKeyword) {
    const std::string upper = UpperCaseAscii(AKeyword);
    // An empty word is answered as unknown here, whatever keywords the table holds.
    if (upper.empty()) return kCgmUnknownElement;
    const auto& t = ByKeyword();
    // The key is a view of the local upper-cased string, which outlives the search. The comparison
    // must order text as the sort did, or the binary search could miss keywords that are present.
    auto it = std::lower_bound(
        t.begin(), t.end(), std::string_view(upper),
        [](const TkwKeywordEntry& e, std::string_view k) { return e.Keyword < k; });
    // A prefix is not enough: "LIN" stops at "LINE", and the equality test turns it into unknown.
    return it != t.end() && it->Keyword == upper ? it->Index : kCgmUnknownElement;
}

}  // namespace ravlin
