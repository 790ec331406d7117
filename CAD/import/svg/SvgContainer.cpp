/*
 * Gives an SVG element the form of a drawing insert that owns an anonymous block and fills it with
 * the entities the element draws. On load the block gets a name, the element's entities are built,
 * and each outline takes its pen from the style, yields a fill and goes into the block. A style
 * value is read from the nearest element up the container chain that has set it, so AddEntity and
 * the copying code must keep that parent link right. Copies get their own block with copied
 * contents instead of sharing the source's. Saved elements are restored from coded record items,
 * which are turned into calls of the same style setters.
 */
#include "CAD/import/svg/SvgContainer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CAD/base/Colors.h"
#include "CAD/base/TextUtils.h"
#include "CAD/base/Tolerance.h"
#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgGroups.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/BoundaryCurves.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Fills.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Splines.h"
#include "CAD/model/Text.h"
#include "CAD/model/Vertices.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwSVGContainer, TkwDXFInsert, {})

namespace {

// Style parents are set by the model; a chain this long is a loop.
constexpr int kMaxStyleDepth = 4096;

// Per thread, so switching it off during one thread's copying does not change copies made on
// another.
thread_local bool gCopyContents = true;
// The first is the pass now running, 0 when none is; the second only counts up, so a pass number
// is not given twice on a thread.
thread_local uint64_t gLoadPass = 0, gLoadPasses = 0;
// Depth of AfterLoad calls within each other on this thread; only the outermost one opens and
// closes a pass.
thread_local int gLoadNesting = 0;

}  // namespace

// Items that hold no number, such as strings and points, give 0. An Int64 beyond 2^53 may be
// rounded here, so whole values are read through SvgItemInt.
double SvgItemNumber(const TkwExtData& item) {
    switch (item.EType) {
        case edtByte:
            return item.Byte;
        case edtInt16:
            return item.Int16;
        case edtInt:
            return item.Int;
        case edtInt64:
            return double(item.Int64);
        case edtSingle:
            return item.Single;
        case edtDouble:
            return item.Double;
        default:
            return 0;
    }
}

// Integer types are returned without a detour through double, which keeps all 64 bits. Other types
// go through SvgItemNumber and are cut toward zero, so 2.9 gives 2 and a string gives 0.
int64_t SvgItemInt(const TkwExtData& item) {
    switch (item.EType) {
        case edtByte:
            return item.Byte;
        case edtInt16:
            return item.Int16;
        case edtInt:
            return item.Int;
        case edtInt64:
            return item.Int64;
        default: {
            const double v = SvgItemNumber(item);
            // Only NaN differs from itself; it has no integer value, and the clamp below would let
            // it through.
            if (!(v == v)) return 0;
            // The bounds lie just inside the int64 range of about 9.22e18, because converting a
            // double outside that range is undefined.
            return int64_t(std::clamp(v, -9.0e18, 9.0e18));
        }
    }
}

namespace {}  // namespace

// A 2D point gets Z = 0, and an item that is no point gives the origin.
TFPoint SvgItemPoint(const TkwExtData& item) {
    if (item.EType == edtF3DPoint) return item.Point;
    if (item.EType == edtF2DPoint) return {item.Point2D.X, item.Point2D.Y, 0};
    return {0, 0, 0};
}

namespace {

bool IsBraceItem(const TkwExtData& item, const char* brace) {
    return item.ECode == 1002 && item.EType == edtString && item.Bytes == brace;
}

}  // namespace

// Accepts two layouts and returns one: items whose ECode is the record code itself. Without an
// opening brace, the items with codes below 1000 are taken as they are. With one, pairs are
// decoded: "{", 1070 holding 60, 1070 holding 1, "}" gives a single item of code 60 with the value
// 1.
std::vector<TkwExtData> SvgRecordItems(const TkwCADExtendedData& data) {
    std::vector<TkwExtData> items;
    bool framed = false;
    for (int32_t i = 0; i < data.DataCount() && !framed; ++i)
        framed = IsBraceItem(data.Item(i), "{");
    if (!framed) {
        for (int32_t i = 0; i < data.DataCount(); ++i)
            if (data.Item(i).ECode < 1000) items.push_back(data.Item(i));
        return items;
    }
    // As the drawing files keep it: inside the braces, each value follows a 1070 item that
    // holds its record code.
    bool inside = false;
    // A negative code means that the next item inside the braces is expected to be a code, not a
    // value.
    int32_t code = -1;
    for (int32_t i = 0; i < data.DataCount(); ++i) {
        const TkwExtData& item = data.Item(i);
        if (IsBraceItem(item, "{") || IsBraceItem(item, "}")) {
            inside = item.Bytes == "{";
            // A brace also drops a code still waiting for its value, so a pair cannot reach across
            // two brace groups.
            code = -1;
        } else if (!inside) {
            continue;
        } else if (code < 0) {
            // Anything else in the place of a code is skipped and the search for a code goes on,
            // so a stray item does not become a value.
            if (item.ECode == 1070 && item.EType == edtInt16) code = item.Int16;
        } else {
            items.push_back(item);
            // Only the code is replaced; the item keeps its type and value, which the SvgItem
            // functions need to read it.
            items.back().ECode = int16_t(code);
            code = -1;
        }
    }
    return items;
}

TkwSVGContainer::TkwSVGContainer(int32_t propertiesKind)
    : FProperties(CreateSvgProperties(propertiesKind)) {
    // The pen starts as "by block", so an element without a style of its own leaves colour and
    // weight to what is above it.
    SetLineWeight(fLineWeightByBlock);
    SetColor(clSvgByBlock);
    TkwOwned<TkwDXFBlock> block = MakeBlock();
    block->SetFlags(TkwDXFBlock::FlagAnonymous);
    // The block is linked before the next line moves its ownership away and leaves the local
    // pointer empty. There is no converter yet, so the loose objects hold the block until
    // AttachConverter hands them over.
    SetBlock(block.get());
    LooseObjects(true)->Take(std::move(block));
    // The root's own defaults: what an element draws with when nothing above it says more.
    FProperties->SetStrokeColor(clSvgByBlock);
    // These defaults bypass WriteStyle and its mask bit. A marked property would end the search in
    // ReadStyle at this element and hide the parent's value.
    FProperties->SetStrokeWidth(fLineWeightByBlock);
    FProperties->SetFillColor(MakeFillColor(clSvgByBlock));
}

bool TkwSVGContainer::CopyContents() {
    return gCopyContents;
}

// Stays in force on this thread until it is set again, so a caller that switches it off for some
// copies has to restore it.
void TkwSVGContainer::SetCopyContents(bool value) {
    gCopyContents = value;
}

// Elements loaded inside one outermost AfterLoad all see the same number; outside any load it is
// 0.
uint64_t TkwSVGContainer::LoadPass() {
    return gLoadPass;
}

TkwColorCAD TkwSVGContainer::svgConvertARGBToColorCAD(uint32_t color) {
    return ColorToColorCAD(color);
}

// An element without a converter of its own answers with its block's, so the result can change
// when the block link is cut.
TkwDXFConverter* TkwSVGContainer::Converter() const {
    if (TkwDXFConverter* own = TkwDXFInsert::Converter()) return own;
    const TkwDXFBlock* block = Block();
    return block ? block->Converter() : nullptr;
}

void TkwSVGContainer::AttachConverter(TkwDXFConverter* converter) {
    TkwDXFInsert::AttachConverter(converter);
    // With a null converter only the base is told: the loose objects stay where they are and the
    // block keeps its converter.
    if (!converter) return;
    if (TkwLooseObjects* loose = LooseObjects(false)) loose->MoveTo(*converter);
    if (TkwDXFBlock* block = Block()) block->AttachConverter(converter);
}

void TkwSVGContainer::BeforeFree() {
    // Both are fetched before the block link is cleared, because Converter may find its answer
    // only through the block.
    TkwDXFConverter* conv = Converter();
    TkwDXFBlock* block = Block();
    SetBlockRecord(nullptr);
    if (block && conv && conv->Status() != stClearing && conv->Status() != stDestroying) {
        // The block leaves the converter's lists first; the object itself is dropped only when
        // nothing refers to it and this converter is its store owner.
        conv->DeleteBlock(block, false);
        // Another element may still show it (a copy shares nothing, but a reader's insert may).
        if (!block->HasReferences() && block->StoreOwner() == conv) conv->DropObject(block);
    }
    TkwDXFInsert::BeforeFree();
    FContainer = nullptr;
}

void TkwSVGContainer::ReleaseItems() {
    TkwDXFInsert::ReleaseItems();
    FTMatrix.reset();
}

std::string TkwSVGContainer::BlockName() const {
    return Name();
}

// No stored matrix stands for the identity, so elements without a transform carry only a null
// pointer.
TFMatrix TkwSVGContainer::TransformMatrix() const {
    return FTMatrix ? *FTMatrix : IdentityMatrix();
}

void TkwSVGContainer::SetTransformMatrix(const TFMatrix& value) {
    const TFMatrix identity = IdentityMatrix();
    // The comparison is byte by byte, with no tolerance: a matrix off by 1e-12, or one with -0.0
    // in place of 0, counts as a transform and is stored.
    if (std::memcmp(&value, &identity, sizeof(TFMatrix)) == 0) {
        FTMatrix.reset();
        return;
    }
    if (!FTMatrix) FTMatrix = std::make_unique<TFMatrix>();
    *FTMatrix = value;
}

void TkwSVGContainer::ResetMatrix() {
    FMatrix = GetSVGMatrix();
}

// Building needs a block to fill and a converter to own the entities, and must not start while
// that converter is being cleared.
bool TkwSVGContainer::CanBuild() const {
    const TkwDXFConverter* conv = Converter();
    return Block() && conv && conv->Status() != stClearing;
}

void TkwSVGContainer::AfterLoad(TkwDXFConverter* converter) {
    struct Pass {
        Pass() {
            // For example, if an outer load opens pass 5, every element loaded within it also sees
            // 5, and the next outermost load gets 6.
            if (gLoadNesting++ == 0) gLoadPass = ++gLoadPasses;
        }
        ~Pass() {
            // Runs on every way out of AfterLoad, after the base class's part too, so that part
            // still belongs to the pass.
            if (--gLoadNesting == 0) gLoadPass = 0;
        }
    } pass;
    // Must come first: CanBuild, the layer lookup and the block naming below all ask for the
    // converter.
    AttachConverter(converter);
    // The SVG matrix alone places the block.
    SetPoint({0, 0, 0});
    SetScale({1, 1, 1});
    SetAngle(0);
    FMatrix = IdentityMatrix();
    // An element that keeps its build skips the whole step, and its block stays as it was before
    // the load.
    if (CanBuild() && !KeepsBuild()) {
        TkwDXFConverter* conv = Converter();
        // The entities built take the element's layer: it needs one first.
        if (!Layer()) SetLayer(conv->LayerByName("0"));
        // The block is named and put into the blocks section before it is filled, so building
        // works on a block the converter can find by name.
        EnsureBlockName();
        ClearGeneratedEntities();
        BuildEntities();
        TkwDXFBlock* block = Block();
        // Building changes the contents, so the loaded mark is taken back before the block is
        // loaded with them.
        block->SetIsLoaded(false);
        conv->Loads(block);
    }
    TkwDXFInsert::AfterLoad(converter);
}

void TkwSVGContainer::EnsureBlockName() {
    TkwDXFBlock* block = Block();
    TkwDXFConverter* conv = Converter();
    // A block that has a name keeps it, so repeated loads of an element do not rename its block or
    // add it to the section again.
    if (!block || !conv || !block->Name().empty()) return;
    // Counted from the database's number of blocks, so a drawing names its blocks the same on
    // every run, and never below a number given before: uses drop the blocks of the copies they
    // make again while later names stay, and each new name would try them all in turn.
    TkwDXFGroup* blocks = conv->GetSection(csBlocks);
    auto* svg = dynamic_cast<TkwSVGConverter*>(conv);
    // With 12 blocks and a next number of 20, the count starts at 20. If "*IB-20" is taken,
    // "*IB-21" is used and 22 is remembered. Converters that are not TkwSVGConverter start from
    // the number of blocks alone and step past names in use.
    uint64_t n = std::max<uint64_t>(uint64_t(conv->GetCount(csBlocks)) + 1,
                                    svg ? svg->NextBlockNumber() : 0);
    std::string name;
    do {
        name = "*IB-" + std::to_string(n++);
    } while (conv->BlockByName(name));
    if (svg) svg->SetNextBlockNumber(n);
    block->SetName(name);
    block->SetFlags(TkwDXFBlock::FlagAnonymous);
    conv->Loads(block);
    if (blocks) blocks->AddEntity(block);
    // The block has only been registered so far; its entities come later, so it must not pass for
    // loaded.
    block->SetIsLoaded(false);
}

int32_t TkwSVGContainer::AddEntity(TkwDXFEntity* entity) {
    auto* element = dynamic_cast<TkwSVGContainer*>(entity);
    TkwDXFBlock* block = Block();
    // Takes only SVG elements that are inserts, and refuses the element itself, which would make
    // its block contain itself. Every refusal returns -1.
    if (!element || entity->EntType() != ceInsert || !block || element == this) return -1;
    block->SetIsLoaded(false);
    const int32_t index = block->AddEntity(entity);
    // The link is set only after the block has accepted the element, since ReadStyle follows it to
    // inherit styles.
    if (index >= 0) element->FContainer = this;
    return index;
}

// ---------------------------------------------------------------------------------------------
// Style

template <class T>
T TkwSVGContainer::ReadStyle(TkwPropertiesMask mask, T (TsvgPropertiesBase::*get)() const) const {
    // Climbs until an element has the property in its mask or has no container. The topmost
    // element therefore answers with its stored value even when unmarked, which is where the
    // constructor's defaults take effect. A path without a stroke colour inside a group that sets
    // red reads red.
    const TkwSVGContainer* e = this;
    for (int depth = 0; e->FContainer && !e->FProperties->Mask().Contains(mask); ++depth) {
        // At the limit the value of the element reached so far is returned, so a loop of parents
        // ends in some value instead of a hang.
        if (depth == kMaxStyleDepth) break;
        e = e->FContainer;
    }
    return (e->FProperties.get()->*get)();
}

// Marks the property as the element's own and then stores it; from then on the parent's value no
// longer shows through, even if both are equal. The value has its own type parameter because a
// setter may take another type than the caller has, such as a reference or a string view.
template <class T, class V>
void TkwSVGContainer::WriteStyle(TkwPropertiesMask mask, void (TsvgPropertiesBase::*set)(T),
                                 V value) {
    FProperties->SetMask(FProperties->Mask() + TkwPropertiesMasks{mask});
    (FProperties.get()->*set)(value);
}

uint8_t TkwSVGContainer::Display() const {
    return ReadStyle(pmDisplay, &TsvgPropertiesBase::Display);
}
void TkwSVGContainer::SetDisplay(uint8_t value) {
    WriteStyle(pmDisplay, &TsvgPropertiesBase::SetDisplay, value);
}
uint8_t TkwSVGContainer::EntVis() const {
    return ReadStyle(pmVisibility, &TsvgPropertiesBase::Visibility);
}
void TkwSVGContainer::SetEntVis(uint8_t value) {
    WriteStyle(pmVisibility, &TsvgPropertiesBase::SetVisibility, value);
}
// Holds either a plain colour or, when IsStyle is set, a fill style; the fill methods below branch
// on that flag.
TkwFillColor TkwSVGContainer::FillColor() const {
    return ReadStyle(pmFillColor, &TsvgPropertiesBase::FillColor);
}
void TkwSVGContainer::SetFillColor(const TkwFillColor& value) {
    WriteStyle(pmFillColor, &TsvgPropertiesBase::SetFillColor, value);
}
float TkwSVGContainer::FillOpacity() const {
    return ReadStyle(pmFillOpacity, &TsvgPropertiesBase::FillOpacity);
}
void TkwSVGContainer::SetFillOpacity(float value) {
    WriteStyle(pmFillOpacity, &TsvgPropertiesBase::SetFillOpacity, value);
}
uint8_t TkwSVGContainer::FillRule() const {
    return ReadStyle(pmFillRule, &TsvgPropertiesBase::FillRule);
}
void TkwSVGContainer::SetFillRule(uint8_t value) {
    WriteStyle(pmFillRule, &TsvgPropertiesBase::SetFillRule, value);
}
std::string TkwSVGContainer::FontName() const {
    return ReadStyle(pmFontFamily, &TsvgPropertiesBase::FontFamily);
}
// Blanks around the name are cut off before it is stored, so names differing only in them read
// back the same.
void TkwSVGContainer::SetFontName(std::string_view value) {
    WriteStyle(pmFontFamily, &TsvgPropertiesBase::SetFontFamily, TrimSpaces(value));
}
float TkwSVGContainer::FontSize() const {
    return ReadStyle(pmFontSize, &TsvgPropertiesBase::FontSize);
}
void TkwSVGContainer::SetFontSize(float value) {
    WriteStyle(pmFontSize, &TsvgPropertiesBase::SetFontSize, value);
}
uint8_t TkwSVGContainer::FontStretch() const {
    return ReadStyle(pmFontStretch, &TsvgPropertiesBase::FontStretch);
}
void TkwSVGContainer::SetFontStretch(uint8_t value) {
    WriteStyle(pmFontStretch, &TsvgPropertiesBase::SetFontStretch, value);
}
TmvFontStyles TkwSVGContainer::FontStyles() const {
    return ReadStyle(pmFontStyles, &TsvgPropertiesBase::FontStyles);
}
void TkwSVGContainer::SetFontStyles(TmvFontStyles value) {
    WriteStyle(pmFontStyles, &TsvgPropertiesBase::SetFontStyles, value);
}
uint8_t TkwSVGContainer::FontVariant() const {
    return ReadStyle(pmFontVariant, &TsvgPropertiesBase::FontVariant);
}
void TkwSVGContainer::SetFontVariant(uint8_t value) {
    WriteStyle(pmFontVariant, &TsvgPropertiesBase::SetFontVariant, value);
}
float TkwSVGContainer::FontWeight() const {
    return ReadStyle(pmFontWeight, &TsvgPropertiesBase::FontWeight);
}
void TkwSVGContainer::SetFontWeight(float value) {
    WriteStyle(pmFontWeight, &TsvgPropertiesBase::SetFontWeight, value);
}
float TkwSVGContainer::Opacity() const {
    return ReadStyle(pmOpacity, &TsvgPropertiesBase::Opacity);
}
void TkwSVGContainer::SetOpacity(float value) {
    WriteStyle(pmOpacity, &TsvgPropertiesBase::SetOpacity, value);
}
uint32_t TkwSVGContainer::StrokeColor() const {
    return ReadStyle(pmStrokeColor, &TsvgPropertiesBase::StrokeColor);
}
void TkwSVGContainer::SetStrokeColor(uint32_t value) {
    WriteStyle(pmStrokeColor, &TsvgPropertiesBase::SetStrokeColor, value);
}
// The pattern is an entity of the drawing, which ApplyPen passes on as the line type; the element
// only refers to it.
TkwDXFEntity* TkwSVGContainer::StrokeDashArray() const {
    return ReadStyle(pmStrokeDashArray, &TsvgPropertiesBase::StrokeDashArray);
}
void TkwSVGContainer::SetStrokeDashArray(TkwDXFEntity* value) {
    WriteStyle(pmStrokeDashArray, &TsvgPropertiesBase::SetStrokeDashArray, value);
}
float TkwSVGContainer::StrokeDashOffset() const {
    return ReadStyle(pmStrokeDashOffset, &TsvgPropertiesBase::StrokeDashOffset);
}
void TkwSVGContainer::SetStrokeDashOffset(float value) {
    WriteStyle(pmStrokeDashOffset, &TsvgPropertiesBase::SetStrokeDashOffset, value);
}
uint8_t TkwSVGContainer::StrokeLineCap() const {
    return ReadStyle(pmStrokeLineCap, &TsvgPropertiesBase::StrokeLineCap);
}
void TkwSVGContainer::SetStrokeLineCap(uint8_t value) {
    WriteStyle(pmStrokeLineCap, &TsvgPropertiesBase::SetStrokeLineCap, value);
}
uint8_t TkwSVGContainer::StrokeLineJoin() const {
    return ReadStyle(pmStrokeLineJoin, &TsvgPropertiesBase::StrokeLineJoin);
}
void TkwSVGContainer::SetStrokeLineJoin(uint8_t value) {
    WriteStyle(pmStrokeLineJoin, &TsvgPropertiesBase::SetStrokeLineJoin, value);
}
float TkwSVGContainer::StrokeMiterlimit() const {
    return ReadStyle(pmStrokeMiterlimit, &TsvgPropertiesBase::StrokeMiterlimit);
}
void TkwSVGContainer::SetStrokeMiterlimit(float value) {
    WriteStyle(pmStrokeMiterlimit, &TsvgPropertiesBase::SetStrokeMiterlimit, value);
}
float TkwSVGContainer::StrokeOpacity() const {
    return ReadStyle(pmStrokeOpacity, &TsvgPropertiesBase::StrokeOpacity);
}
void TkwSVGContainer::SetStrokeOpacity(float value) {
    WriteStyle(pmStrokeOpacity, &TsvgPropertiesBase::SetStrokeOpacity, value);
}
// The properties keep the width as a double. It is narrowed to float here and widened again in the
// setter, so digits beyond float precision do not survive a round trip.
float TkwSVGContainer::StrokeWidth() const {
    return float(ReadStyle(pmStrokeWidth, &TsvgPropertiesBase::StrokeWidth));
}
void TkwSVGContainer::SetStrokeWidth(float value) {
    WriteStyle(pmStrokeWidth, &TsvgPropertiesBase::SetStrokeWidth, double(value));
}
uint8_t TkwSVGContainer::TextAnchor() const {
    return ReadStyle(pmTextAnchor, &TsvgPropertiesBase::TextAnchor);
}
void TkwSVGContainer::SetTextAnchor(uint8_t value) {
    WriteStyle(pmTextAnchor, &TsvgPropertiesBase::SetTextAnchor, value);
}
uint8_t TkwSVGContainer::TextDecoration() const {
    return ReadStyle(pmTextDecoration, &TsvgPropertiesBase::TextDecoration);
}
void TkwSVGContainer::SetTextDecoration(uint8_t value) {
    WriteStyle(pmTextDecoration, &TsvgPropertiesBase::SetTextDecoration, value);
}
uint8_t TkwSVGContainer::VectorEffect() const {
    return ReadStyle(pmVectorEffect, &TsvgPropertiesBase::VectorEffect);
}
void TkwSVGContainer::SetVectorEffect(uint8_t value) {
    WriteStyle(pmVectorEffect, &TsvgPropertiesBase::SetVectorEffect, value);
}

// A visibility of 0 means visible. Both values are read through the containers, so hiding a group
// also hides the elements in it that set neither value themselves.
bool TkwSVGContainer::IsDisplayed() const {
    return EntVis() == 0 && Display() != kDisplayNone;
}

// ---------------------------------------------------------------------------------------------
// Outlines and fills

void TkwSVGContainer::ApplyPen(TkwDXFEntity& entity) const {
    // The style is resolved through the containers now and copied into the entity, so later
    // changes of the style do not reach entities already built.
    entity.SetColorCAD(svgConvertARGBToColorCAD(StrokeColor()));
    entity.SetLayer(Layer());
    const float width = StrokeWidth();
    entity.SetLineWeight(width);
    entity.SetLineType(StrokeDashArray());
    entity.SetLineTypeScale(LineTypeScale());
    bool visible = IsDisplayed() && Opacity() > 0;
    // A zero stroke width hides outlines but not text, which has to stay visible without a stroke.
    if (visible && !dynamic_cast<const TkwDXFText*>(&entity)) visible = width != 0;
    entity.SetVisibility(visible);
}

// Takes over the entity in every case, so after a false result the caller must not use pointers to
// it. A negative index appends; any other inserts at that position.
bool TkwSVGContainer::PlaceInBlock(TkwOwned<> entity, int32_t index) {
    TkwDXFBlock* block = Block();
    TkwDXFConverter* conv = Converter();
    if (!block || !conv || !entity) return false;
    // The converter becomes the owner before the block lists the entity; from here on only the raw
    // pointer is used.
    TkwDXFEntity* raw = conv->Adopt(std::move(entity));
    if (!raw) return false;
    block->SetIsLoaded(false);
    const bool placed = index < 0 ? block->AddEntity(raw) >= 0 : block->InsertEntity(index, raw);
    // Without this the converter would go on holding an entity that no block shows.
    if (!placed) conv->DropObject(raw);
    return placed;
}

void TkwSVGContainer::AddStrokeEntity(TkwOwned<> entity) {
    TkwDXFConverter* conv = Converter();
    if (!entity || !conv) return;
    ApplyPen(*entity);
    // Loaded before the fill is made, because the fill is taken from the outline's points.
    conv->Loads(entity.get());
    AddEntityFill(entity.get());
    // The fill was appended just before, so the stroke follows it in the block. An outline that is
    // not placed has served only as the source of the fill and is destroyed on return.
    if (StrokeColor() != clSvgNone && StrokeWidth() != 0) PlaceInBlock(std::move(entity), -1);
}

void TkwSVGContainer::AddStrokeEntities(std::vector<TkwOwned<>> entities) {
    TkwDXFConverter* conv = Converter();
    if (!conv) return;
    std::vector<TkwDXFEntity*> raw;
    for (TkwOwned<>& e : entities) {
        ApplyPen(*e);
        conv->Loads(e.get());
        // These pointers stay valid through the fill step because the vector still owns the
        // entities; they are handed over only in the last loop.
        raw.push_back(e.get());
    }
    // All outlines go into one common fill, so the inner ones can act as holes, which separate
    // fills could not do.
    AddEntitiesFill(raw);
    // A zero width leaves them in the block, invisible by the pen.
    if (StrokeColor() == clSvgNone) return;
    for (TkwOwned<>& e : entities) PlaceInBlock(std::move(e), -1);
}

void TkwSVGContainer::AddFillEntity(TkwOwned<TkwCADPolyPolygon> fill, uint32_t color,
                                    int32_t index) {
    fill->SetLayer(Layer());
    // A caller that wants the fill's colour left alone passes the fill's own colour, as is done
    // for styled fills.
    if (color != fill->Color()) fill->SetColorCAD(svgConvertARGBToColorCAD(color));
    if (TkwDXFConverter* conv = Converter()) conv->Loads(fill.get());
    PlaceInBlock(std::move(fill), index);
}

void TkwSVGContainer::AddEntityFill(TkwDXFEntity* entity) {
    if (!entity || !IsDisplayed() || Opacity() == 0) return;
    const TkwFillColor fill = FillColor();
    if (fill.IsStyle) {
        auto styled = MakeEntity<TkwCADFill>();
        styled->SetStyleFill(fill.Style);
        if (!AddBoundaryOfEntity(*styled, *entity)) return;
        // Read before the call because the fill is moved away in it; passing the same colour back
        // leaves the colour unchanged.
        const uint32_t own = styled->Color();
        AddFillEntity(std::move(styled), own, -1);
        return;
    }
    if (fill.Color == clSvgNone) return;
    const TkwCADEntities type = entity->EntType();
    if (type == cePoint || type == ceLine) {
        // Points and lines enclose no area, so there is no polygon to make. They take the fill
        // colour instead, but only when no stroke colour has been given to them.
        if (StrokeColor() == clSvgByBlock)
            entity->SetColorCAD(svgConvertARGBToColorCAD(fill.Color));
        return;
    }
    auto polygon = MakeEntity<TkwCADPolyPolygon>();
    if (!AddPolygonOfEntity(*polygon, *entity)) return;
    // The two opacities multiply: 0.5 for the element and 0.5 for the fill leave a quarter of the
    // colour's strength.
    AddFillEntity(std::move(polygon), ApplyAlphaToColor(fill.Color, Opacity() * FillOpacity()), -1);
}

void TkwSVGContainer::AddEntitiesFill(const std::vector<TkwDXFEntity*>& entities) {
    if (entities.empty() || !IsDisplayed() || Opacity() == 0) return;
    const TkwFillColor fill = FillColor();
    if (fill.IsStyle) {
        auto styled = MakeEntity<TkwCADFill>();
        styled->SetStyleFill(fill.Style);
        bool any = false;
        // The call stands before "|| any" on purpose: the other way round, the first success would
        // keep the remaining entities from being added.
        for (const TkwDXFEntity* e : entities) any = AddBoundaryOfEntity(*styled, *e) || any;
        if (!any) return;
        const uint32_t own = styled->Color();
        // Index 0 puts the fill ahead of everything already in the block, so it lies under the
        // strokes.
        AddFillEntity(std::move(styled), own, 0);
        return;
    }
    if (fill.Color == clSvgNone) return;
    auto polygon = MakeEntity<TkwCADPolyPolygon>();
    bool any = false;
    // As above, the call must come first so that each outline is added, not just the first that
    // succeeds.
    for (const TkwDXFEntity* e : entities) any = AddPolygonOfEntity(*polygon, *e) || any;
    if (!any) return;
    AddFillEntity(std::move(polygon), ApplyAlphaToColor(fill.Color, Opacity() * FillOpacity()), 0);
}

namespace {

// The chain a polyline's outline follows: its flattened points, else its vertices.
std::vector<TFPoint> PolylineChain(const TkwDXFPolyline& polyline) {
    std::vector<TFPoint> chain;
    const TFPointList& points = polyline.PolyPoints();
    if (points.Count() > 0) {
        chain.assign(points.List(), points.List() + points.Count());
    } else {
        for (int32_t i = 0; i < polyline.VertexCount(); ++i)
            chain.push_back(polyline.GetVertex(i)->Point());
    }
    return chain;
}

// An absolute tolerance on each axis; Z is ignored because boundaries are flat.
bool SamePoint(const TFPoint& a, const TFPoint& b) {
    return std::fabs(a.X - b.X) <= 1e-9 && std::fabs(a.Y - b.Y) <= 1e-9;
}

}  // namespace

// Adds one boundary path with a single edge that keeps the curve's own form, not its flattened
// points. Returns false with the polygon unchanged for entity types that have no boundary here.
bool AddBoundaryOfEntity(TkwCADCurvePolygon& polygon, const TkwDXFEntity& entity) {
    std::unique_ptr<Tkw2DCurve> edge;
    uint8_t flags = 1;
    switch (entity.EntType()) {
        case ceCircle:
        case ceArc: {
            const auto& arc = static_cast<const TkwDXFCircle&>(entity);
            auto a = std::make_unique<Tkw2DArc>();
            a->SetCenterPoint({arc.Point().X, arc.Point().Y});
            a->SetRadius(arc.Radius());
            const auto* real = dynamic_cast<const TkwDXFArc*>(&entity);
            // Circles and arcs share this branch; whatever is not a true arc gets the full turn
            // from 0 to 360 degrees.
            a->SetStartParam(real && entity.EntType() == ceArc ? real->StartAngle() : 0);
            a->SetEndParam(real && entity.EntType() == ceArc ? real->EndAngle() : 360);
            a->SetCounterClockWise(true);
            edge = std::move(a);
            break;
        }
        case ceEllipse: {
            const auto& ellipse = static_cast<const TkwDXFEllipse&>(entity);
            auto e = std::make_unique<Tkw2DEllipse>();
            e->SetCenterPoint({ellipse.Point().X, ellipse.Point().Y});
            e->SetMajorPoint({ellipse.RadPt().X, ellipse.RadPt().Y});
            // For an ellipse this value is the ratio of its axes, not a length.
            e->SetRadius(ellipse.Ratio());
            e->SetStartParam(ellipse.StartAngle());
            e->SetEndParam(ellipse.EndAngle());
            e->SetIsAngleInParam(false);
            e->SetCounterClockWise(true);
            edge = std::move(e);
            break;
        }
        case ceSpline: {
            const auto& spline = static_cast<const TkwDXFSpline&>(entity);
            auto s = std::make_unique<Tkw2DSpline>();
            s->SetDegree(spline.Degree());
            for (int32_t i = 0; i < spline.Controls().Count(); ++i)
                s->AddControl({spline.Controls()[i].X, spline.Controls()[i].Y});
            for (int32_t i = 0; i < spline.Knots().Count(); ++i) s->AddKnot(spline.Knots()[i]);
            edge = std::move(s);
            break;
        }
        case cePolyline:
        case ceLWPolyline: {
            const std::vector<TFPoint> chain =
                PolylineChain(static_cast<const TkwDXFPolyline&>(entity));
            auto p = std::make_unique<Tkw2DPolyline>();
            const TFPoint* last = nullptr;
            for (const TFPoint& q : chain) {
                // Repeated points would give edges of no length: (0,0), (0,0), (5,0) leaves two
                // vertices. The comparison is with the last point kept, and the pointer to it
                // stays valid because the chain does not change in the loop.
                if (last && SamePoint(*last, q)) continue;
                p->AddVertex({q.X, q.Y});
                last = &q;
            }
            // An open chain is closed by the flag. One that ends where it starts already has its
            // closing point and needs no further edge.
            if (!chain.empty() && !SamePoint(chain.front(), chain.back())) p->SetClosed(true);
            flags = 7;
            edge = std::move(p);
            break;
        }
        default:
            return false;
    }
    // The path is created only once the edge exists, so an unsupported entity leaves no empty path
    // behind.
    Tkw2DBoundaryList* path = polygon.AddBoundaryList(flags);
    if (!path) return false;
    path->Add(std::move(edge));
    return true;
}

// Works from flattened points, so the entity has to be loaded first. Entities that are not based
// on TkwCADBasePolyline, or have no points, give false and leave the polygon as it was.
bool AddPolygonOfEntity(TkwCADPolyPolygon& polygon, const TkwDXFEntity& entity) {
    const auto* curve = dynamic_cast<const TkwCADBasePolyline*>(&entity);
    if (!curve) return false;
    const TFPointList& points = curve->PolyPoints();
    auto list = std::make_unique<TF2DPointList>();
    TFPoint last{};
    for (int32_t i = 0; i < points.Count(); ++i) {
        const TFPoint p = points[i];
        // The count is tested first because the last point starts as the origin, and a contour
        // that begins at (0,0) would otherwise lose its first point.
        if (list->Count() > 0 && SamePoint(p, last)) continue;
        list->Add({p.X, p.Y});
        last = p;
    }
    if (list->Count() == 0) return false;
    const TF2DPoint first = (*list)[0];
    // The contour is closed by repeating its first point: (0,0), (4,0), (4,3) gets a fourth point
    // (0,0). One that already ends at its start gets none.
    if (std::fabs(first.X - last.X) > 1e-9 || std::fabs(first.Y - last.Y) > 1e-9) list->Add(first);
    polygon.Boundaries().push_back(std::move(list));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Copies and records

void TkwSVGContainer::ClearOwnBlock() {
    TkwDXFBlock* block = Block();
    if (!block) return;
    block->Clear(true);
    block->SetIsLoaded(false);
}

void TkwSVGContainer::CopyBlockEntities(const TkwDXFBlock& source) {
    TkwDXFBlock* block = Block();
    TkwDXFConverter* conv = Converter();
    if (!block || !conv) return;
    // When the budget for copied elements runs out, the loop ends there, so the entities after
    // that element are not copied either.
    for (int32_t i = 0; i < source.Count(); ++i) {
        const TkwDXFEntity* from = source.GetEntity(i);
        TkwOwned<> copy = from ? MakeEntityOfClass(from->ClassType()) : nullptr;
        if (!copy) continue;
        // Copies of elements count against the copies a document may make.
        if ((from->EntClass() & 0xFF) == gtSVG && !TkwSvgCopyBudget::Take()) break;
        TkwDXFEntity* raw = copy.get();
        // Placed before it is filled, so the copy belongs to the converter when it takes over the
        // source's data. If placing fails, the copy is already gone and must not be touched.
        if (!PlaceInBlock(std::move(copy), -1)) continue;
        // For a nested element this comes back to AssignEntity, which copies that element's block
        // in turn, so whole trees are copied.
        raw->AssignEntity(from);
        // The assignment has just copied the source's parent link. It must point to this element,
        // or the copy would inherit its style from the original tree.
        if ((raw->EntClass() & 0xFF) == gtSVG)
            static_cast<TkwSVGContainer*>(raw)->FContainer = this;
        conv->Loads(raw);
    }
}

void TkwSVGContainer::AssignEntity(const TkwDXFEntity* source) {
    FFlags = 0;
    const auto* s = dynamic_cast<const TkwSVGContainer*>(source);
    // Sources that are not SVG elements, and the element itself, are left to the base class;
    // nothing below applies to them.
    if (!s || s == this) return TkwDXFInsert::AssignEntity(source);
    if (!Converter() && s->Converter()) AttachConverter(s->Converter());
    // The insert's copy would take the source's block: an element keeps its own and copies
    // the contents into it.
    TkwDXFEntity* own = BlockRecord();
    TkwDXFInsert::AssignEntity(source);
    // Restores the element's own block after the base's copy, so that clearing and filling below
    // do not touch the source's block.
    SetBlockRecord(own);
    if (const TkwDXFBlock* from = s->Block();
        from && from != Block() && CopiesBlock() && gCopyContents) {
        // An empty source does not clear the block: what this element already holds stays.
        if (from->Count() > 0) ClearOwnBlock();
        CopyBlockEntities(*from);
    }
    if (TkwDXFConverter* conv = Converter(); conv && Block()) {
        Block()->SetIsLoaded(false);
        conv->Loads(Block());
    }
    FID = s->FID;
    // The copy inherits from the source's parent without being listed in that parent's block;
    // CopyBlockEntities then replaces the link for nested elements.
    FContainer = s->FContainer;
    FProperties->Assign(*s->FProperties);
    // The matrix is duplicated because each element owns its own; a null source pointer resets
    // this one to the identity.
    FTMatrix = s->FTMatrix ? std::make_unique<TFMatrix>(*s->FTMatrix) : nullptr;
}

// Handles the codes whose value goes straight to one setter, and returns false for the rest, which
// SetExtData then treats. The setters mark their property, so one that the record leaves out stays
// inherited.
bool TkwSVGContainer::ApplyRecordField(const TkwExtData& item) {
    struct ByteField {
        int16_t Code;
        void (TkwSVGContainer::*Set)(uint8_t);
    };
    static constexpr ByteField kByteFields[] = {
        {60, &TkwSVGContainer::SetDisplay},       {63, &TkwSVGContainer::SetFillRule},
        {64, &TkwSVGContainer::SetFontVariant},   {65, &TkwSVGContainer::SetFontStretch},
        {66, &TkwSVGContainer::SetTextAnchor},    {67, &TkwSVGContainer::SetTextDecoration},
        {68, &TkwSVGContainer::SetStrokeLineCap}, {69, &TkwSVGContainer::SetStrokeLineJoin},
        {71, &TkwSVGContainer::SetEntVis}};
    struct RealField {
        int16_t Code;
        void (TkwSVGContainer::*Set)(float);
    };
    static constexpr RealField kRealFields[] = {
        {120, &TkwSVGContainer::SetFillOpacity},      {121, &TkwSVGContainer::SetFontWeight},
        {122, &TkwSVGContainer::SetFontSize},         {123, &TkwSVGContainer::SetStrokeWidth},
        {124, &TkwSVGContainer::SetStrokeMiterlimit}, {125, &TkwSVGContainer::SetStrokeOpacity},
        {126, &TkwSVGContainer::SetOpacity},          {127, &TkwSVGContainer::SetStrokeDashOffset}};
    // The value is cut to its low 8 bits, so 257 arrives as 1.
    for (const ByteField& f : kByteFields)
        if (f.Code == item.ECode) {
            (this->*f.Set)(uint8_t(SvgItemInt(item)));
            return true;
        }
    // The clamp keeps the value within the range of float, whose largest number is about
    // 3.4028e38, so the narrowing is defined.
    for (const RealField& f : kRealFields)
        if (f.Code == item.ECode) {
            (this->*f.Set)(float(std::clamp(SvgItemNumber(item), -3.4e38, 3.4e38)));
            return true;
        }
    return false;
}

void TkwSVGContainer::SetExtData(const TkwCADExtendedData& data) {
    FID.clear();
    // Matrix and fill are spread over several items that may come in any order, so they are
    // gathered here and applied after the loop.
    TFMatrix matrix = IdentityMatrix();
    TkwFillColor fill;
    bool useMatrix = false;
    for (const TkwExtData& item : SvgRecordItems(data)) {
        if (ApplyRecordField(item)) continue;
        const int64_t whole = SvgItemInt(item);
        switch (item.ECode) {
            case 10:
                matrix.EX = SvgItemPoint(item);
                break;
            case 11:
                matrix.EY = SvgItemPoint(item);
                break;
            case 12:
                matrix.EZ = SvgItemPoint(item);
                break;
            case 13:
                matrix.E0 = SvgItemPoint(item);
                break;
            case 61:
                // The four vectors count only when this item is 1; otherwise they are read and
                // then discarded in favour of the identity.
                useMatrix = whole == 1;
                break;
            case 62:
                fill.IsStyle = whole == 1;
                break;
            case 440:
            // Both codes set the fill colour; if a record has both, the later one holds.
            case 443:
                fill.Color = uint32_t(whole);
                break;
            case 441:
                SetStrokeColor(uint32_t(whole));
                break;
            case 442:
                // Only the lowest seven bits are passed on, so stray higher bits in a record
                // cannot become font styles.
                SetFontStyles(TmvFontStyles::FromBits(uint64_t(whole) & 0x7F));
                break;
            case 470:
                SetFontName(item.Bytes);
                break;
            case 471:
                // The pattern is stored by name and needs a converter to look it up; without one
                // the property stays unmarked and goes on being inherited.
                if (TkwDXFConverter* conv = Converter())
                    SetStrokeDashArray(conv->LTypeByName(item.Bytes));
                break;
            case 472:
                FID = item.Bytes;
                break;
            default:
                // Codes not known here go to this hook, where a kind of element can read its own
                // data.
                SetSVGExtDataItem(item.ECode, item);
                break;
        }
    }
    // Done even when the record has no fill item: the element then has the default fill as its own
    // and no longer takes its parent's.
    SetFillColor(fill);
    SetTransformMatrix(useMatrix ? matrix : IdentityMatrix());
}

}  // namespace ravlin
