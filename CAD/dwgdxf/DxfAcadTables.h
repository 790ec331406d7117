#pragma once
// Readers of ACAD_TABLE entities and TABLESTYLE objects. Both are long lists of codes applied
// to the model as they are read: a table's cells follow one another through group 171, and a
// style's three cell kinds (data, title, header) through group 7.
#include <cstdint>

#include "CAD/dwgdxf/DxfBlocks.h"
#include "CAD/dwgdxf/DxfDictionaries.h"
#include "CAD/model/AcadTable.h"

namespace ravlin {

class TdxfAcadTable : public TdxfInsert {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    TkwDXFAcadTable* Table() const;
    // The cell the values read stand for; null while the table has no cells.
    TkwAcadTableCell* Cell() const;
    bool ReadTableValue(TdxfReader& AReader);
    bool ReadCellValue(TdxfReader& AReader);
    // From R2007 a cell keeps its value in a record of its own, 301 "CELL_VALUE" to 304
    // "ACVALUE_END"; true for every group of that record.
    bool ReadCellValueRecord(TdxfReader& AReader);

    uint64_t FBlockRecordHandle = 0;
    int32_t FColIndex = 0;
    // The part every table has, ended by the last column width, is over.
    bool FEofCommon = false;
    bool FIsTableSubClass = false;
    int32_t FRowIndex = 0;
    uint64_t FTableStyleHandle = 0;
    bool FInCellValue = false;
    // The value record gave the cell its text as a string (group 1).
    bool FValueString = false;
};

class TdxfAcadTableStyle : public TdxfCustomDictionaryItem {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    // Before the first group 7, the data cells.
    int32_t FCellTypeIndex = -1;
};

}  // namespace ravlin
