#pragma once
// The ACAD_TABLE entity and its TABLESTYLE. A table is an insert whose block draws a grid of
// cells; each cell formats itself against the table's style, keeping a property of its own only
// while it differs from the style's value. A table read without a block of its own gets one
// generated from its cells ("*TkwTbl" blocks, see AcadTableGenerator.h).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CAD/model/Inserts.h"
#include "CAD/model/OwneredItem.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

class TkwDXFAcadTable;
class TkwDXFAcadTableStyle;
class TkwDXFField;

enum TkwAcadTableCellType : uint8_t { cttData, cttTitle, cttHeader };

// The formatting values a cell may override; the bookkeeping keeps one bit per kind.
enum TkwAcadTableCellProp : uint8_t {
    tcpCellAlignment,
    tcpBkColorOn,
    tcpTextStyle,
    tcpTextColor,
    tcpDataType,
    tcpFillColor,
    tcpUnitType,
};

struct TkwCellBorderParam {
    TkwColorCAD Color;
    double LineWeight = -2;  // millimetres; -2 by block
    bool Visible = true;
};

// Borders by index: 1 right, 2 bottom, 4 left, 5 top; 0 and 3 are no side of the cell.
inline constexpr int32_t kCellBorderRight = 1;
inline constexpr int32_t kCellBorderBottom = 2;
inline constexpr int32_t kCellBorderLeft = 4;
inline constexpr int32_t kCellBorderTop = 5;
inline constexpr int32_t kCellBorderCount = 6;

// Bit of a cell's override flag for the text height.
inline constexpr int32_t kCellOverrideTextHeight = 32;

// The override bit of a border property (kind 0 colour, 1 line weight, 2 visibility); 0 for
// the indexes that have none.
int32_t CellBorderOverrideBit(int32_t border, int32_t kind);
// The edge flag bit of a border; 0 for the indexes that have none.
int32_t CellBorderEdgeBit(int32_t border);

class TkwAcadTableCellStyle {
public:
    TkwAcadTableCellStyle(TkwDXFAcadTableStyle* tableStyle, TkwAcadTableCellType cellType);
    TkwAcadTableCellStyle(const TkwAcadTableCellStyle&) = delete;
    TkwAcadTableCellStyle& operator=(const TkwAcadTableCellStyle&) = delete;

    void Assign(const TkwAcadTableCellStyle& source);
    // A text style still held as a link is looked up in the STYLE table.
    void ResolveLinks(TkwDXFConverter* converter);

    TkwDXFAcadTableStyle* AcadTableStyle() const { return FAcadTableStyle; }
    void SetAcadTableStyle(TkwDXFAcadTableStyle* value) { FAcadTableStyle = value; }
    int32_t BorderCount() const { return kCellBorderCount; }
    const TkwCellBorderParam& Border(int32_t index) const;
    TkwColorCAD GetBorderColor(int32_t index) const { return Border(index).Color; }
    double GetBorderLineWeight(int32_t index) const { return Border(index).LineWeight; }
    bool GetBorderVisible(int32_t index) const { return Border(index).Visible; }
    void SetBorderColor(int32_t index, const TkwColorCAD& value);
    void SetBorderLineWeight(int32_t index, double value);
    void SetBorderVisible(int32_t index, bool value);

    bool BkColorOn() const { return FBkColorOn; }
    void SetBkColorOn(bool value) { FBkColorOn = value; }
    int32_t CellAlignment() const { return FCellAlignment; }
    void SetCellAlignment(int32_t value) { FCellAlignment = value; }
    TkwAcadTableCellType CellType() const { return FCellType; }
    void SetCellType(TkwAcadTableCellType value) { FCellType = value; }
    int32_t DataType() const { return FDataType; }
    void SetDataType(int32_t value) { FDataType = value; }
    const TkwColorCAD& FillColor() const { return FFillColor; }
    void SetFillColor(const TkwColorCAD& value) { FFillColor = value; }
    const TkwColorCAD& TextColor() const { return FTextColor; }
    void SetTextColor(const TkwColorCAD& value) { FTextColor = value; }
    double TextHeight() const { return FTextHeight; }
    void SetTextHeight(double value) { FTextHeight = value; }
    TkwDXFEntity* TextStyle() const { return FTextStyleItem.Item(); }
    void SetTextStyle(TkwDXFEntity* value) { FTextStyleItem.SetItem(value); }
    TkwTableItem& TextStyleItem() { return FTextStyleItem; }
    int32_t UnitType() const { return FUnitType; }
    void SetUnitType(int32_t value) { FUnitType = value; }

    // Kinds above 7 never count as overridden.
    bool IsPropOverridden(int32_t kind) const;
    void SetPropOverridden(int32_t kind, bool value);

private:
    TkwDXFAcadTableStyle* FAcadTableStyle;
    bool FBkColorOn = false;
    std::array<TkwCellBorderParam, kCellBorderCount> FBorderParams;
    int32_t FCellAlignment = 2;
    TkwAcadTableCellType FCellType;
    int32_t FDataType = 0;
    TkwColorCAD FFillColor{acIndexColor, 7, {}};
    uint8_t FCellInitProps = 0;
    TkwColorCAD FTextColor{acIndexColor, 0, {}};
    double FTextHeight = 0.18;
    TkwTableItem FTextStyleItem;
    int32_t FUnitType = 0;
};

class TkwAcadTableCell {
public:
    TkwAcadTableCell(TkwDXFAcadTable* table, int32_t col, int32_t row,
                     TkwAcadTableCellType cellType);
    TkwAcadTableCell(const TkwAcadTableCell&) = delete;
    TkwAcadTableCell& operator=(const TkwAcadTableCell&) = delete;

    // Everything but the table, then the edge flags of the borders again.
    void Assign(const TkwAcadTableCell& source);
    void ResolveLinks(TkwDXFConverter* converter);

    TkwDXFAcadTable* AcadTable() const { return FAcadTable; }
    int32_t Col() const { return FCol; }
    int32_t Row() const { return FRow; }

    // The cell in table coordinates: columns to +X, rows to -Y from the table's origin.
    TFRect GetRect() const;
    // The rectangle of the whole merge a base cell starts.
    TFRect GetMergedRect() const;
    TkwAcadTableCell* BaseCell() const;
    TRect CellRange() const { return {FCol, FRow, FCol, FRow}; }
    TRect BaseCellRange() const;
    bool Merged() const { return FSpanX > 0 || FSpanY > 0; }
    bool IsBaseCell() const { return FMergedValue == 0; }
    void SetIsBaseCell(bool value) { FMergedValue = value ? 0 : 1; }

    // Effective values: the cell's own where it overrides them (or the table has no style),
    // else the table style's for the cell's type.
    TkwAcadTableCellType CellType() const;
    int32_t CellAlignment() const;
    bool BkColorOn() const;
    TkwDXFEntity* TextStyle() const;
    TkwColorCAD TextColor() const;
    int32_t DataType() const;
    TkwColorCAD FillColor() const;
    int32_t UnitType() const;
    double TextHeight() const;
    TkwColorCAD GetBorderColor(int32_t index) const;
    double GetBorderLineWeight(int32_t index) const;
    bool GetBorderVisible(int32_t index) const;

    // Overriding writes: the value becomes the cell's own and stays marked only while it
    // differs from the style's.
    void SetCellType(TkwAcadTableCellType value) { FCellType = value; }
    void SetCellAlignment(int32_t value);
    void SetBkColorOn(bool value);
    void SetTextStyle(TkwDXFEntity* value);
    void SetTextColor(const TkwColorCAD& value);
    void SetDataType(int32_t value);
    // Index colour 7 turns the background off, any other on.
    void SetFillColor(const TkwColorCAD& value);
    void SetUnitType(int32_t value);
    void SetTextHeight(double value);
    void SetBorderColor(int32_t index, const TkwColorCAD& value);
    void SetBorderLineWeight(int32_t index, double value);
    void SetBorderVisible(int32_t index, bool value);
    // The edge flag of a border is set while any of its properties is the cell's own.
    void UpdateEdgeFlag(int32_t index);
    void UpdateEdgeFlags();
    // Visibility, colour and line weight of this cell's border against another's.
    bool SameBorder(int32_t index, const TkwAcadTableCell& other, int32_t otherIndex) const;

    TkwAcadTableCellStyle& CellProps() { return FCellProps; }
    const TkwAcadTableCellStyle& CellProps() const { return FCellProps; }

    uint64_t AttdefHandle() const { return FAttdefHandle; }
    void SetAttdefHandle(uint64_t value) { FAttdefHandle = value; }
    const std::string& AttdefValue() const { return FAttdefValue; }
    void SetAttdefValue(std::string_view value) { FAttdefValue = value; }
    bool AutoFit() const { return FAutoFit; }
    void SetAutoFit(bool value) { FAutoFit = value; }
    uint64_t BlockRecordHandle() const { return FBlockRecordHandle; }
    void SetBlockRecordHandle(uint64_t value) { FBlockRecordHandle = value; }
    float BlockScale() const { return FBlockScale; }
    void SetBlockScale(float value) { FBlockScale = value; }
    // Not owned: the drawing's field list keeps it.
    TkwDXFField* Field() const { return FField; }
    void SetField(TkwDXFField* value) { FField = value; }
    int32_t Flags() const { return FFlags; }
    void SetFlags(int32_t value) { FFlags = value; }
    bool IsTextType() const { return FIsTextType; }
    void SetIsTextType(bool value) { FIsTextType = value; }
    int32_t MergedHeight() const { return FMergedHeight; }
    void SetMergedHeight(int32_t value) { FMergedHeight = value; }
    int32_t MergedValue() const { return FMergedValue; }
    void SetMergedValue(int32_t value) { FMergedValue = value; }
    int32_t MergedWidth() const { return FMergedWidth; }
    void SetMergedWidth(int32_t value) { FMergedWidth = value; }
    int32_t NumAttdefs() const { return FNumAttdefs; }
    void SetNumAttdefs(int32_t value) { FNumAttdefs = value; }
    int32_t OverrideFlag() const { return FOverrideFlag; }
    void SetOverrideFlag(int32_t value) { FOverrideFlag = value; }
    float Rotation() const { return FRotation; }
    void SetRotation(float value) { FRotation = value; }
    int32_t SpanX() const { return FSpanX; }
    void SetSpanX(int32_t value) { FSpanX = value; }
    int32_t SpanY() const { return FSpanY; }
    void SetSpanY(int32_t value) { FSpanY = value; }
    const std::string& Text() const { return FText; }
    void SetText(std::string_view value) { FText = value; }
    bool VirtualEgdeFlag() const { return FVirtualEgdeFlag; }
    void SetVirtualEgdeFlag(bool value) { FVirtualEgdeFlag = value; }

private:
    friend class TkwDXFAcadTable;
    // The table style's cell style for this cell; null without a table style.
    const TkwAcadTableCellStyle* StyleCellStyle() const;
    bool UsesOwn(int32_t kind) const;
    bool UsesOwnBorder(int32_t index, int32_t kind) const;
    // Marks the kind, then unmarks it again when the style holds the same value.
    void MarkOverride(int32_t kind, bool sameAsStyle);
    void MarkBorderOverride(int32_t index, int32_t kind, bool sameAsStyle);

    TkwDXFAcadTable* FAcadTable;
    uint64_t FAttdefHandle = 0;
    std::string FAttdefValue;
    bool FAutoFit = false;
    uint64_t FBlockRecordHandle = 0;
    float FBlockScale = 0;
    TkwAcadTableCellStyle FCellProps;
    TkwAcadTableCellType FCellType = cttData;
    int32_t FCol;
    TkwDXFField* FField = nullptr;
    int32_t FFlags = 0;
    bool FIsTextType = true;
    int32_t FMergedHeight = 1;
    int32_t FMergedValue = 0;
    int32_t FMergedWidth = 1;
    int32_t FNumAttdefs = 0;
    int32_t FOverrideFlag = 0;
    float FRotation = 0;
    int32_t FRow;
    int32_t FSpanX = 0;
    int32_t FSpanY = 0;
    std::string FText;
    bool FVirtualEgdeFlag = false;
};

// TABLESTYLE: margins, flags and the formatting of data, title and header cells.
class TkwDXFAcadTableStyle : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFAcadTableStyle();

    std::string Description() const override { return FDescription; }
    void SetDescription(std::string_view value) override { FDescription = value; }
    int32_t Flags() const override { return FFlags; }
    void SetFlags(int32_t value) override { FFlags = value; }
    // Cell styles without a text style take STANDARD.
    void AfterLoad(TkwDXFConverter* converter) override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void ReleaseItems() override;

    TkwAcadTableCellStyle& GetCellStyle(TkwAcadTableCellType type) { return *FCellStyles[type]; }
    const TkwAcadTableCellStyle& GetCellStyle(TkwAcadTableCellType type) const {
        return *FCellStyles[type];
    }
    void SetCellStyle(TkwAcadTableCellType type, const TkwAcadTableCellStyle& value) {
        FCellStyles[type]->Assign(value);
    }
    int32_t FlowDirection() const { return FFlowDirection; }
    void SetFlowDirection(int32_t value) { FFlowDirection = value; }
    bool HeaderSuppressed() const { return FHeaderSuppressed; }
    void SetHeaderSuppressed(bool value) { FHeaderSuppressed = value; }
    bool TitleSuppressed() const { return FTitleSuppressed; }
    void SetTitleSuppressed(bool value) { FTitleSuppressed = value; }
    double HorzCellMargin() const { return FHorzCellMargin; }
    void SetHorzCellMargin(double value) { FHorzCellMargin = value; }
    double VertCellMargin() const { return FVertCellMargin; }
    void SetVertCellMargin(double value) { FVertCellMargin = value; }

private:
    std::array<std::unique_ptr<TkwAcadTableCellStyle>, 3> FCellStyles;
    std::string FDescription;
    int32_t FFlags = 0;
    int32_t FFlowDirection = 0;
    bool FHeaderSuppressed = false;
    double FHorzCellMargin = 0.06;
    bool FTitleSuppressed = false;
    double FVertCellMargin = 0.06;
};

class TkwDXFAcadTable : public TkwDXFInsert {
    KW_DECLARE_OBJECT_CLASS()
public:
    // The most cells a table may have: rows and columns come from files, and a grid beyond
    // this is refused (the table keeps its block and gets no cells).
    static constexpr int64_t MaxCells = int64_t(1) << 16;
    static constexpr std::string_view GeneratedBlockPrefix = "*TkwTbl";

    TkwDXFAcadTable();
    ~TkwDXFAcadTable() override;

    TkwCADEntities EntType() const override { return ceACADTable; }
    void BeforeFree() override;
    void ReleaseItems() override;
    void AfterLoad(TkwDXFConverter* converter) override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    // Empties the widths, heights and cells.
    using TkwDXFInsert::Clear;
    void Clear();
    int32_t AddCol();
    int32_t AddRow();
    void InsertCol(int32_t index);
    void InsertRow(int32_t index);
    void DeleteCol(int32_t index);
    void DeleteCols(int32_t from, int32_t to);
    void DeleteRow(int32_t index);
    void DeleteRows(int32_t from, int32_t to);
    // Rows first, then columns. A grid beyond maxCells (at most MaxCells) is refused: see
    // SizeWarning. A reader passes the most cells the rest of its file can describe.
    void Resize(int32_t cols, int32_t rows, int64_t maxCells = MaxCells);
    // Indexes are clamped into the table; the cell is made on first access. Null only while
    // the table has no cells.
    TkwAcadTableCell* GetCell(int32_t col, int32_t row);
    void SetCell(int32_t col, int32_t row, const TkwAcadTableCell& cell);
    double GetColWidth(int32_t index) const;
    double GetRowHeight(int32_t index) const;
    void SetColWidth(int32_t index, double value);
    void SetRowHeight(int32_t index, double value);
    double GetSizes(bool rowWanted, int32_t index) const {
        return rowWanted ? GetRowHeight(index) : GetColWidth(index);
    }
    void MergeCells(int32_t col, int32_t row, int32_t spanX, int32_t spanY);

    int32_t NumCols() const { return int32_t(FColWidth.size()); }
    int32_t NumRows() const { return int32_t(FRowHeight.size()); }
    void SetNumCols(int32_t value) { Resize(value, NumRows()); }
    void SetNumRows(int32_t value) { Resize(NumCols(), value); }
    // Why the grid was refused; empty while it was not.
    const std::string& SizeWarning() const { return FSizeWarning; }
    bool SizeRefused() const { return !FSizeWarning.empty(); }

    int32_t TableFlags() const { return FFlags; }
    void SetTableFlags(int32_t value) { FFlags = value; }
    uint8_t OverrideFlags() const { return FOverrideFlags; }
    void SetOverrideFlags(uint8_t value) { FOverrideFlags = value; }
    TkwDXFAcadTableStyle& Properties() { return *FProperties; }
    const TkwDXFAcadTableStyle& Properties() const { return *FProperties; }
    void SetProperties(const TkwDXFAcadTableStyle& value) { FProperties->AssignEntity(&value); }
    TkwDXFAcadTableStyle* Style() const;
    // Cells that do not override their text style take the new style's.
    void SetStyle(TkwDXFAcadTableStyle* value);
    void SetStyleLink(std::unique_ptr<TkwLinkObject> link) { FStyleItem.SetLink(std::move(link)); }
    bool LockGenerateBlock() const { return FLockGenerateBlock; }
    void SetLockGenerateBlock(bool value) { FLockGenerateBlock = value; }
    // Whether the block is to be generated: there is none, or it is one generated before.
    bool NeedsGeneratedBlock() const;
    // A new block named "*TkwTbl" and the next free number, in the BLOCKS section, as the
    // table's block.
    TkwDXFBlock* CreateTableBlock(TkwDXFConverter* converter);
    // A block of its own; none, or a generated one, is left to the generator.
    void SetTableBlockRecord(TkwDXFEntity* value);

    // The row height when the drawing gives none: its text size and 0.12.
    double DefaultRowHeight() const;

private:
    std::vector<double> FColWidth;
    int32_t FFlags = 0;
    uint8_t FOverrideFlags = 0;
    TkwOwned<TkwDXFAcadTableStyle> FProperties;
    std::vector<double> FRowHeight;
    std::vector<std::vector<std::unique_ptr<TkwAcadTableCell>>> FRows;
    bool FLockGenerateBlock = false;
    TkwTableItem FStyleItem;
    std::string FSizeWarning;
};

void RegisterAcadTableClasses();

}  // namespace ravlin
