/*
 * Turns the cells of a table into drawing entities and puts them in a block. GenerateBlock gets an
 * emptied or new block, then gathers fills, texts and border lines in three separate lists. It
 * adds them in that order, so a fill precedes the text and lines drawn over it. Border lines take
 * one pass for each direction, and both passes draw run ids from the same counter.
 */
#include "CAD/model/AcadTableGenerator.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "CAD/base/Boxes.h"
#include "CAD/model/AcadTable.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Field.h"
#include "CAD/model/Lines.h"
#include "CAD/model/MText.h"
#include "CAD/model/Solids.h"

namespace ravlin {

namespace {

// The anchor of an attachment (1..9: rows top, middle, bottom; columns left, centre, right).
TFPoint TableCellAnchor(int32_t attachment, const TFRect& r) {
    // Values outside 1..9 fall to the nearest end. Attachment 6 gives a = 5, so col 2 and row 1:
    // the right edge at middle height.
    const int32_t a = std::clamp(attachment, 1, 9) - 1;
    const int32_t col = a % 3, row = a / 3;
    const double x = col == 0 ? r.Left : (col == 1 ? (r.Left + r.Right) / 2 : r.Right);
    const double y = row == 0 ? r.Top : (row == 1 ? (r.Top + r.Bottom) / 2 : r.Bottom);
    return {x, y, 0};
}

// The text of the child field a cell's field code names after "_FldIdx", from its cache.
bool TableFieldText(TkwDXFConverter* conv, TkwDXFField* field, std::string& text) {
    // On false the caller's text is left untouched, so the cell keeps the text it had.
    const std::string& code = field->FieldCode();
    const size_t at = code.find("_FldIdx");
    // "_FldIdx" has 7 characters and one separator follows, so the number starts at offset 8:
    // "_FldIdx 2" gives child 2. A name with nothing after it fails here or in from_chars.
    if (at == std::string::npos || at + 8 > code.size()) return false;
    size_t index = 0;
    const char* first = code.data() + at + 8;
    // from_chars skips no blanks and takes no sign for an unsigned value, so the digit must stand
    // right after the single separator. Reading stops at the first non-digit.
    if (std::from_chars(first, code.data() + code.size(), index).ec != std::errc()) return false;
    if (index >= field->ChildFields().size()) return false;
    TkwDXFField* child = field->ChildFields()[index];
    if (!child || !conv->Holds(child)) return false;
    TkwCADExtendedData& cache = child->Cache();
    // The first cache item with code 301 wins; later ones are not looked at.
    for (int32_t i = 0; i < cache.DataCount(); ++i)
        if (cache.Item(i).ECode == 301) {
            text = cache.Item(i).Bytes;
            return true;
        }
    return false;
}

}  // namespace

TkwAcadTableGenerator::TkwAcadTableGenerator(TkwDXFConverter* converter, TkwDXFAcadTable* table)
    : FConv(converter), FAcadTable(table) {}

TkwDXFBlock* TkwAcadTableGenerator::GenerateBlock() {
    if (!FConv || !FAcadTable || !FAcadTable->NeedsGeneratedBlock()) return nullptr;
    TkwDXFBlock* block = FAcadTable->Block();
    // Both branches leave the table without a block, and it is not set back here: the caller gets
    // the block through the return value.
    if (block) {
        // The generated block is used again: emptied and taken from the table meanwhile.
        FAcadTable->SetBlock(nullptr);
        block->SetIsLoaded(false);
        block->Clear(true);
    } else {
        block = FAcadTable->CreateTableBlock(FConv);
        if (!block) return nullptr;
        FAcadTable->SetBlock(nullptr);
    }
    std::vector<TkwOwned<>> backgrounds, texts, lines;
    AddCellContents(backgrounds, texts);
    AddBorderLines(true, lines);
    AddBorderLines(false, lines);
    for (auto* list : {&backgrounds, &texts, &lines})
        for (TkwOwned<>& entity : *list) {
            // The raw pointer is taken before the move empties the owner. After the move it is
            // used only when the returned index shows that the block took the entity.
            TkwDXFEntity* raw = entity.get();
            FConv->DoCreate(raw);
            if (AddOwnedEntity(block, std::move(entity)) >= 0) FConv->Loads(raw);
        }
    // The block is loaded last, when its entities have been added and loaded.
    FConv->Loads(block);
    return block;
}

void TkwAcadTableGenerator::AddCellContents(std::vector<TkwOwned<>>& backgrounds,
                                            std::vector<TkwOwned<>>& texts) {
    for (int32_t r = 0; r < FAcadTable->NumRows(); ++r)
        for (int32_t c = 0; c < FAcadTable->NumCols();) {
            // Cells covered by a merge are passed one at a time; the base cell stands for the
            // whole merged area.
            TkwAcadTableCell* cell = FAcadTable->GetCell(c, r);
            if (!cell->IsBaseCell()) {
                ++c;
                continue;
            }
            // The sum is made in 64 bits so a huge merged width cannot overflow, and the minimum
            // of 1 keeps the loop moving. Column 2 with width 3 in a table of 4 columns gives 4,
            // which ends the row.
            c = int32_t(std::min<int64_t>(int64_t(c) + std::max(cell->MergedWidth(), 1),
                                          FAcadTable->NumCols()));
            if (cell->BkColorOn()) {
                const TFRect m = cell->GetMergedRect();
                TkwOwned<TkwDXFSolid> solid = MakeEntity<TkwDXFSolid>();
                // A SOLID takes its corners in zigzag order, the two bottom ones left then right.
                // Going round the rectangle instead would draw a bow tie.
                solid->SetPoint({m.Left, m.Top, 0});
                solid->SetPoint1({m.Right, m.Top, 0});
                solid->SetPoint2({m.Left, m.Bottom, 0});
                solid->SetPoint3({m.Right, m.Bottom, 0});
                solid->SetColorCAD(cell->FillColor());
                solid->SetLayer(FAcadTable->Layer());
                backgrounds.push_back(std::move(solid));
            }
            TkwDXFField* field = cell->Field();
            // A cell with a held field gets a text whatever its type and even when empty. A cached
            // value found for it is written back to the cell before the text is made.
            if (field && FConv->Holds(field)) {
                std::string text;
                if (TableFieldText(FConv, field, text)) cell->SetText(text);
                if (TkwOwned<> made = CreateCellText(*cell)) texts.push_back(std::move(made));
            } else if (cell->IsTextType() && !cell->Text().empty()) {
                if (TkwOwned<> made = CreateCellText(*cell)) texts.push_back(std::move(made));
            }
        }
}

// Places the text in two steps: it is loaded at the wanted anchor to get its real box, then
// shifted by the difference.
TkwOwned<> TkwAcadTableGenerator::CreateCellText(TkwAcadTableCell& cell) {
    TkwOwned<TkwDXFMText> text = MakeEntity<TkwDXFMText>();
    const int32_t align = std::clamp(cell.CellAlignment(), 1, 9);
    text->SetHyphenation(true);
    text->SetHeight(cell.TextHeight());
    text->SetText(cell.Text());
    text->SetAlign(uint8_t(align));
    text->SetStyle(cell.TextStyle());
    text->SetColorCAD(cell.TextColor());
    text->SetAngle(cell.Rotation());
    const TkwDXFAcadTableStyle& own = FAcadTable->Properties();
    TFRect r = cell.GetMergedRect();
    // Margins shrink the merged rectangle on all four sides; Y grows upwards, so the top goes down
    // and the bottom up.
    r.Left += own.HorzCellMargin();
    r.Right -= own.HorzCellMargin();
    r.Top -= own.VertCellMargin();
    r.Bottom += own.VertCellMargin();
    text->SetRectWidth(float(r.Right - r.Left));
    const TFPoint wanted = TableCellAnchor(align, r);
    text->SetPoint(wanted);
    FConv->Loads(text.get());
    // The laid-out box is put exactly at the anchor of the cell.
    const TFRect box = text->Box();
    // Without a usable box the text stays at the plain anchor.
    if (!IsBadFRect(box)) {
        const TFPoint measured = TableCellAnchor(align, box);
        // The point moves against the error: wanted 10 and measured 10.5 give 9.5. GenerateBlock
        // loads the text again after this.
        text->SetPoint({wanted.X + (wanted.X - measured.X), wanted.Y + (wanted.Y - measured.Y), 0});
    }
    return text;
}

void TkwAcadTableGenerator::AddBorderLines(bool horizontal, std::vector<TkwOwned<>>& lines) {
    const int32_t cols = FAcadTable->NumCols(), rows = FAcadTable->NumRows();
    if (cols == 0 || rows == 0) return;
    // Lines across the walking direction, edges along it.
    const int32_t lineCount = (horizontal ? rows : cols) + 1;
    // A table of 3 rows and 2 columns has 4 horizontal lines of 2 edges and 3 vertical lines of 3
    // edges.
    const int32_t edgeCount = horizontal ? cols : rows;
    const int32_t firstSide = horizontal ? kCellBorderTop : kCellBorderLeft;
    const int32_t lastSide = horizontal ? kCellBorderBottom : kCellBorderRight;
    // GetCell takes the column first, so the two indexes swap with the direction.
    auto cellAt = [&](int32_t line, int32_t edge) {
        return horizontal ? FAcadTable->GetCell(edge, line) : FAcadTable->GetCell(line, edge);
    };
    TkwDXFEntity* defpoints = FConv->LayerByName("DEFPOINTS");
    double across = 0;
    for (int32_t line = 0; line < lineCount; ++line) {
        std::vector<TkwBorderEdge> edges(static_cast<size_t>(edgeCount));
        for (int32_t e = 0; e < edgeCount; ++e) {
            TkwBorderEdge& edge = edges[size_t(e)];
            // The outer lines have a cell on one side only, and no merge can cross them, so their
            // span is 0.
            if (line == 0) {
                edge = {0, cellAt(0, e), firstSide, 0};
            } else if (line == lineCount - 1) {
                edge = {0, cellAt(line - 1, e), lastSide, 0};
            } else {
                TkwAcadTableCell* earlier = cellAt(line - 1, e);
                TkwAcadTableCell* later = cellAt(line, e);
                const bool takeEarlier =
                    !later->GetBorderVisible(firstSide) && earlier->GetBorderVisible(lastSide);
                edge = {0, takeEarlier ? earlier : later, takeEarlier ? lastSide : firstSide,
                        horizontal ? earlier->SpanY() : earlier->SpanX()};
            }
        }
        // Runs of equal visible borders share an id.
        const TkwBorderEdge* ref = nullptr;
        auto visible = [](const TkwBorderEdge& e) {
            return e.Cell->GetBorderVisible(e.Border) && e.Span < 1;
        };
        for (TkwBorderEdge& edge : edges) {
            const bool shown = visible(edge);
            // Each edge is compared with the last one outside a merge. Edges inside a merge leave
            // ref alone, so ids 5, 0, 5 can occur; the 0 between them still splits the drawing
            // into two lines.
            if (ref && shown && visible(*ref)) {
                edge.RunId = edge.Cell->SameBorder(edge.Border, *ref->Cell, ref->Border)
                                 ? ref->RunId
                                 : ++FRunIds;
                ref = &edge;
            } else if (shown) {
                // Incrementing before use makes the first id 1, which keeps visible runs apart
                // from 0 and -1.
                edge.RunId = ++FRunIds;
                ref = &edge;
            } else if (edge.Span < 1) {
                edge.RunId = -1;
                ref = &edge;
            } else {
                edge.RunId = 0;
            }
        }
        ++FRunIds;
        // One LINE a run.
        double along = 0;
        // Ids 4, 4, -1 over column widths 10, 10, 5 give one line from 0 to 20 and one from 20 to
        // 25.
        for (size_t e = 0; e < edges.size();) {
            const int32_t id = edges[e].RunId;
            const double start = along;
            size_t end = e;
            while (end < edges.size() && edges[end].RunId == id) {
                along += horizontal ? FAcadTable->GetColWidth(int32_t(end))
                                    : -FAcadTable->GetRowHeight(int32_t(end));
                ++end;
            }
            // A stretch inside a merge draws nothing, but along has already moved past it.
            if (id != 0) {
                TkwOwned<TkwDXFLine> segment = MakeEntity<TkwDXFLine>();
                if (horizontal) {
                    segment->SetPoint({start, across, 0});
                    segment->SetPoint1({along, across, 0});
                } else {
                    segment->SetPoint({across, start, 0});
                    segment->SetPoint1({across, along, 0});
                }
                // The first edge speaks for the whole run, since each later edge of a visible run
                // matched the one before it.
                const TkwBorderEdge& first = edges[e];
                if (id < 0) {
                    segment->SetLayer(defpoints);
                    segment->SetColorCAD({acIndexColor, 8, {}});
                } else {
                    segment->SetColorCAD(first.Cell->GetBorderColor(first.Border));
                    segment->SetLineWeight(first.Cell->GetBorderLineWeight(first.Border));
                }
                lines.push_back(std::move(segment));
            }
            e = end;
        }
        // The last line has no row or column after it, so asking for its size would go past the
        // table.
        if (line < lineCount - 1)
            across += horizontal ? -FAcadTable->GetRowHeight(line) : FAcadTable->GetColWidth(line);
    }
}

}  // namespace ravlin
