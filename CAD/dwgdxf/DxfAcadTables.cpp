/*
 * Reads tables and table styles from the group codes of a DXF file, one code at a time. For a
 * table, ReadProperty offers each code to the cell value record, then to the table, then to the
 * current cell, and passes what none of them takes to the insert it is based on. The first two
 * steps move the shared state: the row and column index, and the flags for the table's own section
 * and an open value record. Handles of the style and block are kept until Apply looks them up. A
 * table style works alike, with group 7 moving on to the next cell style.
 */
#include "CAD/dwgdxf/DxfAcadTables.h"

#include <algorithm>

#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Field.h"

namespace ravlin {

namespace {

TkwColorCAD TableIndexColor(int32_t index) {
    return {acIndexColor, uint32_t(index), {}};
}

// Hundredths of a millimetre; the negative values (by layer, by block) stay as they are.
double TableLineWeight(int32_t value) {
    // A value of 25 gives 0.25, while -1 stays -1.
    return value > 0 ? value / 100.0 : value;
}

// The codes of a table's cell values.
bool IsTableCellCode(int32_t code) {
    switch (code) {
        case 1:
        case 3:
        case 7:
        case 140:
        case 144:
        case 145:
        case 170:
        case 283:
        case 300:
        case 331:
        case 340:
        case 344:
            return true;
        default:
            return (code >= 63 && code <= 69) || (code >= 172 && code <= 179) ||
                   (code >= 274 && code <= 279) || (code >= 284 && code <= 289);
    }
}

// The most cells the rest of the file can describe: each cell starts with a pair of its own
// (group 171), of three bytes at the least.
int64_t CellsLeft(const TdxfReader& AReader) {
    // With 3000 bytes left at most 1000 cells are allowed, and never more than MaxCells. Resize
    // gets this limit so that a huge row or column count in a small file does not reserve cells
    // the file cannot fill.
    return int64_t(std::min<size_t>(AReader.BytesLeft() / 3, TkwDXFAcadTable::MaxCells));
}

}  // namespace

// ---- ACAD_TABLE ----

TkwDXFAcadTable* TdxfAcadTable::Table() const {
    return dynamic_cast<TkwDXFAcadTable*>(FEnt);
}

TkwAcadTableCell* TdxfAcadTable::Cell() const {
    TkwDXFAcadTable* table = Table();
    return table ? table->GetCell(FColIndex, FRowIndex) : nullptr;
}

bool TdxfAcadTable::ReadTableValue(TdxfReader& AReader) {
    TkwDXFAcadTable* table = Table();
    const int32_t code = AReader.Code();
    switch (code) {
        // Before the table's own data 41 is the reference's scale.
        case 40:
            if (!FIsTableSubClass) return false;
            table->Properties().SetHorzCellMargin(AReader.FloatValue());
            return true;
        case 41:
            if (!FIsTableSubClass) return false;
            table->Properties().SetVertCellMargin(AReader.FloatValue());
            return true;
        case 70:
            table->Properties().SetFlowDirection(AReader.IntValue());
            return true;
        case 90:
            table->SetTableFlags(AReader.IntValue());
            return true;
        case 91:
            // Rows and columns come in separate groups, so each resizes with the other's present
            // count. Once the column widths are complete FEofCommon is set and the size no longer
            // changes.
            if (!FEofCommon)
                table->Resize(table->NumCols(), AReader.IntValue(), CellsLeft(AReader));
            return true;
        case 92:
            // Before the table's own data group 92 belongs to the entity.
            if (!FIsTableSubClass) return false;
            if (!FEofCommon)
                table->Resize(AReader.IntValue(), table->NumRows(), CellsLeft(AReader));
            return true;
        case 93:
        case 94:
        case 95:
        case 96:
            // The four groups set neighbouring bits: a 1 in group 93 adds 1, in group 95 adds 4.
            // Bits already set remain.
            if (!FEofCommon)
                table->SetOverrideFlags(uint8_t(table->OverrideFlags() |
                                                (uint32_t(AReader.IntValue()) << (code - 93))));
            return true;
        case 100:
            // Answers false though it has noted the section, so that the base class sees the
            // marker as well.
            FIsTableSubClass = Trimmed(AReader.Value()) == "AcDbTable";
            return false;
        case 141:
            if (table->NumRows() > 0) {
                table->SetRowHeight(FRowIndex, AReader.FloatValue());
                // After the last row the index returns to 0, which is where the cells have to
                // start.
                if (++FRowIndex >= table->NumRows()) FRowIndex = 0;
            }
            return true;
        case 142:
            if (table->NumCols() > 0 && FColIndex >= 0) {
                table->SetColWidth(FColIndex, AReader.FloatValue());
                if (++FColIndex >= table->NumCols()) {
                    // With the last width read the index goes to -1, so the first cell's group 171
                    // brings it to 0. Later groups 142 are taken without effect while it stays
                    // there.
                    FColIndex = -1;
                    FEofCommon = true;
                }
            }
            return true;
        case 171: {
            // Group 171 opens a cell, and the codes after it belong to that cell. With 3 columns
            // the index goes 0, 1, 2; the next step reaches 3, so it returns to 0 and the row goes
            // up by one.
            if (++FColIndex >= table->NumCols()) {
                FColIndex = 0;
                ++FRowIndex;
            }
            if (TkwAcadTableCell* cell = Cell()) cell->SetIsTextType(AReader.IntValue() == 1);
            return true;
        }
        case 280:
            table->Properties().SetTitleSuppressed(AReader.IntValue() == 1);
            return true;
        case 281:
            table->Properties().SetHeaderSuppressed(AReader.IntValue() == 1);
            return true;
        case 342:
            FTableStyleHandle = AReader.HandleValue();
            return true;
        case 343:
            FBlockRecordHandle = AReader.HandleValue();
            return true;
        default:
            return false;
    }
}

bool TdxfAcadTable::ReadCellValue(TdxfReader& AReader) {
    const int32_t code = AReader.Code();
    TkwAcadTableCell* cell = Cell();
    // A table without cells reads its cell values to nothing.
    if (!cell) return IsTableCellCode(code);
    // Starts at 65, not 64 as in a table style, because 64 is the cell's text colour. Border
    // colours thus get the indexes 1 to 5, while line weights and visibility below use 0 to 5.
    if (code >= 65 && code <= 69) {
        cell->SetBorderColor(code - 64, TableIndexColor(AReader.IntValue()));
        return true;
    }
    if (code >= 274 && code <= 279) {
        cell->SetBorderLineWeight(code - 274, TableLineWeight(AReader.IntValue()));
        return true;
    }
    if (code >= 284 && code <= 289) {
        cell->SetBorderVisible(code - 284, AReader.IntValue() == 1);
        return true;
    }
    switch (code) {
        case 1:
        case 3:
            // Long texts come in several groups, so each part is added to the text so far.
            cell->SetText(cell->Text() + AReader.UValue());
            return true;
        case 7:
            // A name that finds no style leaves the cell's text style alone.
            if (TkwDXFEntity* style = AReader.GetStyles(Trimmed(AReader.StrValue())))
                cell->SetTextStyle(style);
            return true;
        case 63:
            cell->SetFillColor(TableIndexColor(AReader.IntValue()));
            return true;
        case 64:
            cell->SetTextColor(TableIndexColor(AReader.IntValue()));
            return true;
        case 140:
            cell->SetTextHeight(AReader.FloatValue());
            return true;
        case 144:
            cell->SetBlockScale(float(AReader.FloatValue()));
            return true;
        case 145:
            cell->SetRotation(float(AReader.FloatValue()));
            return true;
        case 170:
            cell->SetCellAlignment(AReader.IntValue());
            return true;
        case 172:
            cell->SetFlags(AReader.IntValue());
            return true;
        case 173:
            cell->SetMergedValue(AReader.IntValue());
            return true;
        case 174:
            cell->SetAutoFit(AReader.IntValue() == 1);
            return true;
        case 175:
            cell->SetMergedWidth(AReader.IntValue());
            return true;
        case 176:
            cell->SetMergedHeight(AReader.IntValue());
            return true;
        case 177:
            cell->SetOverrideFlag(AReader.IntValue());
            return true;
        case 178:
            cell->SetVirtualEgdeFlag(AReader.IntValue() == 1);
            return true;
        case 179:
            cell->SetNumAttdefs(AReader.IntValue());
            return true;
        case 283:
            cell->SetBkColorOn(AReader.IntValue() == 1);
            return true;
        case 300:
            cell->SetAttdefValue(AReader.UValue());
            return true;
        case 331:
            cell->SetAttdefHandle(AReader.HandleValue());
            return true;
        case 340:
            cell->SetBlockRecordHandle(AReader.HandleValue());
            return true;
        case 344:
            // The field is looked up at once, not in Apply; a handle that finds no field sets
            // null.
            cell->SetField(dynamic_cast<TkwDXFField*>(AReader.GetHFields(AReader.HandleValue())));
            return true;
        default:
            return false;
    }
}

// A string value stands in group 1 (and 2 and 3 for its long parts); any value, a number or a
// date as well, stands as its formatted text in 302. The record's other groups (data type, raw
// value, format) are not the table's own, though they share its group codes.
bool TdxfAcadTable::ReadCellValueRecord(TdxfReader& AReader) {
    const int32_t code = AReader.Code();
    if (!FInCellValue) {
        // Group 301 with any other text does not open a record and goes on to the other readers.
        if (code != 301 || Trimmed(AReader.Value()) != "CELL_VALUE") return false;
        FInCellValue = true;
        FValueString = false;
        return true;
    }
    TkwAcadTableCell* cell = Cell();
    switch (code) {
        case 1:
        case 2:
        case 3:
            FValueString = true;
            if (cell) cell->SetText(cell->Text() + AReader.UValue());
            break;
        case 302:
            // Used only when the record has given no string so far and the cell has no text yet;
            // otherwise the same content would stand twice or replace the text.
            if (cell && !FValueString && cell->Text().empty()) cell->SetText(AReader.UValue());
            break;
        case 304:
            FInCellValue = false;
            break;
        default:
            break;
    }
    // Until group 304 closes the record every code is taken, used or not. Otherwise a group 91
    // inside it would pass for the table's row count.
    return true;
}

void TdxfAcadTable::ReadProperty(TdxfReader& AReader) {
    // The order matters: the value record comes first because it shares codes with the table and
    // the cell. Without a table entity all codes go to the base class.
    if (Table() &&
        (ReadCellValueRecord(AReader) || ReadTableValue(AReader) || ReadCellValue(AReader)))
        return;
    TdxfInsert::ReadProperty(AReader);
}

void TdxfAcadTable::Apply(TdxfReader& AReader) {
    TdxfInsert::Apply(AReader);
    TkwDXFAcadTable* table = Table();
    if (!table) return;
    if (FTableStyleHandle != 0) {
        // A style that cannot be found yet is kept as a link by handle, and the table takes
        // ownership of that link.
        if (auto* style =
                dynamic_cast<TkwDXFAcadTableStyle*>(AReader.GetHTableStyles(FTableStyleHandle)))
            table->SetStyle(style);
        else
            table->SetStyleLink(std::make_unique<TkwLinkObject>(FTableStyleHandle, lodtHandle));
    }
    if (FBlockRecordHandle != 0)
        if (TkwDXFEntity* record = AReader.GetHBlockRecords(FBlockRecordHandle))
            table->SetTableBlockRecord(record);
}

// ---- TABLESTYLE ----

void TdxfAcadTableStyle::ReadProperty(TdxfReader& AReader) {
    auto* style = dynamic_cast<TkwDXFAcadTableStyle*>(FEnt);
    if (!style) return TdxfCustomDictionaryItem::ReadProperty(AReader);
    const int32_t code = AReader.Code();
    // The clamp keeps the index within the three cell types, whatever it is before the first group
    // 7. The reference is bound before the switch, so it still means the old style when group 7
    // moves on.
    TkwAcadTableCellStyle& cells =
        style->GetCellStyle(TkwAcadTableCellType(std::clamp(FCellTypeIndex, 0, 2)));
    // Here 64 is a border too, so colours, line weights and visibility all map to borders 0 to 5.
    if (code >= 64 && code <= 69)
        return cells.SetBorderColor(code - 64, TableIndexColor(AReader.IntValue()));
    if (code >= 274 && code <= 279)
        return cells.SetBorderLineWeight(code - 274, TableLineWeight(AReader.IntValue()));
    if (code >= 284 && code <= 289)
        return cells.SetBorderVisible(code - 284, AReader.IntValue() == 1);
    switch (code) {
        case 3:
            style->SetDescription(AReader.UValue());
            break;
        case 7: {
            // Each group 7 begins the next cell style, and the index stays at 2 after the third.
            // It moves on even without a converter, so the codes that follow still reach the right
            // style.
            FCellTypeIndex = std::min(FCellTypeIndex + 1, 2);
            TkwDXFConverter* conv = AReader.Conv();
            if (conv)
                style->GetCellStyle(TkwAcadTableCellType(FCellTypeIndex))
                    .SetTextStyle(conv->StyleByName(Trimmed(AReader.StrValue())));
            break;
        }
        case 40:
            style->SetHorzCellMargin(AReader.FloatValue());
            break;
        case 41:
            style->SetVertCellMargin(AReader.FloatValue());
            break;
        case 70:
            style->SetFlowDirection(AReader.IntValue());
            break;
        case 71:
            style->SetFlags(AReader.IntValue());
            break;
        case 280:
            style->SetTitleSuppressed(AReader.IntValue() == 1);
            break;
        case 281:
            style->SetHeaderSuppressed(AReader.IntValue() == 1);
            break;
        case 62:
            cells.SetTextColor(TableIndexColor(AReader.IntValue()));
            break;
        case 63:
            cells.SetFillColor(TableIndexColor(AReader.IntValue()));
            break;
        case 90:
            cells.SetDataType(AReader.IntValue());
            break;
        case 91:
            cells.SetUnitType(AReader.IntValue());
            break;
        case 140:
            cells.SetTextHeight(AReader.FloatValue());
            break;
        case 170:
            cells.SetCellAlignment(AReader.IntValue());
            break;
        case 283:
            cells.SetBkColorOn(AReader.IntValue() == 1);
            break;
        default:
            TdxfCustomDictionaryItem::ReadProperty(AReader);
            break;
    }
}

void TdxfAcadTableStyle::Apply(TdxfReader& AReader) {
    TdxfCustomDictionaryItem::Apply(AReader);
    // Group 2 is a fallback: a name the entity already has is not overwritten.
    if (FEnt && FEnt->Name().empty()) FEnt->SetName(Trimmed(Text(2)));
}

}  // namespace ravlin
