#pragma once
// Texts that a metafile draws as the strokes of SHX glyphs, turned back into texts. An index of
// the glyphs of every SHX font of the search path (each slanted 0, 15 and 30 degrees) keeps each
// glyph as a chain of signatures: per chain of touching strokes, its counts of lines and arcs,
// their angles and lengths, and where it lies against the chain before. The index is built once
// and kept in an XML file, which the caller's callbacks may encipher. During a conversion the
// strokes are grouped as they are made; afterwards the groups are looked up, characters are
// joined into words, and the strokes of every word read are dropped from the drawing.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

class TkwDXFConverter;
class TkwDXFEntity;

// A caller's cipher of the index file's text, one for each direction. A key, if the cipher
// uses one, is the caller's own.
using TkwCriptMethod = std::function<std::string(std::string_view AStr)>;
// The default of both directions: the text as it is, so the file is plain XML.
std::string CopyCipher(std::string_view AStr);

enum TkwPointPosition : uint8_t {
    ppUndefined,
    ppLeft,
    ppRight,
    ppAbove,
    ppBelow,
    ppLeftAbove,
    ppRightAbove,
    ppLeftBelow,
    ppRightBelow
};
enum TkwBoxSize : uint8_t { bsUndefined, bsEqual, bsLittle, bsBig };

// The signature of one chain of strokes.
struct TkwSHXGeometrySign {
    int32_t Lines = 0;  // straight segments
    int32_t Arcs = 0;   // runs of short segments
    double AnglesSum = 0;
    double MaxLength = 0;
    double MaxAngle = 0;
    TkwPointPosition Position = ppUndefined;  // against the chain before
    TkwBoxSize Size = bsUndefined;            // against the chain before
    uint32_t GeometryHash = 0;
    std::array<double, 8> Angles{};  // smallest, largest, next smallest, ...
    std::array<double, 8> Lengths{};
};

struct TkwSHXCharDescription {
    uint16_t Symbol = 0;
    std::string Font;  // the font file's name, without folder
};

using TkwSHXStroke = std::vector<TF2DPoint>;

struct TkwSHXGeometry {
    double Angle = 0;  // degrees: the direction the signatures are measured against
    std::vector<TkwSHXGeometrySign> Components;
};

// The chains of the strokes and their signatures, measured against the direction of the first
// stroke; ABox is the box of the chain before and receives the last chain's.
TkwSHXGeometry BuildSHXGeometry(std::vector<TkwSHXStroke> AStrokes, TFRect& ABox);

struct TkwSHXIndexNode {
    double Angle = 0;
    double ObliqueAngle = 0;
    TkwSHXGeometrySign Sign;
    std::vector<TkwSHXIndexNode*> NextNodes;
    TkwSHXIndexNode* PrevNode = nullptr;
    std::vector<int32_t> Symbols;  // indexes of the index's descriptions
};

class TkwSHXIndex {
public:
    static constexpr std::string_view Version = "1.0";

    // A null callback is the plain copy.
    TkwSHXIndex(TkwCriptMethod AEncript, TkwCriptMethod ADecript);
    ~TkwSHXIndex();
    TkwSHXIndex(const TkwSHXIndex&) = delete;
    TkwSHXIndex& operator=(const TkwSHXIndex&) = delete;

    // Reads the file; when it is missing, unreadable, damaged or of another version, builds the
    // index from the fonts of the ";"-separated folders and writes the file (no file for an
    // empty name).
    void OpenIndex(const std::string& AFileName, const std::string& APathsList);
    bool ReadFromFile(const std::string& AFileName);
    // The deciphered text; false, with nothing loaded, for text that is not a sound index.
    bool ReadFromText(std::string_view AText);
    // Written into a new file beside the target that then replaces it: a reader never sees a
    // half-written file, and of two writers at once the last one's whole file stays.
    void WriteToFile(const std::string& AFileName) const;
    std::string WriteToText() const;

    void CreateForFonts(const std::string& APathsList);
    void AddSHXFont(const std::string& AFont);
    void AddSymbol(const TkwSHXGeometry& AGeometry, uint16_t ASymbol, const std::string& AFont,
                   double AObliqueAngle);
    void CreateIndexForLines();
    // Finds the node of the geometry's chains, from the start nodes (ANode null) or on from
    // ANode, which receives the last node matched. True when every chain matched; the symbols
    // are those of that node (none while the character goes on in a later group).
    bool FindSymbol(const TkwSHXGeometry& AGeometry, const TkwSHXIndexNode*& ANode, double& AAngle,
                    double& AObliqueAngle) const;

    const std::vector<TkwSHXCharDescription>& Symbols() const { return FSymbols; }
    const std::vector<std::unique_ptr<TkwSHXIndexNode>>& Nodes() const { return FNodes; }
    const std::vector<TkwSHXIndexNode*>& StartNodes() const { return FStartNodes; }

private:
    struct TkwArcsItem {
        int32_t Arcs = 0;
        std::vector<TkwSHXIndexNode*> Nodes;
    };
    struct TkwLinesItem {
        int32_t Lines = 0;
        std::vector<TkwArcsItem> Items;
    };
    void Clear();
    bool ParseText(std::string_view AText);

    TkwCriptMethod FEncript, FDecript;
    std::vector<TkwLinesItem> FIndexForLines;
    std::vector<TkwSHXCharDescription> FSymbols;
    std::vector<std::unique_ptr<TkwSHXIndexNode>> FNodes;
    std::vector<TkwSHXIndexNode*> FStartNodes;
};

// One word read: its text, the font all its characters share (empty when none), its box,
// colour and angles.
struct TkwSHXText {
    std::string Text;
    std::string Font;
    TFRect Box;
    TkwColorCAD Color;
    double Angle = 0;
    double ObliqueAngle = 0;
};

class TkwSHXResolver {
public:
    // The index file of that name (none for an empty one) over the fonts of the SHX search
    // path, read or built.
    TkwSHXResolver(TkwDXFConverter* AConverter, const std::string& AIndexName,
                   TkwCriptMethod AEncript, TkwCriptMethod ADecript);
    ~TkwSHXResolver();
    TkwSHXResolver(const TkwSHXResolver&) = delete;
    TkwSHXResolver& operator=(const TkwSHXResolver&) = delete;

    // Lines and polylines join the first group they touch (true) or start a group (false);
    // other entities are not taken (false).
    bool AddEntity(TkwDXFEntity* AEntity);
    void BeginRead() { FIndex = 0; }
    // The next word; the strokes of the word read before leave the drawing first.
    bool ReadText(TkwSHXText& AText);
    // Drops the strokes of the last word read and forgets the groups.
    void Clear();
    int32_t TextIndex() const { return FIndex; }
    const TkwSHXIndex& Index() const { return *FSHXInfo; }

private:
    struct TkwGroup {
        TFRect Box;
        std::vector<TkwDXFEntity*> Entities;
    };
    struct TkwSymbol {
        double Angle = 0, ObliqueAngle = 0;
        std::vector<TkwDXFEntity*> Entities;
        const std::vector<int32_t>* Symbols = nullptr;
        TFRect Box;
        TkwColorCAD Color;
    };
    bool IsEntityInGroup(const TkwGroup& AGroup, TkwDXFEntity* AEntity) const;
    bool NextSymbolMatch(TkwSymbol& ASymbol, int32_t& ANext, bool& AAtIndex);
    bool AreSymbolsApart(const TkwSymbol& ANew) const;
    bool SameStyle(const TkwSymbol& ANew) const;
    bool IsWordGap(const TkwSymbol& ANew) const;
    bool IsSimilarFont(const TkwSymbol& A, const TkwSymbol& B) const;
    const std::string& FontOf(int32_t ADescription) const;
    void DropWord();

    TkwDXFConverter* FConverter;
    std::vector<TkwGroup> FEntities;
    int32_t FIndex = 0;
    std::unique_ptr<TkwSHXIndex> FSHXInfo;
    std::vector<TkwSymbol> FSymbols;  // the word last read
};

}  // namespace ravlin
