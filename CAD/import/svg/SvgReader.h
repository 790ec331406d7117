#pragma once
// The SVG reader: parses a document with the library's XML parser into SVG node objects and
// turns them into elements of the SVG drawing model inside a TkwSVGConverter. It also serves
// the nodes: the style sheet, the units of lengths, reference look-up and progress.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/XmlParser.h"
#include "CAD/model/Entity.h"
#include "platform/core/Exception.h"

namespace platform {
class TStream;
}

namespace ravlin {

class TkwCADStyleFill;
class TkwDXFBlock;
class TkwDXFEntity;
class TkwSVGContainer;
class TkwSVGConverter;
class TkwSVGGroup;
class TsvgNode;

class EsvgParsedError : public platform::Exception {
public:
    EsvgParsedError() : platform::Exception("Parsing error") {}
};

class EsvgLoadError : public platform::Exception {
public:
    EsvgLoadError() : platform::Exception("Loading error") {}
};

// The screen the percentages of a document without a size refer to.
inline constexpr double kSvgScreenWidth = 1024;
inline constexpr double kSvgScreenHeight = 768;

// The factor that turns a number with the unit into user units (96 per inch). Percentages are
// of the size (axis 0 its width, 1 its height, 2 its diagonal over the square root of 2); em is
// the font size; ex is no unit.
double SvgUnitFactor(TkwUnitsOfMeasurements unit, int32_t axis, double fontSize,
                     const TF2DPoint& percentBase);

class TsvgReader {
public:
    // Elements nested deeper than this are not converted: the walk and the model recurse.
    static constexpr int32_t kMaxNesting = 200;
    // Copies the uses of one document make, with all their reloads, at most.
    static constexpr int64_t kMaxDocumentCopies = 20000;

    // Makes the definitions group in the database; stream may be null for a reader that only
    // serves nodes.
    TsvgReader(TkwSVGConverter& converter, platform::TStream* stream);
    virtual ~TsvgReader();
    TsvgReader(const TsvgReader&) = delete;
    TsvgReader& operator=(const TsvgReader&) = delete;

    // Parses and converts the stream. A document the parser rejects leaves the drawing empty;
    // an exception of the parser raises EsvgParsedError, one while converting EsvgLoadError
    // (after the progress end, keeping what was built). A stop ends it quietly.
    virtual void ReadFile();

    TkwSVGConverter& Conv() const { return FConv; }
    TkwSVGGroup* Defs() const { return FDefs; }

    // ----- the walk
    void ProcessNode(TkwSVGContainer* owner, TkwNodeSample& node);
    void ProcessChildren(TkwSVGContainer* owner, TkwNodeSample& node);
    // A new element attached to the database, in owner's block (the drawing's model block
    // without one) and inheriting from owner.
    template <class T>
    T* CreateNodeEntity(TkwSVGContainer* owner);
    void AdoptNodeEntity(TkwOwned<> made, TkwSVGContainer* entity, TkwSVGContainer* owner);
    // Takes an element made in its owner over into the definitions group.
    void MoveToDefinitions(TkwSVGContainer* entity);
    // Frees the element with its block; null does nothing.
    void RemoveEntity(TkwSVGContainer* entity);
    // In the definitions, then in the owner group, then at the top of the drawing; a miss is
    // retried once after the walk.
    TkwSVGContainer* FindEntityByID(TkwSVGContainer* owner, std::string_view id);

    // The element of the document with the id, while a document is read; null otherwise.
    TkwNodeSample* FindNodeByID(std::string_view id) const;
    // An element's character data, then that of each child in order.
    std::string CollectNodeText(TkwNodeSample& node) const;

    // An image element made: from the kMaxImages-th image of a document on, every picture is
    // turned into a bitmap, the ones registered before too.
    static constexpr size_t kMaxImages = 1024;
    void RegisterImage(TkwSVGContainer* entity);

    // ----- paint servers
    // Registers the fill under the id unless the id holds one already; answers the one held.
    TkwCADStyleFill* RegisterPaintServer(std::string_view id,
                                         std::unique_ptr<TkwCADStyleFill> fill);
    // The paint server of the id, null when there is none. A gradient of the document not
    // converted yet is read now; anything else not registered yet stays without one.
    const TkwCADStyleFill* GetPaintServer(std::string_view id);

    // ----- the style sheet: one line "key=declarations" a rule, sorted, no line twice
    // The declarations of the first rule of the key in sorted order; false when none has it.
    bool FindStyleRule(std::string_view key, std::string& declarations) const;
    void AddStyleRule(std::string_view key, std::string_view declarations);
    const std::set<std::string>& Styles() const { return FStyles; }

    // ----- units
    double UnitFactor(TkwUnitsOfMeasurements unit, int32_t axis, double fontSize) const;
    // The outermost svg's width and height: the base of percentages inside it.
    void SetDocumentSize(const TF2DPoint& size);
    const std::optional<TF2DPoint>& DocumentSize() const { return FSVGSize; }

    // The attribute queue lent to a node while it applies its attributes.
    std::vector<std::pair<TkwNodeSample*, TkwTagID>>& GetBufferList(size_t capacity);

    // Progress: stage, done, count; at most once per 5 % of the elements.
    TkwProgressEvent OnProgress;
    bool IsStopped() const;
    void SetMessage(std::string_view text);

protected:
    // The node class of each element name; a reader for a narrower purpose may add its own.
    virtual void RegisterNodeClasses(TkwParser& parser);
    // Reads the document from the stream.
    void ReadStream(platform::TStream& stream);

    platform::TStream* FStream = nullptr;

private:
    void LoadEntities(TkwParser& parser);
    void WalkDocument(TkwParser& parser);
    void ReadStyleSheets(TkwNodeSample& node, int32_t depth);
    void RemoveEmptyBlocks();
    bool ResolveLinks(TkwDXFEntity* block, int32_t depth);
    void LoadsSvgContainers(TkwDXFEntity* block, int32_t depth);
    void ResolvePendingLinks();
    void StepProgress();

    TkwSVGConverter& FConv;
    TkwSVGGroup* FDefs = nullptr;
    TkwParser* FParser = nullptr;
    // The images whose pictures keep their formats so far; unused once the limit was reached.
    std::vector<TkwStoreRef> FImages;
    bool FImagesConverted = false;
    // Gradients read ahead of their place, each for a reference of the one before.
    int32_t FPaintNesting = 0;
    std::set<std::string> FStyles;
    std::optional<TF2DPoint> FSVGSize;
    std::vector<std::pair<TkwNodeSample*, TkwTagID>> FBufferList;
    bool FCounting = false;
    bool FSVGReload = false;
    int32_t FNesting = 0;
    int32_t FNodesAnalize = 0, FNodesAnalizing = 0, FNodesCounter = 0, FNodesStep = 0;
};

// Inflates the gzip stream (within the library's unpacking limit) and reads the result; a
// stream that does not inflate leaves the drawing empty.
class TsvgReaderZip : public TsvgReader {
public:
    using TsvgReader::TsvgReader;
    void ReadFile() override;
};

template <class T>
T* TsvgReader::CreateNodeEntity(TkwSVGContainer* owner) {
    TkwOwned<T> made = MakeEntity<T>();
    T* entity = made.get();
    AdoptNodeEntity(std::move(made), entity, owner);
    return entity;
}

}  // namespace ravlin
