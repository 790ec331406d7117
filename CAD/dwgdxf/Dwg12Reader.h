#pragma once
// The reader of drawings before R13 (R9, R10, R11/R12): a plain little-endian byte file with a
// fixed header, tables of fixed-size entries, a block section and an entity section, all found
// by absolute file offsets. The whole file is read through the bounds-checked cursor; a short
// read raises the cursor's read error and ends the load.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "platform/core/ByteCursor.h"

namespace ravlin {

class TkwDXFBlock;
class TkwDXFEntity;

// Where a table's entries lie: Count entries of Size bytes each from Start.
struct Tdwg12TableRecord {
    uint16_t Size = 0;
    int16_t Count = 0;
    int16_t Unused = 0;
    int32_t Start = 0;
};

// The header variables this reader takes from the fixed header.
struct Tdwg12HeadVars {
    TFPoint inbase, extmin, extmax;
    double LTScale = 1.0;
    double TextSize = 0.2;
};

// The fixed header at the start of the file (356 bytes).
struct Tdwg12Header {
    static constexpr size_t kSize = 356;
    static constexpr size_t kHeadVarsAt = 94;
    int32_t Entities = 0;
    int32_t EntEnd = 0;
    int32_t Blocks = 0;
    int32_t BlockEnd = 0;  // 0: the end of the file
    Tdwg12TableRecord BlockRecords, Layers, Styles, LTypes, View;
    Tdwg12HeadVars TableHeader;
};

// A block-table entry: the block made for it and where its BLOCK record lies in the block
// section (-1 for a block made by the reader).
struct Tdwg12BlockEntry {
    TkwDXFBlock* Block = nullptr;
    int64_t Offset = -1;
    std::string Name;
    int32_t Flags = 0;
};

class Tdwg11Reader : public TdwgReader {
public:
    // Nested groups (a BLOCK holding an INSERT holding attributes is two) deeper than this end
    // the load: a crafted file could otherwise nest without limit.
    static constexpr int32_t kMaxGroupDepth = 8;
    // Layout blocks a drawing may number, the model space included.
    static constexpr int32_t kMaxLayouts = 256;

    Tdwg11Reader(TkwDXFConverter* aConv, std::span<const uint8_t> file);
    ~Tdwg11Reader() override;

    void ReadStructure() override;
    void BuildDrawing() override;

    const Tdwg12Header& Header12() const { return FHeader12; }
    const Tdwg12TableRecord& VPortTableRecord() const { return FVPortTableRecord; }

    // ----- primitive reads at the cursor
    platform::ByteCursor& Cursor() { return FCursor; }
    uint8_t ReadByte() { return FCursor.ReadU8(); }
    uint16_t ReadWord() { return FCursor.ReadU16(); }
    double ReadDouble() { return FCursor.ReadDouble(); }
    void Skip(size_t count) { FCursor.Skip(count); }
    // Three doubles when full, else two and the elevation on top of the stack.
    TFPoint ReadPoint(bool full);
    TFPoint Read3D();
    // A name field of NameSize bytes.
    std::string ReadName() { return ReadChars(NameSize()); }
    // A 16-bit length, then that many characters.
    std::string ReadString();
    // An 8-bit length, then that many characters.
    std::string ReadShortString();
    // A run of count characters: the text up to the first NUL, from the system code page.
    std::string ReadChars(size_t count);
    virtual size_t NameSize() const { return 32; }
    virtual int32_t ReadLTypeIndex() { return ReadByte(); }
    // The line-type index that stands for BYBLOCK.
    virtual int32_t ByBlockLTypeIndex() const { return 0xFF; }

    // ----- the elevation stack: entry 0 is 0.0 and is never popped
    void PushElevation(double value);
    void PopElevation();
    double Elevation() const { return FElevations.back(); }

    // ----- nesting of group records
    void EnterGroup();
    void LeaveGroup() { --FGroupDepth; }

    // ----- tables and blocks by index (null outside)
    TkwDXFEntity* LayerAt(int32_t index) const;
    TkwDXFEntity* LTypeAt(int32_t index) const;
    // The line type of an entity record's index (-1: none given): BYBLOCK by its own index, an
    // entry of the table, else BYLAYER.
    TkwDXFEntity* EntityLType(int32_t index) const;
    TkwDXFEntity* StyleAt(int32_t index) const;
    TkwDXFBlock* BlockAt(int32_t index) const;
    // The index of "STANDARD" among the styles; -1 without one.
    int32_t StandardStyleIndex() const;

    // ----- layouts
    static std::string LayoutBlockName(int32_t index);
    // Makes sure layout blocks exist up to index n, then makes n the current layout.
    void SelectPaperLayout(int32_t n);
    int32_t PaperCount() const { return FPaperCount; }
    int32_t PaperIndex() const { return FPaperIndex; }
    void SetPaperIndex(int32_t index) { FPaperIndex = index; }
    TkwDXFEntity* Owner() const { return FOwner; }
    void SetOwner(TkwDXFEntity* owner) { FOwner = owner; }
    TkwDXFBlock* CurrentBlock() const { return FBlock; }
    TkwDXFBlock* LayoutBlock(int32_t index) const;
    // The index of a block among the layout blocks; -1 when it is none.
    int32_t LayoutIndexOf(const TkwDXFEntity* block) const;
    // Run by every entity record at the end of its common header.
    void ReadModelSpaceOwner();
    void ReadPaperSpaceOwner();

    // ----- progress
    void Advance(size_t length);

protected:
    void ReadHeader12();
    void ReadBlockTable();
    void NameLayoutBlocks();
    void ReadLayers();
    void ReadLTypes();
    void ReadStyles();
    void ReadVPorts();
    void ReadBlockSection();
    void ReadEntities(size_t start, size_t end);
    void FinishLayouts();
    void SetActiveVPort12();
    // The entries' region of a table; false when it holds none.
    bool TableRegion(const Tdwg12TableRecord& table, size_t& start, size_t& end) const;
    // A new block-table entry for a layout block of that name, its block in the blocks section.
    int32_t NewLayoutBlock(const std::string& name);
    // Takes a new object into the reader's store; answers it.
    template <class T>
    T* KeepNew(TkwOwned<T> object) {
        return FStore.Keep(std::move(object));
    }
    // Places the object in owner; an object the owner refuses is dropped. True when placed.
    bool Place(TkwDXFEntity* owner, TkwDXFEntity* object);
    void Report(TProgressStage stage);

    platform::ByteCursor FCursor;
    Tdwg12Header FHeader12;
    Tdwg12TableRecord FVPortTableRecord;
    int64_t FCount = 1;
    int64_t FDone = 0;
    std::vector<Tdwg12BlockEntry> FBlockEntries;
    std::vector<TkwDXFEntity*> FLayers, FLTypes, FStyles, FVPorts;
    TkwDXFEntity* FByBlockLType = nullptr;
    TkwDXFEntity* FByLayerLType = nullptr;
    // The layout blocks: 0 the model space, then the paper spaces.
    std::vector<TkwDXFBlock*> FLayouts;
    int32_t FPaperCount = 1;
    int32_t FPaperIndex = 0;
    TkwDXFEntity* FOwner = nullptr;
    TkwDXFBlock* FBlock = nullptr;
    std::vector<double> FElevations{0.0};
    int32_t FGroupDepth = 0;
    bool FPaperSpaceReadsLayout = false;
    // The blocks are in the drawing's blocks section.
    bool FBlocksPlaced = false;
};

// R11 and R12: wider names and 16-bit line-type indexes.
class Tdwg12Reader : public Tdwg11Reader {
public:
    using Tdwg11Reader::Tdwg11Reader;
    size_t NameSize() const override { return 34; }
    int32_t ReadLTypeIndex() override { return ReadWord(); }
    int32_t ByBlockLTypeIndex() const override { return 0x7FFE; }
};

// The reader for a version before R13 (acR09, acR10, acR12).
std::unique_ptr<Tdwg11Reader> MakeDwg12Reader(TkwDXFConverter* conv, std::span<const uint8_t> file,
                                              TkwDWGVersion version);

}  // namespace ravlin
