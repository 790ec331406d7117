#pragma once
// Builds the block of an ACAD_TABLE from its cells: a SOLID under each cell with a background,
// an MTEXT for each text, and LINEs along the cell borders joined into the longest runs of equal
// borders. Borders not shown are drawn on DEFPOINTS in colour 8, which is never plotted. Block
// coordinates are table coordinates: the top-left corner at the origin, columns to +X, rows to -Y.
#include <cstdint>
#include <vector>

#include "CAD/model/Entity.h"

namespace ravlin {

class TkwAcadTableCell;
class TkwDXFAcadTable;
class TkwDXFBlock;

class TkwAcadTableGenerator {
public:
    TkwAcadTableGenerator(TkwDXFConverter* converter, TkwDXFAcadTable* table);

    // The block filled: the table's own generated block emptied, else a new one. Null when the
    // table has a block of its own.
    TkwDXFBlock* GenerateBlock();

private:
    // One piece of a border line: the cell whose border gives its look, and the run it is in
    // (a positive id for a visible run, -1 not shown, 0 inside a merge).
    struct TkwBorderEdge {
        int32_t RunId = 0;
        TkwAcadTableCell* Cell = nullptr;
        int32_t Border = 0;
        int32_t Span = 0;
    };

    void AddCellContents(std::vector<TkwOwned<>>& backgrounds, std::vector<TkwOwned<>>& texts);
    TkwOwned<> CreateCellText(TkwAcadTableCell& cell);
    // Border lines of one direction into lines.
    void AddBorderLines(bool horizontal, std::vector<TkwOwned<>>& lines);

    TkwDXFConverter* FConv;
    TkwDXFAcadTable* FAcadTable;
    int32_t FRunIds = 0;
};

}  // namespace ravlin
