#pragma once
// Reads the SAT text of one solid into a B-rep tree. Records stay one a line and reference each
// other by line number ("$N"); the walk follows the body, lump, shell, face, loop, coedge and
// edge chains. Every failure is soft: it ends the walk and keeps what was built so far.
//
// Without a mesher the same walk reports the edges as wire pictures (lines, elliptic arcs,
// splines) to a sink, so a solid still shows as a wire frame.
#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/acis/BrepModel.h"
#include "CAD/base/BaseTypes.h"

namespace ravlin {

// The line binary data's text and records begin with, and the record numbered 0 of drawings'
// text.
inline constexpr std::string_view kSatFileHeaderLine = "ACIS File Header";

// A double of records written for a parse alone stands as this mark and its index in Numbers:
// the parse takes the value instead of reading back the text it would be written as.
inline constexpr char kSatNumberMark = '\x01';

// Binary ACIS data as records for a parse (TkwSATBinToTxtConv::ConvertForParse): the SAT text
// the converter writes, but for the doubles of the plain decimal form, which are marks.
struct TkwSatMarkedRecords {
    std::string Text;
    // Where each record ends in Text; the first is the file header line.
    std::vector<size_t> Ends;
    std::vector<double> Numbers;
};

// The SAT data of one solid as its entity keeps it.
struct TkwSatData {
    std::vector<std::string> Lines;
    // Parsed instead of the lines when set; they are decoded.
    const TkwSatMarkedRecords* Marked = nullptr;
    // Read instead of the lines when not empty: its lines as SplitSatLines splits them.
    std::string_view Text;
    // The lines are plain SAT text; otherwise they are in the encoded form of drawing records.
    bool Decoded = false;
    // The data came as a SAT file or stream (records numbered from 0) rather than from drawing
    // records.
    bool SATDirect = false;
    char Delimiter = ' ';
    char EofStr = '#';
};

// An elliptic arc in the object coordinate system of its extrusion; angles in degrees.
struct TkwSatWireEllipse {
    TFPoint Center{};
    TFPoint Extrusion{};
    TFPoint EndPoint{};
    double Ratio = 0.0;
    double StartAngle = 0.0;
    double EndAngle = 0.0;
    int32_t Flags = 0;
};

struct TkwSatWireSpline {
    int32_t Degree = 3;
    int32_t Flags = 0;
    std::vector<double> Knots;
    std::vector<TFPoint> Controls;
    std::vector<double> Weights;
};

// Receives the wire pictures; reversed coedges arrive already reversed.
class TkwSatWireSink {
public:
    virtual ~TkwSatWireSink() = default;
    // One empty marker before every loop.
    virtual void AddLoopMarker() = 0;
    virtual void AddLine(const TFPoint& point1, const TFPoint& point2) = 0;
    virtual void AddEllipse(const TkwSatWireEllipse& ellipse) = 0;
    virtual void AddSpline(const TkwSatWireSpline& spline) = 0;
};

// Flag of a wire ellipse or spline drawn against its coedge.
inline constexpr int32_t kSatWireReversedFlag = 8;

class TkwSATParser {
public:
    // With a mesher the curves are kept for it and no wire pictures are made.
    bool TolvaneAvailable = false;
    // The drawing is R2004 or later: spline surfaces name their form one token later.
    bool DrawingR2004OrLater = false;

    // False when there is nothing to parse or the walk stopped at a broken record.
    bool Parse(const TkwSatData& data, TkwBrepRoot& root, TkwSatWireSink* sink);

    const TkwSATFileHeader& Header() const { return FHeader; }
    // Views of the data's lines or marked records, of the decoded lines or of records the parse
    // made anew: valid while the parser and the data are, unchanged.
    const std::vector<std::string_view>& Records() const { return FSATStrings; }
    const std::vector<int32_t>& BodiesIndexes() const { return FBodiesIndexes; }

private:
    TkwSatWireSink* FSink = nullptr;
    bool FCoEdgeReversed = false;
    TFPoint FPoints[2]{};
    // The transform of the body being walked, its scale included: the tree keeps the body's
    // own coordinates, the wire pictures are placed where the body stands.
    TFMatrix FWireMatrix{};
    std::vector<std::string_view> FSATStrings;
    // The lines of the data's text or lines, to be decoded.
    std::vector<std::string_view> FLines;
    // The decoded text of encoded lines, the lines one after the other, room to spare after them.
    std::string FDecoded;
    // Records made anew: lines without their tabs, records joined from several lines, texts
    // with their marked numbers written out.
    std::deque<std::string> FChanged;
    // The values of the marked numbers; none for plain text.
    std::span<const double> FNumbers;
    char FDelimiter = ' ';
    char FEofStr = '#';
    TkwBrepList<TkwBody>* FBody = nullptr;
    bool FBadSurface = false;
    bool FParsingStatus = false;
    TkwSATFileHeader FHeader;
    std::vector<int32_t> FBodiesIndexes;
    bool FNeedToDec = false;
    // Topology records already walked: reaching one again means a cycle.
    std::vector<uint8_t> FVisited;
    // What a walk read of a record, kept by the record's number: a vertex is reached from every
    // edge that meets there, and an edge from both its coedges. A walk that reads the same
    // record the same way reads the same values, so only walks that ended well are kept.
    struct TKeptVertex {
        // The reference shift (FNeedToDec) the walk ran under; -1 for none kept.
        int8_t NeedToDec = -1;
        TFPoint Point{};
    };
    std::vector<TKeptVertex> FKeptVertices;
    // What a walk read of an edge record up to its curve: an edge is reached from both its
    // coedges.
    struct TKeptEdge {
        // The reference shift (FNeedToDec) the walk ran under; -1 for none kept.
        int8_t NeedToDec = -1;
        bool HasParams = false;
        bool Reversed = false;
        int32_t Curve = 0;
        TFPoint A{}, B{};
        double Start = 0.0, End = 0.0;
    };
    std::vector<TKeptEdge> FKeptEdges;
    // Of each straight-curve record, one more than its index in FKeptStraights; 0 for none.
    std::vector<int32_t> FKeptStraightIndex;
    struct TKeptStraight {
        TFPoint Root{}, Direction{};
        double RangeA = 0.0, RangeB = 0.0;
    };
    std::vector<TKeptStraight> FKeptStraights;
    // The records name the same few coordinates again and again: what the long texts of
    // numbers read to is kept by the text, one a slot. Short texts read quickly as they are.
    static constexpr size_t kKeptNumberShortest = 8;
    static constexpr size_t kKeptNumberLongest = 23;
    static constexpr int kKeptNumberBits = 6;
    struct TKeptNumber {
        double Value = 0.0;
        uint8_t Length = 0;  // 0: empty
        char Text[kKeptNumberLongest];
    };
    std::array<TKeptNumber, size_t(1) << kKeptNumberBits> FKeptNumbers{};

    // Loading and preparing the records
    void LoadRecords(const TkwSatData& data);
    void LoadMarkedRecords(const TkwSatMarkedRecords& marked);
    void DecodeLines(std::span<const std::string_view> lines);
    void DecodeJoinedLines(std::span<const std::string_view> lines);
    bool PrepareRecords(bool satDirect);
    void ParseHeader(const std::vector<std::string_view>& headerLines, bool satDirect);
    void JoinRecordLines();

    // Primitive readers; a failure clears FParsingStatus.
    std::string_view GetRecord(int32_t n);
    std::string_view GetRecordName(int32_t n);
    std::string_view GetRecordData(int32_t n, int32_t field);
    std::string_view ReadToken(std::string_view text, size_t& pos);
    // platform::TryParseDouble, the long texts' results kept and marked numbers' taken.
    bool ReadNumber(std::string_view token, double& value);
    // The text with its marked numbers written as the converter writes them.
    std::string_view Unmarked(std::string_view text);
    double NumberOr0(std::string_view token);
    double ReadDouble(std::string_view text, size_t& pos);
    int32_t ReadInteger(std::string_view text, size_t& pos);
    TFPoint ReadVector(std::string_view text, size_t& pos);
    void ReadInterval(std::string_view text, size_t& pos, double& low, double& high);
    size_t FindFlagWord(int32_t n, std::string_view word);
    std::string_view GetBracedData(int32_t n);
    int32_t CheckRecordType(int32_t n, std::string_view name1, std::string_view name2);
    // validateName: the kind the referenced record must be, or the walk takes references one
    // lower until the next validation.
    int32_t ResolveReference(int32_t record, int32_t field, bool allowSelf = false,
                             std::string_view validateName = {});
    // Marks a chain member as walked; false (and the walk ends) when it was already.
    bool Visit(int32_t n);
    int32_t D() const { return FHeader.Version < 200 ? 1 : 0; }

    // The walk
    void ParseBody(int32_t r);
    int32_t ParseLump(TkwBody& body, int32_t r);
    int32_t ParseShell(TkwBrepLump& lump, int32_t r);
    int32_t ParseFace(TkwBrepShell& shell, int32_t r);
    int32_t ParseLoop(TkwBrepFace& face, int32_t r);
    int32_t ParseCoEdge(TkwBrepLoop& loop, int32_t r);
    void ParseEdge(TkwBrepCoEdge& coedge, int32_t r);
    void ParseKeptEdge(TkwBrepCoEdge& coedge, const TKeptEdge& kept);
    bool FollowVertex(int32_t edge, int32_t field, TFPoint& point);
    bool FollowVertexFrom(int32_t ref, TFPoint& point);

    // Geometry
    void ParseSurface(TkwBrepFace& face, int32_t s);
    void ParseSplineSurface(TkwBrepFace& face, int32_t s);
    void ParseCurve(TkwBrepEdge& edge, int32_t c);
    void ParseEllipse(TkwBrepEdge& edge, int32_t c);
    void ParseStraight(TkwBrepEdge& edge, int32_t c);
    void ParseIntCurve(TkwBrepEdge& edge, int32_t c);
    void ReadKnots(std::string_view text, size_t& pos, int32_t count, std::vector<double>& knots,
                   std::vector<int32_t>& multiplicities);

    // Wire pictures
    void AddWireEllipse(const TkwBrepEllipsCurve& curve);
    void AddWireSpline(std::string_view data);
};

// Tokens of a text separated by a delimiter: the N-th (from 0), a blank when there are fewer,
// an empty text for an empty input. A view of the text.
std::string_view ReadNthToken(std::string_view text, int32_t n, char delimiter);
// Version 200, one millimetre a unit.
TkwSATFileHeader DefaultSatHeader();
// The decoding drawing records apply to ACIS lines.
std::string DecodeSatLine(std::string_view line);
// The lines of a text split at CR, LF or CRLF, added to lines; a break at the end makes no
// empty line.
void SplitSatLines(std::string_view text, std::vector<std::string>& lines);

}  // namespace ravlin
