/*
 * Models a table entity: a grid of cells over a block insert, with a table style behind it. Cells
 * are created when first asked for, so an empty slot in the grid is normal and loops have to test
 * for it. A cell keeps its own values and override bits, and its getters choose between those and
 * the table style's cell style for its row. After loading, the merges read are spread over the
 * cells they cover, the edge bits are derived from the overrides, and a block with the table's
 * graphics may be generated. Inserting and deleting rows or columns has to keep the grid, the
 * sizes and the positions stored in the cells in step.
 */
#include "CAD/model/AcadTable.h"

#include <algorithm>
#include <string>

#include "CAD/base/Colors.h"
#include "CAD/model/AcadTableGenerator.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Field.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFAcadTableStyle, TkwDXFOwneredItem, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFAcadTable, TkwDXFInsert, {})

namespace {

// The shift of a border's override bits: top 0, right 1, bottom 2, left 3; -1 for none.
int32_t CellBorderShift(int32_t border) {
    switch (border) {
        case kCellBorderTop:
            return 0;
        case kCellBorderRight:
            return 1;
        case kCellBorderBottom:
            return 2;
        case kCellBorderLeft:
            return 3;
        default:
            return -1;
    }
}

bool SameCellColor(const TkwColorCAD& a, const TkwColorCAD& b) {
    return IsEqualColorCADPal(a, b, nullptr);
}

// Stands in for a border index out of range. It is static because Border returns a reference.
const TkwCellBorderParam& NoCellBorder() {
    static const TkwCellBorderParam none;
    return none;
}

}  // namespace

// Kind 0 is colour, 1 line weight and 2 visibility. Each kind has a group of four bits, one per
// side, starting at 64, 1024 and 16384, so no two overlap. The line weight of the bottom border
// gives 64 << 4 = 1024, shifted by 2 to 4096. The result is 0 for a border or kind without a bit.
int32_t CellBorderOverrideBit(int32_t border, int32_t kind) {
    const int32_t shift = CellBorderShift(border);
    if (shift < 0 || kind < 0 || kind > 2) return 0;
    return (64 << (4 * kind)) << shift;
}

// The bit of a side in the cell's flags: 1 top, 2 right, 4 bottom, 8 left, and 0 for other
// borders.
int32_t CellBorderEdgeBit(int32_t border) {
    const int32_t shift = CellBorderShift(border);
    return shift < 0 ? 0 : 1 << shift;
}

// ----- cell style

TkwAcadTableCellStyle::TkwAcadTableCellStyle(TkwDXFAcadTableStyle* tableStyle,
                                             TkwAcadTableCellType cellType)
    : FAcadTableStyle(tableStyle), FCellType(cellType) {
    // Borders start in the text colour the style is created with.
    for (TkwCellBorderParam& border : FBorderParams) border.Color = FTextColor;
}

// The cell type stays the target's own. The table style pointer is copied with the rest, which is
// why TkwDXFAcadTableStyle::AssignEntity points it back at the copy afterwards.
void TkwAcadTableCellStyle::Assign(const TkwAcadTableCellStyle& source) {
    if (&source == this) return;
    FAcadTableStyle = source.FAcadTableStyle;
    FBkColorOn = source.FBkColorOn;
    FBorderParams = source.FBorderParams;
    FCellAlignment = source.FCellAlignment;
    FDataType = source.FDataType;
    FFillColor = source.FFillColor;
    FCellInitProps = source.FCellInitProps;
    // A reference not resolved yet is copied as a link object of its own, so source and copy can
    // be resolved independently.
    if (const TkwLinkObject* link = source.FTextStyleItem.Link())
        FTextStyleItem.SetLink(std::make_unique<TkwLinkObject>(*link));
    else
        FTextStyleItem.SetItem(source.FTextStyleItem.Item());
    FTextColor = source.FTextColor;
    FTextHeight = source.FTextHeight;
    FUnitType = source.FUnitType;
}

void TkwAcadTableCellStyle::ResolveLinks(TkwDXFConverter* converter) {
    TkwLinkObject* link = FTextStyleItem.Link();
    if (!link || !converter) return;
    // A link that finds nothing is kept, so a later call can try again.
    if (TkwDXFEntity* style = link->GetObject(converter->GetSection(csStyles)))
        FTextStyleItem.SetItem(style);
}

const TkwCellBorderParam& TkwAcadTableCellStyle::Border(int32_t index) const {
    if (index < 0 || index >= kCellBorderCount) return NoCellBorder();
    return FBorderParams[size_t(index)];
}

void TkwAcadTableCellStyle::SetBorderColor(int32_t index, const TkwColorCAD& value) {
    // An index out of range is ignored, here and in the two setters below, while Border answers it
    // with a default border.
    if (index >= 0 && index < kCellBorderCount) FBorderParams[size_t(index)].Color = value;
}

void TkwAcadTableCellStyle::SetBorderLineWeight(int32_t index, double value) {
    if (index >= 0 && index < kCellBorderCount) FBorderParams[size_t(index)].LineWeight = value;
}

void TkwAcadTableCellStyle::SetBorderVisible(int32_t index, bool value) {
    if (index >= 0 && index < kCellBorderCount) FBorderParams[size_t(index)].Visible = value;
}

bool TkwAcadTableCellStyle::IsPropOverridden(int32_t kind) const {
    if (kind < 0 || kind > 7) return false;
    // One bit per property, kinds 0 to 7, since the flags are a single byte. The shift binds
    // before the mask: for kind 2 the flags 4 give 1.
    return (FCellInitProps >> kind & 1) != 0;
}

void TkwAcadTableCellStyle::SetPropOverridden(int32_t kind, bool value) {
    if (kind < 0 || kind > 7) return;
    if (value)
        FCellInitProps = uint8_t(FCellInitProps | 1 << kind);
    else
        FCellInitProps = uint8_t(FCellInitProps & ~(1 << kind));
}

// ----- cell

TkwAcadTableCell::TkwAcadTableCell(TkwDXFAcadTable* table, int32_t col, int32_t row,
                                   TkwAcadTableCellType cellType)
    : FAcadTable(table),
      FCellProps(table ? &table->Properties() : nullptr, cellType),
      FCellType(cellType),
      FCol(col),
      FRow(row) {}

// The table and the stored cell type are not copied. The position is, so a caller that copies into
// a grid has to put it back, as SetCell does.
void TkwAcadTableCell::Assign(const TkwAcadTableCell& source) {
    if (&source == this) return;
    FAutoFit = source.FAutoFit;
    FBlockRecordHandle = source.FBlockRecordHandle;
    FBlockScale = source.FBlockScale;
    FField = source.FField;
    FFlags = source.FFlags;
    FIsTextType = source.FIsTextType;
    FMergedHeight = source.FMergedHeight;
    FMergedValue = source.FMergedValue;
    FMergedWidth = source.FMergedWidth;
    FNumAttdefs = source.FNumAttdefs;
    FOverrideFlag = source.FOverrideFlag;
    FRotation = source.FRotation;
    FText = source.FText;
    FAttdefHandle = source.FAttdefHandle;
    FAttdefValue = source.FAttdefValue;
    FVirtualEgdeFlag = source.FVirtualEgdeFlag;
    FCol = source.FCol;
    FRow = source.FRow;
    FSpanX = source.FSpanX;
    FSpanY = source.FSpanY;
    FCellProps.Assign(source.FCellProps);
    // The edge bits are derived again from the override flags just copied.
    UpdateEdgeFlags();
}

void TkwAcadTableCell::ResolveLinks(TkwDXFConverter* converter) {
    FCellProps.ResolveLinks(converter);
}

// The table starts at 0, 0 and grows to the right and downwards, so tops and bottoms are zero or
// negative. With column widths 5 and 3 and row heights 2 and 1, the cell in column 1, row 1 has
// left 5, right 8, top -2 and bottom -3.
TFRect TkwAcadTableCell::GetRect() const {
    TFRect r{};
    if (!FAcadTable) return r;
    for (int32_t i = 0; i < FCol; ++i) r.Left += FAcadTable->GetColWidth(i);
    for (int32_t i = 0; i < FRow; ++i) r.Top -= FAcadTable->GetRowHeight(i);
    r.Right = r.Left + FAcadTable->GetColWidth(FCol);
    r.Bottom = r.Top - FAcadTable->GetRowHeight(FRow);
    return r;
}

TFRect TkwAcadTableCell::GetMergedRect() const {
    if (!FAcadTable) return GetRect();
    // A cell that isn't a base cell takes the rectangle of the one BaseCell gives, provided that
    // is a different cell and a base cell, and else its own. The test also stops the recursion
    // after one step.
    if (!IsBaseCell()) {
        TkwAcadTableCell* base = BaseCell();
        return base && base != this && base->IsBaseCell() ? base->GetMergedRect() : GetRect();
    }
    TFRect r = GetRect();
    // The merged size may reach past the grid, for instance after columns were deleted, so the
    // range ends at the last column and row that exist.
    const int32_t lastCol = std::min(FCol + FMergedWidth - 1, FAcadTable->NumCols() - 1);
    const int32_t lastRow = std::min(FRow + FMergedHeight - 1, FAcadTable->NumRows() - 1);
    for (int32_t c = FCol + 1; c <= lastCol; ++c) r.Right += FAcadTable->GetColWidth(c);
    for (int32_t row = FRow + 1; row <= lastRow; ++row) r.Bottom -= FAcadTable->GetRowHeight(row);
    return r;
}

TkwAcadTableCell* TkwAcadTableCell::BaseCell() const {
    auto* self = const_cast<TkwAcadTableCell*>(this);
    if (IsBaseCell() || !FAcadTable) return self;
    return FAcadTable->GetCell(FCol - FSpanX, FRow - FSpanY);
}

TRect TkwAcadTableCell::BaseCellRange() const {
    const TkwAcadTableCell* base = BaseCell();
    if (!base || base == this) return CellRange();
    return {base->FCol, base->FRow, base->FCol + base->FSpanX, base->FRow + base->FSpanY};
}

// Null without a table or a table style; the cell's own values then apply throughout.
const TkwAcadTableCellStyle* TkwAcadTableCell::StyleCellStyle() const {
    const TkwDXFAcadTableStyle* style = FAcadTable ? FAcadTable->Style() : nullptr;
    return style ? &style->GetCellStyle(CellType()) : nullptr;
}

// With a table style the type follows the current row, so a title cell turns into a header cell
// when a row is inserted above it. Without one, the type given at creation counts.
TkwAcadTableCellType TkwAcadTableCell::CellType() const {
    if (!FAcadTable || !FAcadTable->Style()) return FCellType;
    return FRow == 0 ? cttTitle : (FRow == 1 ? cttHeader : cttData);
}

// False means that StyleCellStyle is not null. The getters below rely on this and use it without a
// test.
bool TkwAcadTableCell::UsesOwn(int32_t kind) const {
    return !StyleCellStyle() || FCellProps.IsPropOverridden(kind);
}

// Borders without an override bit can't be marked as overridden, so the cell's own value counts
// for them. As in UsesOwn, false means there is a style to ask.
bool TkwAcadTableCell::UsesOwnBorder(int32_t index, int32_t kind) const {
    const int32_t bit = CellBorderOverrideBit(index, kind);
    return bit == 0 || (FOverrideFlag & bit) != 0 || !StyleCellStyle();
}

int32_t TkwAcadTableCell::CellAlignment() const {
    return UsesOwn(tcpCellAlignment) ? FCellProps.CellAlignment()
                                     : StyleCellStyle()->CellAlignment();
}

bool TkwAcadTableCell::BkColorOn() const {
    return UsesOwn(tcpBkColorOn) ? FCellProps.BkColorOn() : StyleCellStyle()->BkColorOn();
}

TkwDXFEntity* TkwAcadTableCell::TextStyle() const {
    return UsesOwn(tcpTextStyle) ? FCellProps.TextStyle() : StyleCellStyle()->TextStyle();
}

TkwColorCAD TkwAcadTableCell::TextColor() const {
    return UsesOwn(tcpTextColor) ? FCellProps.TextColor() : StyleCellStyle()->TextColor();
}

int32_t TkwAcadTableCell::DataType() const {
    return UsesOwn(tcpDataType) ? FCellProps.DataType() : StyleCellStyle()->DataType();
}

TkwColorCAD TkwAcadTableCell::FillColor() const {
    return UsesOwn(tcpFillColor) ? FCellProps.FillColor() : StyleCellStyle()->FillColor();
}

int32_t TkwAcadTableCell::UnitType() const {
    return UsesOwn(tcpUnitType) ? FCellProps.UnitType() : StyleCellStyle()->UnitType();
}

double TkwAcadTableCell::TextHeight() const {
    const TkwAcadTableCellStyle* style = StyleCellStyle();
    // The text height keeps its override in the flags word that holds the border overrides, not in
    // the property bits UsesOwn reads.
    if (!style || (FOverrideFlag & kCellOverrideTextHeight) != 0) return FCellProps.TextHeight();
    return style->TextHeight();
}

TkwColorCAD TkwAcadTableCell::GetBorderColor(int32_t index) const {
    return UsesOwnBorder(index, 0) ? FCellProps.GetBorderColor(index)
                                   : StyleCellStyle()->GetBorderColor(index);
}

double TkwAcadTableCell::GetBorderLineWeight(int32_t index) const {
    return UsesOwnBorder(index, 1) ? FCellProps.GetBorderLineWeight(index)
                                   : StyleCellStyle()->GetBorderLineWeight(index);
}

bool TkwAcadTableCell::GetBorderVisible(int32_t index) const {
    return UsesOwnBorder(index, 2) ? FCellProps.GetBorderVisible(index)
                                   : StyleCellStyle()->GetBorderVisible(index);
}

// With a table style, the bit ends up set just when the value differs from the style's. A value
// equal to the style's therefore isn't pinned: if the style changes later, the cell follows it.
// Without a style the bit stays set.
void TkwAcadTableCell::MarkOverride(int32_t kind, bool sameAsStyle) {
    FCellProps.SetPropOverridden(kind, true);
    if (StyleCellStyle() && sameAsStyle) FCellProps.SetPropOverridden(kind, false);
}

// The same rule as MarkOverride, on the border bits. The edge bit depends on the three bits of its
// side and has to be refreshed after a change to one of them.
void TkwAcadTableCell::MarkBorderOverride(int32_t index, int32_t kind, bool sameAsStyle) {
    const int32_t bit = CellBorderOverrideBit(index, kind);
    if (bit != 0) {
        FOverrideFlag |= bit;
        if (StyleCellStyle() && sameAsStyle) FOverrideFlag &= ~bit;
    }
    UpdateEdgeFlag(index);
}

// The pattern of the property setters: the value is stored in the cell first, and then compared
// with the style to decide whether it counts as an override.
void TkwAcadTableCell::SetCellAlignment(int32_t value) {
    FCellProps.SetCellAlignment(value);
    const TkwAcadTableCellStyle* s = StyleCellStyle();
    MarkOverride(tcpCellAlignment, s && s->CellAlignment() == value);
}

void TkwAcadTableCell::SetBkColorOn(bool value) {
    FCellProps.SetBkColorOn(value);
    const TkwAcadTableCellStyle* s = StyleCellStyle();
    MarkOverride(tcpBkColorOn, s && s->BkColorOn() == value);
}

void TkwAcadTableCell::SetTextStyle(TkwDXFEntity* value) {
    FCellProps.SetTextStyle(value);
    const TkwAcadTableCellStyle* s = StyleCellStyle();
    // Text styles are compared by identity, so another style object with equal settings is an
    // override.
    MarkOverride(tcpTextStyle, s && s->TextStyle() == value);
}

void TkwAcadTableCell::SetTextColor(const TkwColorCAD& value) {
    FCellProps.SetTextColor(value);
    const TkwAcadTableCellStyle* s = StyleCellStyle();
    MarkOverride(tcpTextColor, s && SameCellColor(s->TextColor(), value));
}

void TkwAcadTableCell::SetDataType(int32_t value) {
    FCellProps.SetDataType(value);
    const TkwAcadTableCellStyle* s = StyleCellStyle();
    MarkOverride(tcpDataType, s && s->DataType() == value);
}

void TkwAcadTableCell::SetFillColor(const TkwColorCAD& value) {
    FCellProps.SetFillColor(value);
    const TkwAcadTableCellStyle* s = StyleCellStyle();
    MarkOverride(tcpFillColor, s && SameCellColor(s->FillColor(), value));
    // Choosing a fill colour also turns the background on, except for index colour 7, which turns
    // it off. A caller that wants another combination has to call SetBkColorOn after this.
    SetBkColorOn(!(value.Active == acIndexColor && value.Color == 7));
}

void TkwAcadTableCell::SetUnitType(int32_t value) {
    FCellProps.SetUnitType(value);
    const TkwAcadTableCellStyle* s = StyleCellStyle();
    MarkOverride(tcpUnitType, s && s->UnitType() == value);
}

void TkwAcadTableCell::SetTextHeight(double value) {
    FCellProps.SetTextHeight(value);
    FOverrideFlag |= kCellOverrideTextHeight;
    const TkwAcadTableCellStyle* s = StyleCellStyle();
    // The comparison is exact, so a height that differs from the style's by rounding stays an
    // override.
    if (s && s->TextHeight() == value) FOverrideFlag &= ~kCellOverrideTextHeight;
}

void TkwAcadTableCell::SetBorderColor(int32_t index, const TkwColorCAD& value) {
    FCellProps.SetBorderColor(index, value);
    const TkwAcadTableCellStyle* s = StyleCellStyle();
    MarkBorderOverride(index, 0, s && SameCellColor(s->GetBorderColor(index), value));
}

void TkwAcadTableCell::SetBorderLineWeight(int32_t index, double value) {
    FCellProps.SetBorderLineWeight(index, value);
    const TkwAcadTableCellStyle* s = StyleCellStyle();
    MarkBorderOverride(index, 1, s && s->GetBorderLineWeight(index) == value);
}

void TkwAcadTableCell::SetBorderVisible(int32_t index, bool value) {
    FCellProps.SetBorderVisible(index, value);
    const TkwAcadTableCellStyle* s = StyleCellStyle();
    MarkBorderOverride(index, 2, s && s->GetBorderVisible(index) == value);
}

// Sets the side's edge bit when its colour, line weight or visibility is overridden, and clears it
// when none is. For the right border, edge bit 2 stands for the override bits 128, 2048 and 32768.
void TkwAcadTableCell::UpdateEdgeFlag(int32_t index) {
    const int32_t edge = CellBorderEdgeBit(index);
    if (edge == 0) return;
    bool own = false;
    for (int32_t kind = 0; kind < 3; ++kind) {
        const int32_t bit = CellBorderOverrideBit(index, kind);
        if (bit == 0 || (FOverrideFlag & bit) != 0) own = true;
    }
    if (own)
        FFlags |= edge;
    else
        FFlags &= ~edge;
}

void TkwAcadTableCell::UpdateEdgeFlags() {
    for (int32_t i = 0; i < kCellBorderCount; ++i) UpdateEdgeFlag(i);
}

bool TkwAcadTableCell::SameBorder(int32_t index, const TkwAcadTableCell& other,
                                  int32_t otherIndex) const {
    // Compares the values in effect, from the cell or its style, not the stored ones. The two
    // indexes may differ, so one cell's right border can be held against the next one's left.
    return GetBorderVisible(index) == other.GetBorderVisible(otherIndex) &&
           SameCellColor(GetBorderColor(index), other.GetBorderColor(otherIndex)) &&
           GetBorderLineWeight(index) == other.GetBorderLineWeight(otherIndex);
}

// ----- table style

TkwDXFAcadTableStyle::TkwDXFAcadTableStyle() {
    // The cell styles are stored under their type, and the loops below use the slots without a
    // null test, so there has to be one for each type. Each is given a pointer back to this style.
    for (TkwAcadTableCellType type : {cttData, cttTitle, cttHeader})
        FCellStyles[type] = std::make_unique<TkwAcadTableCellStyle>(this, type);
}

void TkwDXFAcadTableStyle::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFOwneredItem::AfterLoad(converter);
    if (!converter) return;
    // The default goes just to cell styles without any reference. One whose link is still open
    // keeps it, so that ResolveReferences can follow it.
    for (auto& style : FCellStyles)
        if (!style->TextStyle() && !style->TextStyleItem().Link())
            style->SetTextStyle(converter->StyleByName("STANDARD"));
}

void TkwDXFAcadTableStyle::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFOwneredItem::ResolveReferences(converter);
    for (auto& style : FCellStyles) style->ResolveLinks(converter);
}

void TkwDXFAcadTableStyle::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFOwneredItem::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFAcadTableStyle*>(source);
    // A source of another class, or this style itself, leaves the table style's fields as they
    // are.
    if (!s || s == this) return;
    FFlags = s->FFlags;
    for (size_t i = 0; i < FCellStyles.size(); ++i) {
        FCellStyles[i]->Assign(*s->FCellStyles[i]);
        // The copy belongs to this style.
        FCellStyles[i]->SetAcadTableStyle(this);
    }
    FHeaderSuppressed = s->FHeaderSuppressed;
    FDescription = s->FDescription;
    FFlowDirection = s->FFlowDirection;
    FHorzCellMargin = s->FHorzCellMargin;
    FTitleSuppressed = s->FTitleSuppressed;
    FVertCellMargin = s->FVertCellMargin;
}

void TkwDXFAcadTableStyle::ReleaseItems() {
    TkwDXFOwneredItem::ReleaseItems();
    for (auto& style : FCellStyles) style->TextStyleItem().Release();
}

// ----- table

TkwDXFAcadTable::TkwDXFAcadTable() : FProperties(MakeEntity<TkwDXFAcadTableStyle>()) {}

TkwDXFAcadTable::~TkwDXFAcadTable() = default;

// Null while the reference is unresolved or when it leads to something other than a table style.
TkwDXFAcadTableStyle* TkwDXFAcadTable::Style() const {
    return dynamic_cast<TkwDXFAcadTableStyle*>(FStyleItem.Item());
}

void TkwDXFAcadTable::SetStyle(TkwDXFAcadTableStyle* value) {
    FStyleItem.SetItem(value);
    // Removing the style leaves the text styles of the cells alone. A new style hands its text
    // style to the cells that don't override it, so their stored value matches what the getter
    // returns.
    if (!value) return;
    for (auto& row : FRows)
        for (auto& cell : row)
            if (cell && !cell->FCellProps.IsPropOverridden(tcpTextStyle))
                cell->FCellProps.SetTextStyle(value->GetCellStyle(cell->CellType()).TextStyle());
}

void TkwDXFAcadTable::BeforeFree() {
    TkwDXFInsert::BeforeFree();
    FStyleItem.Release();
    for (auto& row : FRows)
        for (auto& cell : row)
            if (cell) cell->FCellProps.TextStyleItem().Release();
}

void TkwDXFAcadTable::ReleaseItems() {
    TkwDXFInsert::ReleaseItems();
    // The cells hold a pointer to FProperties, so they go first. Afterwards the table can no
    // longer be resolved or assigned to, since both use FProperties without a test.
    FRows.clear();
    FColWidth.clear();
    FRowHeight.clear();
    FProperties.reset();
}

double TkwDXFAcadTable::DefaultRowHeight() const {
    const TkwDXFConverter* conv = Converter();
    // Without a converter this is 0.18 + 0.12 = 0.30, and the default column width, ten times as
    // much, is 3.0.
    return (conv ? conv->HeadVarStruct().TextSize : 0.18) + 0.12;
}

void TkwDXFAcadTable::Clear() {
    for (auto row = FRows.rbegin(); row != FRows.rend(); ++row) row->clear();
    FRows.clear();
    FColWidth.clear();
    FRowHeight.clear();
}

// The new column takes the width of the last one, because GetColWidth answers an index past the
// end with the last width. AddRow does the same with the height.
int32_t TkwDXFAcadTable::AddCol() {
    InsertCol(NumCols());
    return NumCols() - 1;
}

int32_t TkwDXFAcadTable::AddRow() {
    InsertRow(NumRows());
    return NumRows() - 1;
}

void TkwDXFAcadTable::InsertCol(int32_t index) {
    index = std::clamp(index, 0, NumCols());
    // Read before the insertion: the new column is as wide as the one it pushes aside, and the
    // first column of an empty table gets the default width.
    const double width = GetColWidth(index);
    for (auto& row : FRows) row.insert(row.begin() + index, nullptr);
    FColWidth.insert(FColWidth.begin() + index, width);
    // Cells from the new column on have moved and have to learn their new index, since GetRect and
    // the merges go by it.
    for (auto& row : FRows)
        for (size_t c = size_t(index); c < row.size(); ++c)
            if (row[c]) row[c]->FCol = int32_t(c);
}

void TkwDXFAcadTable::InsertRow(int32_t index) {
    index = std::clamp(index, 0, NumRows());
    const double height = GetRowHeight(index);
    // The new row gets one empty slot per column, so that the rows stay equally long; the column
    // functions index them without checking.
    FRows.insert(FRows.begin() + index,
                 std::vector<std::unique_ptr<TkwAcadTableCell>>(size_t(NumCols())));
    FRowHeight.insert(FRowHeight.begin() + index, height);
    for (size_t r = size_t(index); r < FRows.size(); ++r)
        for (auto& cell : FRows[r])
            if (cell) cell->FRow = int32_t(r);
}

void TkwDXFAcadTable::DeleteCol(int32_t index) {
    // An index outside the table is ignored here, while InsertCol moves it to the nearest valid
    // place.
    if (index < 0 || index >= NumCols()) return;
    for (auto& row : FRows) row.erase(row.begin() + index);
    FColWidth.erase(FColWidth.begin() + index);
    for (auto& row : FRows)
        for (size_t c = size_t(index); c < row.size(); ++c)
            if (row[c]) row[c]->FCol = int32_t(c);
}

void TkwDXFAcadTable::DeleteCols(int32_t from, int32_t to) {
    // Runs from the back so the indexes still to be deleted stay valid: 2 to 4 deletes 4, 3, 2.
    // Nothing happens when from is greater than to. DeleteRows goes the same way.
    for (int32_t i = to; i >= from; --i) DeleteCol(i);
}

void TkwDXFAcadTable::DeleteRow(int32_t index) {
    if (index < 0 || index >= NumRows()) return;
    FRows.erase(FRows.begin() + index);
    FRowHeight.erase(FRowHeight.begin() + index);
    for (size_t r = size_t(index); r < FRows.size(); ++r)
        for (auto& cell : FRows[r])
            if (cell) cell->FRow = int32_t(r);
}

void TkwDXFAcadTable::DeleteRows(int32_t from, int32_t to) {
    for (int32_t i = to; i >= from; --i) DeleteRow(i);
}

// Brings the grid to the given size. Cells inside both the old and the new size are kept, and new
// slots stay empty. Once a size has been refused, further calls change nothing.
void TkwDXFAcadTable::Resize(int32_t cols, int32_t rows, int64_t maxCells) {
    if (SizeRefused()) return;
    // A caller can lower the limit but not raise it above MaxCells.
    maxCells = std::clamp<int64_t>(maxCells, 0, MaxCells);
    // The product is taken in 64 bits, as 100000 by 100000 is more than 32 bits hold. Each side is
    // tested alone as well, because a huge side times 0 would pass the product test.
    if (cols < 0 || rows < 0 || cols > MaxCells || rows > MaxCells ||
        int64_t(cols) * rows > maxCells) {
        FSizeWarning = "Table of " + std::to_string(cols) + " columns and " + std::to_string(rows) +
                       " rows refused: more than " + std::to_string(maxCells) + " cells";
        // A refused table is emptied rather than cut down, and the message keeps the size that was
        // asked for.
        Clear();
        return;
    }
    if (rows < NumRows()) DeleteRows(rows, NumRows() - 1);
    while (NumRows() < rows) AddRow();
    if (cols < NumCols()) DeleteCols(cols, NumCols() - 1);
    while (NumCols() < cols) AddCol();
}

// An index outside the table is moved to the nearest cell: column 99 of three gives column 2. Null
// comes back just for a table without rows or columns. A missing cell is created by the call, so
// code that must not fill empty slots has to read the grid itself, as AfterLoad does.
TkwAcadTableCell* TkwDXFAcadTable::GetCell(int32_t col, int32_t row) {
    if (NumRows() == 0 || NumCols() == 0) return nullptr;
    col = std::clamp(col, 0, NumCols() - 1);
    row = std::clamp(row, 0, NumRows() - 1);
    std::unique_ptr<TkwAcadTableCell>& slot = FRows[size_t(row)][size_t(col)];
    if (!slot) {
        const TkwAcadTableCellType type = row == 0 ? cttTitle : (row == 1 ? cttHeader : cttData);
        slot = std::make_unique<TkwAcadTableCell>(this, col, row, type);
    }
    return slot.get();
}

void TkwDXFAcadTable::SetCell(int32_t col, int32_t row, const TkwAcadTableCell& cell) {
    TkwAcadTableCell* target = GetCell(col, row);
    if (!target || target == &cell) return;
    // Assign overwrites the position with the source's, so the target's is kept and put back
    // below.
    const int32_t c = target->FCol, r = target->FRow;
    target->Assign(cell);
    // It stays where it is.
    target->FCol = c;
    target->FRow = r;
}

// A negative index gives 0 and one past the end the last width, or the default when there are no
// columns. The setters, in contrast, ignore an index out of range.
double TkwDXFAcadTable::GetColWidth(int32_t index) const {
    if (index < 0) return 0;
    if (FColWidth.empty()) return 10 * DefaultRowHeight();
    return FColWidth[size_t(std::min(index, NumCols() - 1))];
}

double TkwDXFAcadTable::GetRowHeight(int32_t index) const {
    if (index < 0) return 0;
    if (FRowHeight.empty()) return DefaultRowHeight();
    return FRowHeight[size_t(std::min(index, NumRows() - 1))];
}

void TkwDXFAcadTable::SetColWidth(int32_t index, double value) {
    if (index >= 0 && index < NumCols()) FColWidth[size_t(index)] = value;
}

void TkwDXFAcadTable::SetRowHeight(int32_t index, double value) {
    if (index >= 0 && index < NumRows()) FRowHeight[size_t(index)] = value;
}

// The spans count the cells added to the first, so 0 and 0 is a single cell. Negative spans count
// as 0, and the range is cut off at the table's edge.
void TkwDXFAcadTable::MergeCells(int32_t col, int32_t row, int32_t spanX, int32_t spanY) {
    if (NumRows() == 0 || NumCols() == 0) return;
    const int32_t left = std::clamp(col, 0, NumCols() - 1);
    const int32_t top = std::clamp(row, 0, NumRows() - 1);
    // Added in 64 bits because a span near the largest int would overflow before it could be cut
    // off.
    const int32_t right = int32_t(
        std::clamp(int64_t(left) + std::max(spanX, 0), int64_t(left), int64_t(NumCols() - 1)));
    const int32_t bottom = int32_t(
        std::clamp(int64_t(top) + std::max(spanY, 0), int64_t(top), int64_t(NumRows() - 1)));
    for (int32_t r = top; r <= bottom; ++r)
        for (int32_t c = left; c <= right; ++c) {
            TkwAcadTableCell* cell = GetCell(c, r);
            // The top left cell carries the merge. Column 1 with a span of 2 ends at column 3 and
            // gives a merged width of 3 and a span of 2. The other cells stop being base cells and
            // count as 1 by 1.
            if (c == left && r == top) {
                cell->SetIsBaseCell(true);
                cell->FMergedWidth = right - left + 1;
                cell->FMergedHeight = bottom - top + 1;
                cell->FSpanX = right - left;
                cell->FSpanY = bottom - top;
            } else {
                cell->SetIsBaseCell(false);
                cell->FMergedWidth = cell->FMergedHeight = 1;
                cell->FSpanX = right - c;
                cell->FSpanY = bottom - r;
            }
        }
}

bool TkwDXFAcadTable::NeedsGeneratedBlock() const {
    const TkwDXFBlock* block = Block();
    // A table may generate its graphics when it has no block or has one it generated earlier,
    // known by its name. A block with any other name is kept.
    return !block || block->Name().starts_with(GeneratedBlockPrefix);
}

void TkwDXFAcadTable::SetTableBlockRecord(TkwDXFEntity* value) {
    // A record of a generated block is not taken over, and null leaves the current one in place.
    if (!value || value->Name().starts_with(GeneratedBlockPrefix)) return;
    SetBlockRecord(value);
}

TkwDXFBlock* TkwDXFAcadTable::CreateTableBlock(TkwDXFConverter* converter) {
    if (!converter) return nullptr;
    TkwDXFGroup* blocks = converter->FindOrAddSection(csBlocks);
    if (!blocks) return nullptr;
    std::string name;
    do {
        // The counter lives in the converter and goes up on every try, so tables of one drawing
        // don't start from the same number; names already taken are skipped.
        name = std::string(GeneratedBlockPrefix) + std::to_string(++converter->AddedTablesCount);
    } while (converter->BlockByName(name));
    TkwOwned<TkwDXFBlock> made = MakeBlock();
    if (!made) return nullptr;
    made->AttachConverter(converter);
    made->SetName(name);
    made->SetFlags(TkwDXFBlock::FlagAnonymous);
    converter->DoCreate(made.get());
    // The plain pointer is taken before ownership moves to the converter. The blocks section, the
    // insert and the caller then work with that pointer.
    TkwDXFBlock* block = made.get();
    converter->Adopt(std::move(made));
    blocks->AddEntity(block);
    SetBlock(block);
    return block;
}

void TkwDXFAcadTable::AfterLoad(TkwDXFConverter* converter) {
    // The table's graphics are drawn at full size and unturned, so a scale or angle that was read
    // is reset.
    TkwDXFInsert::SetScale({1, 1, 1});
    TkwDXFInsert::SetAngle(0);
    // Cells never touched are plain base cells: only those read can start a merge.
    for (int32_t r = 0; r < NumRows(); ++r)
        for (int32_t c = 0; c < NumCols();) {
            TkwAcadTableCell* cell = FRows[size_t(r)][size_t(c)].get();
            if (!cell || !cell->IsBaseCell()) {
                ++c;
                continue;
            }
            // A merged size of 0 counts as 1. For a cell 3 wide and 2 high at column 0, MergeCells
            // gets the spans 2 and 1 and the scan goes on at column 3. In the next row the covered
            // cells are no longer base cells and are stepped over singly.
            const int32_t width = std::max(cell->MergedWidth(), 1);
            if (width > 1 || cell->MergedHeight() > 1)
                MergeCells(c, r, width - 1, std::max(cell->MergedHeight(), 1) - 1);
            // Added in 64 bits and cut off at the column count, as the width read may be very
            // large.
            c = int32_t(std::min<int64_t>(int64_t(c) + width, NumCols()));
        }
    for (auto& row : FRows)
        for (auto& cell : row)
            if (cell) cell->UpdateEdgeFlags();
    // No block is generated while the drawing is still loading, while generation is locked, for a
    // refused size, or when the table has a block of its own.
    if (converter && converter->Status() != stLoading && NeedsGeneratedBlock() &&
        !FLockGenerateBlock && !SizeRefused()) {
        TkwAcadTableGenerator generator(converter, this);
        if (TkwDXFBlock* block = generator.GenerateBlock()) SetBlock(block);
    }
    // Called last, so the insert is completed with the block set above.
    TkwDXFInsert::AfterLoad(converter);
}

void TkwDXFAcadTable::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFInsert::ResolveReferences(converter);
    // The table style comes first, as SetStyle hands its text style to cells that don't override
    // theirs; the cells' own links are followed after that. A link that leads to no table style
    // leaves the table without one.
    if (TkwLinkObject* link = FStyleItem.Link(); link && converter)
        SetStyle(dynamic_cast<TkwDXFAcadTableStyle*>(
            link->GetObject(converter->GetSection(csTableStyles))));
    FProperties->ResolveReferences(converter);
    for (auto& row : FRows)
        for (auto& cell : row)
            if (cell) cell->ResolveLinks(converter);
}

void TkwDXFAcadTable::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFInsert::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFAcadTable*>(source);
    if (!s || s == this) return;
    // Set directly rather than through SetStyle, because the cells copied below bring their text
    // styles with them.
    FStyleItem.SetItem(s->Style());
    FProperties->AssignEntity(s->FProperties.get());
    FFlags = s->FFlags;
    FOverrideFlags = s->FOverrideFlags;
    FSizeWarning = s->FSizeWarning;
    // Emptied first, so no cell of the old content survives in a slot the source has empty.
    Clear();
    Resize(s->NumCols(), s->NumRows());
    // Resize gave the new rows and columns default sizes, which the source's replace.
    FColWidth = s->FColWidth;
    FRowHeight = s->FRowHeight;
    for (int32_t r = 0; r < s->NumRows(); ++r)
        for (int32_t c = 0; c < s->NumCols(); ++c)
            if (const TkwAcadTableCell* cell = s->FRows[size_t(r)][size_t(c)].get())
                SetCell(c, r, *cell);
}

void RegisterAcadTableClasses() {
    RegisterModelClass<TkwDXFAcadTable>();
    RegisterModelClass<TkwDXFAcadTableStyle>();
}

}  // namespace ravlin
