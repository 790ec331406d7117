#pragma once
// The drawing database an SVG document is read into: a plain drawing database with the text
// style SVG texts start from, the clip outlines and paint servers the document defines by id,
// and the stop flag and progress message of the load running into it.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "CAD/model/Converter.h"

namespace ravlin {

class TkwCADStyleFill;
class TkwSVGGroup;

using TkwSvgOutlines = std::vector<std::vector<TFPoint>>;

class TkwSVGConverter : public TkwDXFConverter {
public:
    TkwSVGConverter();
    ~TkwSVGConverter() override;

    // The sections and the standard text style in Arial; SVG texts use no SHX fonts.
    void InitializeDrawing() override;
    // Marks the running load to end; another thread may call it.
    void StopLoading() override { FStopped = true; }
    bool Stopped() const { return FStopped; }
    void ResetStopped() { FStopped = false; }

    // The outlines of a clip path by its id (letter case ignored); the first stored of an id
    // wins, null when none has it.
    const TkwSvgOutlines* FindClipOutlines(std::string_view id) const;
    void AddClipOutlines(std::string_view id, TkwSvgOutlines outlines);

    // Paint servers (gradients and patterns) by id, letter case ignored; the first of an id
    // stays. A server may be named before its fill is known (null), and is filled in later.
    bool HasPaintServer(std::string_view id) const;
    const TkwCADStyleFill* PaintServer(std::string_view id) const;
    // The fill the id holds from now on: the one given, or the one it held before.
    TkwCADStyleFill* AddPaintServer(std::string_view id, std::unique_ptr<TkwCADStyleFill> fill);
    // A pattern's elements need the database until they are gone.
    void BeforeDestroy() override;

    // The folder of the document's file: images the document names as files are read from it
    // and below it only. Empty for a document that came from no file.
    const std::string& DocumentFolder() const { return FDocumentFolder; }
    void SetDocumentFolder(std::string_view folder) { FDocumentFolder = folder; }
    // The least number the next anonymous block of an element is named by.
    uint64_t NextBlockNumber() const { return FNextBlockNumber; }
    void SetNextBlockNumber(uint64_t value) { FNextBlockNumber = value; }

    // The progress message of the load ("Loading file...", "Loading entities...").
    std::string FMsg;
    int32_t FCodePage = 0;

private:
    struct NoCaseLess {
        bool operator()(std::string_view a, std::string_view b) const;
        using is_transparent = void;
    };
    std::multimap<std::string, TkwSvgOutlines, NoCaseLess> FClipPolyPolylines;
    std::map<std::string, std::unique_ptr<TkwCADStyleFill>, NoCaseLess> FGradientStyles;
    std::atomic<bool> FStopped = false;
    std::string FDocumentFolder;
    uint64_t FNextBlockNumber = 0;
};

// The hidden definitions group "*DEFS" of a reader: its block "*DEFS" is held by the group, and
// the group by a block "*BLOCK_DEF" that nothing inserts, so what it holds is drawn only where
// it is named.
TkwSVGGroup* CreateDefinitionGroup(TkwSVGConverter& converter);

}  // namespace ravlin
