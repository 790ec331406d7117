/*
 * Builds a drawing from an old DWG file whose tables and records refer to each other by position.
 * ReadStructure must run first and fills FHeader12 with the places of the tables and sections;
 * BuildDrawing then reads the tables, the block section and the entities into the converter. The
 * index lists keep a null slot for an entry the drawing refused, so that later numbers still match
 * the file. While records are read, FOwner, FBlock and FPaperIndex say where a new entity belongs,
 * and the reading loops set them anew for each record. FCursor is shared by all reads, so the
 * loops seek to a record's start rather than trust where the last one ended.
 */
#include "CAD/dwgdxf/Dwg12Reader.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "CAD/base/Angles.h"
#include "CAD/base/Constants.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/Dwg12Records.h"
#include "CAD/dwgdxf/DwgError.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/LineType.h"
#include "CAD/model/PostReadPasses.h"
#include "CAD/model/Sections.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/VPortRecord.h"
#include "CAD/model/ViewState.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

// A counted run longer than this keeps only its first bytes; the record's length finds the
// next record.
constexpr size_t kDwg12MaxRun = 256;
// The table record of the viewport table lies here from R10 on.
constexpr size_t kDwg12VPortTableAt = 0x500;
// Tables and the block section end this many bytes before their stated end.
constexpr int64_t kDwg12TailSize = 32;
// Entry 0, plus one for each group level and one for the record inside the deepest.
constexpr size_t kDwg12MaxElevations = Tdwg11Reader::kMaxGroupDepth + 2;

// Takes ten bytes and leaves the cursor behind them, so successive calls walk adjacent table
// records.
Tdwg12TableRecord ReadDwg12TableRecord(platform::ByteCursor& c) {
    Tdwg12TableRecord t;
    t.Size = c.ReadU16();
    t.Count = c.ReadI16();
    t.Unused = c.ReadI16();
    t.Start = c.ReadI32();
    return t;
}

TFPoint ReadDwg12Point3(platform::ByteCursor& c) {
    TFPoint p;
    p.X = c.ReadDouble();
    p.Y = c.ReadDouble();
    p.Z = c.ReadDouble();
    return p;
}

}  // namespace

Tdwg11Reader::Tdwg11Reader(TkwDXFConverter* aConv, std::span<const uint8_t> file)
    : TdwgReader(aConv, file), FCursor(file) {}

Tdwg11Reader::~Tdwg11Reader() = default;

// ----- primitive reads

TFPoint Tdwg11Reader::ReadPoint(bool full) {
    // The short form stores no Z and takes the current elevation, so a record must push its
    // elevation before it reads such points.
    TFPoint p;
    p.X = ReadDouble();
    p.Y = ReadDouble();
    p.Z = full ? ReadDouble() : Elevation();
    return p;
}

// Takes Z from the file whatever the current elevation is.
TFPoint Tdwg11Reader::Read3D() {
    return ReadDwg12Point3(FCursor);
}

std::string Tdwg11Reader::ReadString() {
    return ReadChars(ReadWord());
}

// The count is in bytes of the file; the UTF-8 result can be longer.
std::string Tdwg11Reader::ReadChars(size_t count) {
    return platform::AnsiToUtf8(FCursor.ReadFixedString(std::min(count, kDwg12MaxRun)));
}

// ----- elevation and nesting

void Tdwg11Reader::PushElevation(double value) {
    if (FElevations.size() >= kDwg12MaxElevations) throw EdwgError("DWG records nested too deep");
    FElevations.push_back(value);
}

void Tdwg11Reader::PopElevation() {
    // Entry 0 stays even after an unpaired pop, so there is still an elevation to fall back on.
    if (FElevations.size() > 1) FElevations.pop_back();
}

void Tdwg11Reader::EnterGroup() {
    // Tested before the increment, so a refused group leaves the depth unchanged.
    if (FGroupDepth >= kMaxGroupDepth) throw EdwgError("DWG records nested too deep");
    ++FGroupDepth;
}

// ----- tables by index

namespace {

// Gives null for a negative index, one past the end, or a slot whose entry was refused; callers
// need no range check but must test the result.
template <class T>
T* Dwg12ItemAt(const std::vector<T*>& list, int32_t index) {
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : nullptr;
}

}  // namespace

TkwDXFEntity* Tdwg11Reader::LayerAt(int32_t index) const {
    return Dwg12ItemAt(FLayers, index);
}
TkwDXFEntity* Tdwg11Reader::LTypeAt(int32_t index) const {
    return Dwg12ItemAt(FLTypes, index);
}
// The by-block index is tested before the table. An index that leads to no entry, including a null
// slot, falls back to the by-layer line type.
TkwDXFEntity* Tdwg11Reader::EntityLType(int32_t index) const {
    if (index == ByBlockLTypeIndex()) return FByBlockLType;
    if (TkwDXFEntity* entry = LTypeAt(index)) return entry;
    return FByLayerLType;
}
TkwDXFEntity* Tdwg11Reader::StyleAt(int32_t index) const {
    return Dwg12ItemAt(FStyles, index);
}
TkwDXFBlock* Tdwg11Reader::BlockAt(int32_t index) const {
    if (index < 0 || size_t(index) >= FBlockEntries.size()) return nullptr;
    return FBlockEntries[size_t(index)].Block;
}

// Gives the table position of the first style with this name, skipping null slots, or -1 when
// there is none.
int32_t Tdwg11Reader::StandardStyleIndex() const {
    for (size_t i = 0; i < FStyles.size(); ++i)
        if (FStyles[i] && SameTextAscii(FStyles[i]->Name(), "STANDARD")) return int32_t(i);
    return -1;
}

// ----- layouts

std::string Tdwg11Reader::LayoutBlockName(int32_t index) {
    // Index 0 gives *[Model], index 2 gives *[Layout2].
    return index == 0 ? std::string("*[Model]") : "*[Layout" + std::to_string(index) + "]";
}

TkwDXFBlock* Tdwg11Reader::LayoutBlock(int32_t index) const {
    return Dwg12ItemAt(FLayouts, index);
}

// A null block gives -1, so callers may pass the result of a failed lookup.
int32_t Tdwg11Reader::LayoutIndexOf(const TkwDXFEntity* block) const {
    const auto it = std::find(FLayouts.begin(), FLayouts.end(), block);
    return it == FLayouts.end() || !block ? -1 : int32_t(it - FLayouts.begin());
}

// Makes paper layout n current and creates the blocks missing up to it: with FPaperCount at 2 and
// n at 4, layouts 2, 3 and 4 are appended and the count becomes 5. FPaperCount and the length of
// FLayouts must stay equal, since the number in the name is also the index in the list.
void Tdwg11Reader::SelectPaperLayout(int32_t n) {
    // Each layout block becomes a layout: a layout number from a damaged file must not make
    // tens of thousands of them.
    if (n >= kMaxLayouts) throw EdwgError("List index out of bounds (" + std::to_string(n) + ")");
    // New layout blocks go at the end, so the layouts already numbered keep their numbers.
    while (FPaperCount <= n) {
        const int32_t entry = NewLayoutBlock(LayoutBlockName(FPaperCount));
        FLayouts.push_back(FBlockEntries[size_t(entry)].Block);
        ++FPaperCount;
    }
    FPaperIndex = n;
    FOwner = LayoutBlock(n);
}

// Appends the entry behind those of the file, so block numbers stored in records keep their
// meaning. It returns an index because a later append may move the entries in memory.
int32_t Tdwg11Reader::NewLayoutBlock(const std::string& name) {
    Tdwg12BlockEntry entry;
    entry.Block = KeepNew(MakeBlock());
    entry.Name = name;
    entry.Flags = 64;
    entry.Block->SetName(name);
    entry.Block->SetFlags(entry.Flags);
    if (FConverter) {
        FConverter->DoCreate(entry.Block);
        FConverter->DoCreate(entry.Block->BlockRecord());
    }
    FBlockEntries.push_back(entry);
    // Once the blocks are in the drawing, a layout block made later joins them at once.
    if (FBlocksPlaced && !Place(FConverter->GetSection(csBlocks), entry.Block))
        throw EdwgError("DWG layout block refused by the drawing");
    return int32_t(FBlockEntries.size() - 1);
}

void Tdwg11Reader::ReadModelSpaceOwner() {
    FOwner = LayoutBlock(FPaperIndex);
}

void Tdwg11Reader::ReadPaperSpaceOwner() {
    // The word is read even when it is not used, to keep the cursor in step with the record.
    // Inside the block section the owner stays the block being read.
    const uint16_t index = ReadWord();
    if (!FPaperSpaceReadsLayout) return;
    if (index >= FLayouts.size())
        throw EdwgError("List index out of bounds (" + std::to_string(index) + ")");
    FOwner = FLayouts[index];
}

// ----- progress

void Tdwg11Reader::Advance(size_t length) {
    FDone += int64_t(length);
    Report(psRunning);
}

void Tdwg11Reader::Report(TProgressStage stage) {
    if (!OnProgress) return;
    // The sums are 64-bit and come from file values, so they can be negative or too large for the
    // callback: -5 is reported as 0.
    const auto clamp = [](int64_t v) {
        return int32_t(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
    };
    OnProgress(stage, clamp(FDone), clamp(FCount));
}

// On false the object has been dropped from the store, so the caller must forget its pointer; the
// table readers put null in their lists instead. A null owner counts as a refusal.
bool Tdwg11Reader::Place(TkwDXFEntity* owner, TkwDXFEntity* object) {
    if (!object) return false;
    if (owner && owner->AddEntity(object) >= 0) return true;
    FStore.Drop(object);
    return false;
}

// ----- the header step

void Tdwg11Reader::ReadHeader12() {
    platform::ByteCursor c = FCursor.Sub(0, Tdwg12Header::kSize);
    Tdwg12Header& h = FHeader12;
    // From byte 20 the fields lie at 20, 24, 28 and 36, with four bytes skipped at 32 and at 40.
    // The five table records follow at 44, 54, 64, 74 and 84.
    c.Seek(20);
    h.Entities = c.ReadI32();
    h.EntEnd = c.ReadI32();
    h.Blocks = c.ReadI32();
    c.Skip(4);
    h.BlockEnd = c.ReadI32();
    c.Skip(4);
    h.BlockRecords = ReadDwg12TableRecord(c);
    h.Layers = ReadDwg12TableRecord(c);
    h.Styles = ReadDwg12TableRecord(c);
    h.LTypes = ReadDwg12TableRecord(c);
    h.View = ReadDwg12TableRecord(c);
    const size_t vars = Tdwg12Header::kHeadVarsAt;
    // These offsets count from kHeadVarsAt. A point takes 24 bytes, so the three points at 2, 26
    // and 50 adjoin, and the scale and text size follow after a gap at 212.
    c.Seek(vars + 2);
    h.TableHeader.inbase = ReadDwg12Point3(c);
    c.Seek(vars + 26);
    h.TableHeader.extmin = ReadDwg12Point3(c);
    c.Seek(vars + 50);
    h.TableHeader.extmax = ReadDwg12Point3(c);
    c.Seek(vars + 212);
    h.TableHeader.LTScale = c.ReadDouble();
    h.TableHeader.TextSize = c.ReadDouble();
}

void Tdwg11Reader::ReadStructure() {
    ReadHeader12();
    // Older versions have no table record at this place, and reading one would take other data for
    // a viewport table.
    if (Version() >= acR10) {
        FCursor.Seek(kDwg12VPortTableAt);
        FVPortTableRecord = ReadDwg12TableRecord(FCursor);
    }
    // A block end of zero is taken as the end of the file. It must be settled here, because both
    // the progress total and the block section use it.
    if (FHeader12.BlockEnd == 0)
        FHeader12.BlockEnd = int32_t(std::min<size_t>(FCursor.Size(), INT32_MAX));
}

// ----- the drawing step

void Tdwg11Reader::BuildDrawing() {
    if (!FConverter) return;
    const Tdwg12Header& h = FHeader12;
    FConverter->Clear();
    FConverter->FillMainSection();
    TkwHeadVarStruct& v = *FConverter->HeadVarStructPtr();
    v.Version = static_cast<uint8_t>(Version());
    v.LTScale = h.TableHeader.LTScale;
    v.TextSize = h.TableHeader.TextSize;
    v.ExtMim = h.TableHeader.extmin;
    v.ExtMax = h.TableHeader.extmax;
    v.InsBase = h.TableHeader.inbase;

    // Widened before multiplying, so that a large size times a large count cannot overflow 32
    // bits.
    const auto area = [](const Tdwg12TableRecord& t) { return int64_t(t.Size) * t.Count; };
    FDone = 0;
    // The total is the byte size of three tables plus the lengths of the entity and block
    // sections, each as end minus start. Damaged offsets can make it negative, which Report
    // clamps.
    FCount = area(h.Layers) + area(h.LTypes) + int64_t(h.EntEnd) + h.BlockEnd +
             area(FVPortTableRecord) - h.Entities - h.Blocks;
    Report(psStarting);

    // The order of these steps carries meaning: blocks come first because layouts are made from
    // them, and line types come before layers because a layer looks up its line type by index.
    ReadBlockTable();
    NameLayoutBlocks();
    ReadStyles();
    ReadLTypes();
    // Looked up after the file's table is read, so an entry the file already has is found instead
    // of added. They stay out of FLTypes, whose positions must match the file.
    FByBlockLType = FConverter->FindOrAddTableEntry("BYBLOCK", csLTypes, true);
    FByLayerLType = FConverter->FindOrAddTableEntry("BYLAYER", csLTypes, true);
    ReadLayers();
    ReadVPorts();
    ReadBlockSection();
    if (h.Entities >= 0 && h.EntEnd > h.Entities)
        ReadEntities(size_t(h.Entities), size_t(h.EntEnd));
    FinishLayouts();
    SetActiveVPort12();
    LoadReadDrawing(FConverter);
    Report(psEnding);
}

bool Tdwg11Reader::TableRegion(const Tdwg12TableRecord& t, size_t& start, size_t& end) const {
    // Entries shorter than their flag byte and name would overlap: a damaged table holds none
    // (thousands of styles read from a few kilobytes over and over otherwise).
    if (t.Size < 1 + NameSize()) return false;
    // With start 1000, size 40 and count 3 the region ends at 1000 + 120 - 32 = 1088, and entries
    // at 1000, 1040 and 1080 are still visited. A zero or negative count leaves no region.
    const int64_t last = int64_t(t.Start) + int64_t(t.Count) * t.Size - kDwg12TailSize;
    if (t.Start < 0 || last <= t.Start) return false;
    start = size_t(t.Start);
    end = size_t(last);
    return true;
}

namespace {

// Walks the entries of a table: each read from its flag byte and name, the position always
// moving by one entry.
template <class ReadEntry>
void ReadDwg12Entries(Tdwg11Reader& r, const Tdwg12TableRecord& t, size_t start, size_t end,
                      ReadEntry readEntry) {
    // Seeking to each entry's start lets the callback read as little or as much of the entry as it
    // likes. TableRegion has ensured a size above zero, without which the loop would not end.
    for (size_t pos = start, index = 0; pos < end && !r.IsStopped(); pos += t.Size, ++index) {
        r.Cursor().Seek(pos);
        const uint8_t flags = r.ReadByte();
        std::string name = r.ReadName();
        readEntry(flags, std::move(name), index);
    }
}

}  // namespace

void Tdwg11Reader::ReadBlockTable() {
    size_t start = 0, end = 0;
    const Tdwg12TableRecord& t = FHeader12.BlockRecords;
    if (!TableRegion(t, start, end)) return;
    ReadDwg12Entries(*this, t, start, end, [&](uint8_t flags, std::string name, size_t index) {
        Tdwg12BlockEntry entry;
        // Clearing the top two bits also keeps the offset non-negative, which ReadBlockSection
        // requires of an entry that claims a record.
        entry.Offset = FCursor.ReadU32() & 0x3FFFFFFF;
        // The dollar spellings become *MODEL_SPACE and *PAPER_SPACE, the starred form
        // NameLayoutBlocks searches for.
        if (SameTextAscii(name, "$MODEL_SPACE") || SameTextAscii(name, "$PAPER_SPACE"))
            name[0] = '*';
        // The table position makes unnamed blocks distinct: with flag 0x01, *D at index 7 becomes
        // *D7. Flag 0x80 replaces the whole name, giving *U7, and wins when both are set.
        if (flags & 0x01) name += std::to_string(index);
        if (flags & 0x80) name = "*U" + std::to_string(index);
        entry.Name = name;
        entry.Flags = flags & 0x7F;
        entry.Block = KeepNew(MakeBlock());
        entry.Block->SetName(name);
        entry.Block->SetFlags(entry.Flags);
        FConverter->DoCreate(entry.Block);
        // Not yet in the drawing: NameLayoutBlocks first has to know which entries are layouts.
        // One entry is added per table row, so the list position is the file's block number.
        FBlockEntries.push_back(std::move(entry));
    });
}

// Sorts the entries into layouts and ordinary blocks, renames the layouts and places everything in
// the drawing. The first model space entry wins, and one is created when the file has none.
void Tdwg11Reader::NameLayoutBlocks() {
    size_t model = FBlockEntries.size();
    for (size_t i = 0; i < FBlockEntries.size() && model == FBlockEntries.size(); ++i)
        if (SameTextAscii(FBlockEntries[i].Name, "*MODEL_SPACE")) model = i;
    if (model == FBlockEntries.size()) model = size_t(NewLayoutBlock("*MODEL_SPACE"));
    FLayouts.clear();
    FPaperCount = 1;
    for (size_t i = 0; i < FBlockEntries.size(); ++i) {
        Tdwg12BlockEntry& entry = FBlockEntries[i];
        if (i == model) {
            entry.Name = LayoutBlockName(0);
            // Inserted at the front so that the model is index 0 wherever it stands in the file. A
            // paper block met earlier was named layout 1 while at index 0, and this insertion
            // moves it to index 1.
            FLayouts.insert(FLayouts.begin(), entry.Block);
        } else if (LayoutIndexOfBlockName(entry.Name) > 0) {
            entry.Name = LayoutBlockName(FPaperCount++);
            FLayouts.push_back(entry.Block);
        } else {
            continue;
        }
        entry.Block->SetName(entry.Name);
    }
    // The layout blocks first, so that no block of the file can take one of their names.
    TkwDXFEntity* blocks = FConverter->FindOrAddSection(csBlocks);
    for (TkwDXFBlock* block : FLayouts)
        if (!Place(blocks, block)) throw EdwgError("DWG layout block refused by the drawing");
    // A refused block loses its pointer but keeps its entry, so the numbers of the blocks after it
    // do not shift.
    for (Tdwg12BlockEntry& entry : FBlockEntries)
        if (LayoutIndexOf(entry.Block) < 0 && !Place(blocks, entry.Block)) entry.Block = nullptr;
    // Set before the next line, so that a paper layout created there enters the drawing at once.
    FBlocksPlaced = true;
    // Ensures at least one paper layout. Since SelectPaperLayout also makes it current, the index
    // and owner are set back to the model afterwards.
    if (FPaperCount == 1) SelectPaperLayout(1);
    FPaperIndex = 0;
    FOwner = LayoutBlock(0);
}

void Tdwg11Reader::ReadStyles() {
    size_t start = 0, end = 0;
    const Tdwg12TableRecord& t = FHeader12.Styles;
    if (!TableRegion(t, start, end)) return;
    TkwDXFEntity* table = FConverter->FindOrAddSection(csStyles);
    ReadDwg12Entries(*this, t, start, end, [&](uint8_t flags, std::string name, size_t) {
        auto* style = KeepNew(MakeEntity<TkwDXFStyle>());
        FConverter->DoCreate(style);
        style->SetFixedHeight(float(ReadDouble()));
        style->SetWidthFactor(float(ReadDouble()));
        // The file holds radians, while the style takes degrees.
        style->SetObliqueAngle(float(RadiansToDegrees(ReadDouble())));
        style->SetTextGenFlags(ReadByte());
        style->SetLastHeightUsed(float(ReadDouble()));
        style->SetPrimaryFont(ReadChars(128));
        style->SetFlags(flags);
        style->SetName(name);
        // The null keeps the following styles at their file positions.
        FStyles.push_back(Place(table, style) ? style : nullptr);
    });
}

void Tdwg11Reader::ReadLTypes() {
    size_t start = 0, end = 0;
    const Tdwg12TableRecord& t = FHeader12.LTypes;
    if (!TableRegion(t, start, end)) return;
    TkwDXFEntity* table = FConverter->FindOrAddSection(csLTypes);
    ReadDwg12Entries(*this, t, start, end, [&](uint8_t flags, std::string name, size_t) {
        auto* lineType = KeepNew(MakeEntity<TkwDXFLineType>());
        FConverter->DoCreate(lineType);
        Skip(49);
        // Caps a damaged count byte: 200 reads 12 dashes, not values beyond the pattern.
        const int32_t count = std::min<int32_t>(ReadByte(), 12);
        if (count != 0) {
            // Read only to step over it; the dashes follow.
            ReadDouble();  // pattern length
            for (int32_t i = 0; i < count; ++i) {
                const double dash = ReadDouble();
                if (TkwLines* lines = lineType->Lines()) lines->AddTick(dash);
            }
        }
        lineType->SetFlags(flags);
        lineType->SetName(name);
        FLTypes.push_back(Place(table, lineType) ? lineType : nullptr);
    });
}

void Tdwg11Reader::ReadLayers() {
    size_t start = 0, end = 0;
    const Tdwg12TableRecord& t = FHeader12.Layers;
    if (!TableRegion(t, start, end)) return;
    TkwDXFEntity* table = FConverter->FindOrAddSection(csLayers);
    ReadDwg12Entries(*this, t, start, end, [&](uint8_t flags, std::string name, size_t) {
        auto* layer = KeepNew(MakeEntity<TkwDXFLayer>());
        FConverter->DoCreate(layer);
        // The sign carries the visibility: -7 gives a hidden layer with colour 7. Hence the word
        // is read as signed and the sign removed before the colour is stored.
        int32_t color = static_cast<int16_t>(ReadWord());
        if (color < 0) {
            layer->SetVisible(false);
            color = -color;
        }
        layer->SetColorCAD(TkwColorCAD{acIndexColor, uint32_t(color), {}});
        // Works because ReadLTypes has already run. An unknown index leaves the layer with the
        // line type it was created with.
        if (TkwDXFEntity* lineType = LTypeAt(ReadWord())) layer->SetLineType(lineType);
        layer->SetFlags(flags);
        layer->SetIsCheckName(false);
        layer->SetName(name);
        FLayers.push_back(Place(table, layer) ? layer : nullptr);
    });
}

void Tdwg11Reader::ReadVPorts() {
    size_t start = 0, end = 0;
    const Tdwg12TableRecord& t = FVPortTableRecord;
    if (!TableRegion(t, start, end)) return;
    TkwDXFEntity* table = FConverter->FindOrAddSection(csVPorts);
    ReadDwg12Entries(*this, t, start, end, [&](uint8_t flags, std::string name, size_t) {
        auto* vp = KeepNew(MakeEntity<TkwDXFVport>());
        FConverter->DoCreate(vp);
        const size_t base = FCursor.Position();
        // Checks the whole stretch before the jumps below. The fields read in sequence cover bytes
        // 32 to 119 from base, and the single byte at 146 is reached by its own seek.
        FCursor.Require(216);
        FCursor.Seek(base + 32);
        vp->SetViewTarget(Read3D());
        vp->SetViewDirection(Read3D());
        vp->SetViewTwistAngle(RadiansToDegrees(ReadDouble()));
        vp->SetViewHeight(ReadDouble());
        const double x = ReadDouble();
        const double y = ReadDouble();
        vp->SetViewCenterPoint({x, y, 0});
        vp->SetViewAspectRatio(ReadDouble());
        FCursor.Seek(base + 146);
        vp->SetCircleZoomPercent(ReadByte());
        vp->SetFlags(flags);
        vp->SetName(name);
        FVPorts.push_back(Place(table, vp) ? vp : nullptr);
    });
}

void Tdwg11Reader::ReadBlockSection() {
    // Makes ReadPaperSpaceOwner skip its layout number, so the contents of a block stay in that
    // block.
    FPaperSpaceReadsLayout = false;
    const int64_t sectionStart = FHeader12.Blocks;
    const int64_t sectionEnd = int64_t(FHeader12.BlockEnd) - kDwg12TailSize;
    if (sectionStart < 0 || sectionEnd <= sectionStart) return;
    // The first entry of each offset claims the BLOCK record there.
    std::unordered_map<int64_t, TkwDXFBlock*> byOffset;
    for (const Tdwg12BlockEntry& entry : FBlockEntries)
        if (entry.Offset >= 0) byOffset.emplace(entry.Offset, entry.Block);
    size_t pos = size_t(sectionStart);
    const size_t end = size_t(sectionEnd);
    while (!IsStopped() && pos < end) {
        FCursor.Seek(pos);
        ReadByte();  // the record type: the offset alone decides
        // Table offsets count from the section start: with the section at 4000, the record at 5000
        // is looked up as 1000. A claimed offset whose block was refused is still found, with a
        // null block, and is read as a block record all the same.
        const auto found = byOffset.find(int64_t(pos) - sectionStart);
        TkwDXFBlock* block = found == byOffset.end() ? nullptr : found->second;
        FBlock = block;
        // An ordinary block gives -1, which becomes 0, the model.
        FPaperIndex = std::max(0, LayoutIndexOf(block));
        FOwner = block;
        std::unique_ptr<Tdwg12Object> record =
            found == byOffset.end() ? MakeDwg12Record(-1) : MakeDwg12BlockRecord(block);
        // Nothing else in the loop moves pos, so it relies on Read to carry it to the next record.
        record->Read(*this, pos, end);
    }
}

void Tdwg11Reader::ReadEntities(size_t start, size_t end) {
    FPaperSpaceReadsLayout = true;
    size_t pos = start;
    while (!IsStopped() && pos < end) {
        FCursor.Seek(pos);
        std::unique_ptr<Tdwg12Object> record = MakeDwg12Record(ReadByte());
        // Reset for each record, because the one before may have switched to a paper layout and
        // this entity would otherwise land there too.
        FPaperIndex = 0;
        FOwner = LayoutBlock(0);
        FBlock = LayoutBlock(0);
        record->Read(*this, pos, end);
        // FOwner is used only after Read, which may have pointed it at another layout.
        if (record->Entity()) Place(FOwner, record->Entity());
    }
}

void Tdwg11Reader::FinishLayouts() {
    TkwDXFEntity* layouts = FConverter->FindOrAddSection(csLayouts);
    if (!layouts) return;
    // Adds the layouts still missing: with one present and FPaperCount at 3, Layout1 and Layout2
    // are created.
    for (int32_t count = FConverter->LayoutsCount(); count < FPaperCount; ++count) {
        FConverter->NewNamedEntity(layouts, "TkwDXFLayout", "Layout" + std::to_string(count));
        // A name taken already, or a layout refused, adds none: stop rather than loop.
        if (FConverter->LayoutsCount() != count + 1) break;
    }
    // Layout i gets block i, so both lists must have the model first and the paper layouts in the
    // same order. Where their lengths differ, the surplus is left alone.
    for (int32_t i = 0; i < FPaperCount && i < FConverter->LayoutsCount(); ++i)
        if (auto* layout = dynamic_cast<IkwLayoutLink*>(FConverter->GetLayout(i)))
            layout->SetPaperSpaceBlock(LayoutBlock(i));
}

// Several entries may bear this name; the first one in table order is taken, and without one the
// drawing's active viewport is not touched.
void Tdwg11Reader::SetActiveVPort12() {
    for (TkwDXFEntity* vp : FVPorts)
        if (vp && SameTextAscii(vp->Name(), "*ACTIVE")) {
            ravlin::SetActiveVPort(*FConverter, vp);
            return;
        }
}

std::unique_ptr<Tdwg11Reader> MakeDwg12Reader(TkwDXFConverter* conv, std::span<const uint8_t> file,
                                              TkwDWGVersion version) {
    std::unique_ptr<Tdwg11Reader> reader = version == acR12
                                               ? std::make_unique<Tdwg12Reader>(conv, file)
                                               : std::make_unique<Tdwg11Reader>(conv, file);
    // The version must be set before ReadStructure, which uses it to decide whether to read a
    // viewport table.
    reader->SetVersion(version);
    return reader;
}

}  // namespace ravlin
