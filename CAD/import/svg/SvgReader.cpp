/*
 * Turns an SVG document into CAD entities: it parses the stream into a node tree, walks the tree
 * and lets the known nodes create their entities in the converter's drawing. The same code walks
 * twice, first with FCounting set to count the elements for the progress, then with it clear to
 * build. Style sheets are read before elements, and a node is given the reader before it creates
 * anything. A lookup by id that misses sets FSVGReload, and open links are then tried again once
 * the whole document is built.
 */
#include "CAD/import/svg/SvgReader.h"

#include <cmath>
#include <exception>
#include <functional>

#include "CAD/base/TextUtils.h"
#include "CAD/base/Unzip.h"
#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgGroups.h"
#include "CAD/import/svg/SvgPaintNodes.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/import/svg/SvgShapeNodes.h"
#include "CAD/import/svg/SvgStructureNodes.h"
#include "CAD/import/svg/SvgTextNodes.h"
#include "CAD/model/Blocks.h"
#include "platform/core/Streams.h"

namespace ravlin {

namespace {

template <class T>
TkwNodeFactory NodeOf() {
    return [] { return std::make_unique<T>(); };
}

// The element names the reader knows, each with its node class.
const std::pair<const char*, TkwNodeFactory>* NodeClassTable(size_t& count) {
    // Built once, on the first call. The names are kept in lower case, also those SVG writes as
    // linearGradient or clipPath; a new entry has to follow that form.
    static const std::pair<const char*, TkwNodeFactory> table[] = {
        {"a", NodeOf<TsvgNode_A>()},
        {"svg", NodeOf<TsvgNode_SVG>()},
        {"g", NodeOf<TsvgNode_G>()},
        {"defs", NodeOf<TsvgNode_DEFS>()},
        {"symbol", NodeOf<TsvgNode_SYMBOL>()},
        {"style", NodeOf<TsvgNode_STYLE>()},
        {"use", NodeOf<TsvgNode_USE>()},
        {"switch", NodeOf<TsvgNode_SWITCH>()},
        {"clippath", NodeOf<TsvgNode_CLIPPATH>()},
        {"circle", NodeOf<TsvgNode_CIRCLE>()},
        {"ellipse", NodeOf<TsvgNode_ELLIPSE>()},
        {"line", NodeOf<TsvgNode_LINE>()},
        {"rect", NodeOf<TsvgNode_RECT>()},
        {"polyline", NodeOf<TsvgNode_POLYLINE>()},
        {"polygon", NodeOf<TsvgNode_POLYGON>()},
        {"path", NodeOf<TsvgNode_PATH>()},
        {"image", NodeOf<TsvgNode_IMAGE>()},
        {"lineargradient", NodeOf<TsvgNode_LGRADIENT>()},
        {"radialgradient", NodeOf<TsvgNode_RGRADIENT>()},
        {"pattern", NodeOf<TsvgNode_PATTERN>()},
        {"text", NodeOf<TsvgNode_TEXT>()},
        {"tspan", NodeOf<TsvgNode_TSPAN>()},
        {"tref", NodeOf<TsvgNode_TREF>()},
        {"textpath", NodeOf<TsvgNode_TEXTPATH>()},
        {"html", NodeOf<TkwNodeHTML>()},
        {"head", NodeOf<TkwNodeHTML>()},
        {"body", NodeOf<TkwNodeHTML>()},
    };
    count = std::size(table);
    return table;
}

bool IsGroupType(TsvgEntity type) {
    return type == svgGroup || type == svgGroupDim;
}

// ResolveLinks casts elements of these types to TkwSVGLink and looks up their target.
bool IsLinkType(TsvgEntity type) {
    return type == svgLink || type == svgTextPath || type == svgUse;
}

// Counts one level of nesting for the span of a step.
struct Nest {
    // Refers to the reader's own counter, so the level is given back on every way out, an
    // exception included.
    int32_t& depth;
    explicit Nest(int32_t& d) : depth(++d) {}
    ~Nest() { --depth; }
};

}  // namespace

// Answers the user units in one of the given unit, at 96 to the inch: 10 mm are 10 * 96 / 25.4,
// about 37.8. A percentage depends on the axis: 0 takes the width, 1 the height, and any other
// value the diagonal divided by the root of 2. For a base of 300 by 400 the diagonal is 500, so
// one percent is 5 / 1.414, about 3.54. A base without extent gives 0.
double SvgUnitFactor(TkwUnitsOfMeasurements unit, int32_t axis, double fontSize,
                     const TF2DPoint& percentBase) {
    switch (unit) {
        case umPR: {
            const double w = percentBase.X, h = percentBase.Y;
            if (axis == 0) return w * 0.01;
            if (axis == 1) return h * 0.01;
            const double d = w * w + h * h;
            return d > 1e-9 ? std::sqrt(d) * 0.01 / std::sqrt(2.0) : 0;
        }
        case umMM:
            return 96 / 25.4;
        case umCM:
            return 960 / 25.4;
        case umM:
            return 96000 / 25.4;
        case umIN:
            return 96;
        case umPT:
            return 96.0 / 72;
        case umPC:
            return 16;
        case umEM:
            return fontSize;
        default:
            return 1;
    }
}

TsvgReader::TsvgReader(TkwSVGConverter& converter, platform::TStream* stream)
    : FStream(stream), FConv(converter) {
    FDefs = CreateDefinitionGroup(converter);
}

TsvgReader::~TsvgReader() {
    FConv.FMsg.clear();
}

// ---------------------------------------------------------------------------------------------
// Reading

void TsvgReader::RegisterNodeClasses(TkwParser& parser) {
    // Has to run before the parser loads, because the classes registered here decide which
    // elements ProcessNode converts.
    size_t count = 0;
    const auto* table = NodeClassTable(count);
    for (size_t i = 0; i < count; ++i) parser.RegisterClass(table[i].first, table[i].second);
}

void TsvgReader::ReadFile() {
    SetMessage("Loading file...");
    if (FStream) ReadStream(*FStream);
}

// Failures come out as two exceptions: EsvgParsedError when the parser throws, EsvgLoadError when
// building the entities does. A parse that answers false, or a stop by the user, ends quietly
// before any progress event of the entity phase.
void TsvgReader::ReadStream(platform::TStream& stream) {
    TkwParser parser;
    parser.OnProgress = OnProgress;
    parser.StopRead = [this] { return IsStopped(); };
    RegisterNodeClasses(parser);
    bool parsed = false;
    try {
        parsed = parser.LoadFromStream(stream);
    } catch (...) {
        throw EsvgParsedError();
    }
    if (!parsed || IsStopped()) return;
    FNodesAnalize = FNodesAnalizing = FNodesCounter = FNodesStep = 0;
    SetMessage("Loading entities...");
    if (OnProgress) OnProgress(psStarting, 0, 100);
    // The failure is only noted at first, so that psEnding follows psStarting even for a load that
    // fails.
    bool failed = false;
    TkwSvgCopyBudget copies(kMaxDocumentCopies);
    FParser = &parser;
    // The parser is a local of this method, so FParser must be null again when it goes, also on an
    // exception. FindNodeByID then answers null instead of following a dead pointer.
    struct Forget {
        TkwParser*& parser;
        ~Forget() { parser = nullptr; }
    } forget{FParser};
    try {
        LoadEntities(parser);
    } catch (...) {
        failed = true;
    }
    if (OnProgress) OnProgress(psEnding, 100, 100);
    if (failed) throw EsvgLoadError();
}

void TsvgReaderZip::ReadFile() {
    if (!FStream) return;
    platform::TMemoryStream packed;
    packed.LoadFromStream(*FStream);
    platform::TMemoryStream plain;
    std::string name;
    // One that does not inflate, or would inflate beyond the limit, reads as nothing.
    if (GUnzipStream(packed, plain, name) == 0) return;
    plain.SetPosition(0);
    platform::TStream* source = FStream;
    // Puts the caller's stream back even if the base class throws, as FStream would otherwise
    // point at the local plain stream. Being declared after plain, it is destroyed before it.
    struct Restore {
        platform::TStream*& stream;
        platform::TStream* saved;
        ~Restore() { stream = saved; }
    } restore{FStream, source};
    FStream = &plain;
    TsvgReader::ReadFile();
}

void TsvgReader::LoadEntities(TkwParser& parser) {
    FSVGReload = false;
    FSVGSize.reset();
    FCounting = true;
    WalkDocument(parser);
    FCounting = false;
    // Five percent of the elements, rounded down: 1000 give a step of 50, and fewer than 20 give
    // 0, which reports each one.
    FNodesStep = 5 * FNodesCounter / 100;
    WalkDocument(parser);
    RemoveEmptyBlocks();
    // FindEntityByID raised the flag if a lookup failed during the walk, as it does for a link
    // that stands before its target.
    if (FSVGReload && !IsStopped()) ResolvePendingLinks();
}

void TsvgReader::WalkDocument(TkwParser& parser) {
    // Every style sheet of the document is known before the first element is converted.
    const TkwNodeList& roots = parser.ROOT();
    for (int32_t i = 0; i < roots.Count(); ++i)
        if (TkwNodeSample* node = roots.GetNode(i)) ReadStyleSheets(*node, 0);
    for (int32_t i = 0; i < roots.Count(); ++i)
        if (TkwNodeSample* node = roots.GetNode(i)) ProcessNode(nullptr, *node);
}

// Descends through nodes of any class, so a style sheet is found even inside an element that
// ProcessNode skips. While counting it only adds to the total; in the second walk it reads the
// sheet and steps the progress, which keeps the two in line.
void TsvgReader::ReadStyleSheets(TkwNodeSample& node, int32_t depth) {
    auto* svg = node.ClassID() == 1 ? dynamic_cast<TsvgNode*>(&node) : nullptr;
    if (svg && svg->SVGNodeID() == niSTYLE) {
        if (FCounting) {
            ++FNodesCounter;
        } else {
            svg->SetReader(this);
            svg->ReadStyleElement();
            StepProgress();
        }
        return;
    }
    if (depth > TkwParser::kMaxDepth) return;
    for (int32_t i = 0; i < node.ChildNodesCount(); ++i)
        if (TkwNodeSample* child = node.GetChildNode(i)) ReadStyleSheets(*child, depth + 1);
}

void TsvgReader::ProcessChildren(TkwSVGContainer* owner, TkwNodeSample& node) {
    for (int32_t i = 0; i < node.ChildNodesCount(); ++i)
        if (TkwNodeSample* child = node.GetChildNode(i)) ProcessNode(owner, *child);
}

void TsvgReader::ProcessNode(TkwSVGContainer* owner, TkwNodeSample& node) {
    if (IsStopped()) return;
    if (node.NodeType() == ntDocument) {
        if (!SameTextAscii(node.Name(), "xml")) return;
        // 65001 is UTF-8, which stands when the declaration names no encoding.
        int32_t codePage = 65001;
        if (TkwNodeSample* encoding = node.GetAttributeByName("encoding"))
            GetCodePageByCharsetName(encoding->ValueAsStr(), codePage);
        FConv.HeadVarStructPtr()->CodePage = codePage;
        return;
    }
    // An element at the nesting limit is left out with its whole subtree, in both walks alike.
    if (node.NodeType() != ntElement || FNesting >= kMaxNesting) return;
    Nest nest(FNesting);
    const uint32_t classId = node.ClassID();
    // Such a node makes no entity and is not counted. Its children are walked without an owner, so
    // what they create goes to the model space block.
    if (classId == 2) return ProcessChildren(nullptr, node);
    auto* svg = classId == 1 ? dynamic_cast<TsvgNode*>(&node) : nullptr;
    // Elements of no registered class (title, metadata, mask...) go with all they hold.
    if (!svg) return;
    // The owner does not matter here, since nothing is created. In the building walk this method
    // does not descend itself; that is up to CreateEntity.
    if (FCounting) {
        ++FNodesCounter;
        return ProcessChildren(nullptr, node);
    }
    svg->SetReader(this);
    // An element joins its owner as it is made (see AdoptNodeEntity), so that what was built
    // stays in the drawing when a later element fails.
    svg->CreateEntity(owner);
    StepProgress();
}

// Ownership moves to the converter first; from then on the bare entity pointer is used and relies
// on the converter keeping the object. The converter and owner are set before the entity enters a
// block. Without an owner it goes to the model space.
void TsvgReader::AdoptNodeEntity(TkwOwned<> made, TkwSVGContainer* entity, TkwSVGContainer* owner) {
    FConv.Adopt(std::move(made));
    entity->AttachConverter(&FConv);
    entity->SetSvgOwner(owner);
    TkwDXFEntity* target = owner ? owner : FConv.ModelSpaceBlock();
    if (target) target->AddEntity(entity);
}

void TsvgReader::MoveToDefinitions(TkwSVGContainer* entity) {
    if (!entity || !FDefs) return;
    TkwSVGContainer* owner = entity->SvgOwner();
    TkwDXFEntity* from = owner ? owner->OwnBlock() : FConv.ModelSpaceBlock();
    if (from) from->RemoveEntity(entity);
    // The entity has already left its former block, so if the definitions refuse it, it is dropped
    // rather than left in no block.
    if (FDefs->AddEntity(entity) < 0) RemoveEntity(entity);
}

void TsvgReader::RemoveEntity(TkwSVGContainer* entity) {
    if (entity) FConv.DropObject(entity);
}

// Definitions win over the owner's own group, and that over the model space, so the first match in
// this order hides later ones with the same id.
TkwSVGContainer* TsvgReader::FindEntityByID(TkwSVGContainer* owner, std::string_view id) {
    TkwSVGContainer* found = FDefs ? FindSvgEntityByID(id, FDefs->OwnBlock()) : nullptr;
    if (!found && dynamic_cast<TkwSVGGroup*>(owner))
        found = FindSvgEntityByID(id, owner->OwnBlock());
    if (!found) found = FindSvgEntityByID(id, FConv.ModelSpaceBlock());
    if (!found) FSVGReload = true;
    return found;
}

// ---------------------------------------------------------------------------------------------
// After the walk

void TsvgReader::RemoveEmptyBlocks() {
    TkwDXFGroup* blocks = FConv.GetSection(csBlocks);
    if (!blocks) return;
    // Gathered first and deleted afterwards, so that deleting does not disturb the indices of the
    // loop.
    std::vector<TkwDXFBlock*> empty;
    for (int32_t i = blocks->Count() - 1; i >= 0; --i) {
        auto* block = dynamic_cast<TkwDXFBlock*>(blocks->GetEntity(i));
        // Layout blocks stay even when empty, and so does a block something still refers to.
        if (block && !block->Layout() && !block->HasReferences() && block->Count() == 0)
            empty.push_back(block);
    }
    for (TkwDXFBlock* block : empty) FConv.DeleteBlock(block, true);
}

// Answers whether at least one open link found its target, so the caller can skip the reload
// otherwise. Links that already have a target are left alone.
bool TsvgReader::ResolveLinks(TkwDXFEntity* block, int32_t depth) {
    if (!block || depth > kMaxNesting) return false;
    bool resolved = false;
    for (int32_t i = 0; i < block->Count(); ++i) {
        auto* element = dynamic_cast<TkwSVGContainer*>(block->GetEntity(i));
        if (!element) continue;
        const TsvgEntity type = element->GetSVGType();
        if (IsGroupType(type)) {
            // The operator does not short-circuit, so later groups are searched even after a link
            // has been resolved.
            resolved |= ResolveLinks(element->OwnBlock(), depth + 1);
        } else if (IsLinkType(type)) {
            auto* link = dynamic_cast<TkwSVGLink*>(element);
            if (!link || link->Eref()) continue;
            TkwSVGContainer* found = FindEntityByID(link->SvgOwner(), link->Href());
            // A link may not point at itself, and the target must be of a class the link accepts;
            // otherwise it stays open.
            if (found && found != link && link->IsErefClass(*found)) {
                link->SetEref(found);
                resolved = true;
            }
        }
    }
    return resolved;
}

void TsvgReader::LoadsSvgContainers(TkwDXFEntity* block, int32_t depth) {
    if (!block || depth > kMaxNesting) return;
    for (int32_t i = 0; i < block->Count(); ++i) {
        auto* element = dynamic_cast<TkwSVGContainer*>(block->GetEntity(i));
        if (!element) continue;
        // The contents of a group are loaded before the group itself.
        if (IsGroupType(element->GetSVGType())) LoadsSvgContainers(element->OwnBlock(), depth + 1);
        FConv.Loads(element);
    }
}

void TsvgReader::ResolvePendingLinks() {
    if (FConv.LayoutsCount() == 0) return;
    bool resolved = false;
    // Definitions go first and are loaded again before the model is searched, since links in the
    // model may refer to them. The model is searched in any case, and it is loaded again even if
    // only a definition changed.
    if (FDefs && ResolveLinks(FDefs->OwnBlock(), 0)) {
        TkwDXFBlock* defs = FDefs->OwnBlock();
        LoadsSvgContainers(defs, 0);
        FConv.Loads(defs);
        FConv.Loads(FDefs);
        defs->SetIsLoaded(false);
        resolved = true;
    }
    TkwDXFEntity* model = FConv.ModelSpaceBlock();
    if (ResolveLinks(model, 0)) resolved = true;
    if (!resolved) return;
    LoadsSvgContainers(model, 0);
    FConv.DoExtents();
}

// ---------------------------------------------------------------------------------------------
// Serving the nodes

void TsvgReader::RegisterImage(TkwSVGContainer* entity) {
    auto* image = dynamic_cast<TkwSVGImageEnt*>(entity);
    if (!image) return;
    // Once the limit has been reached, further images are converted as they arrive. Until then
    // they are only listed; the one that fills the list converts them all, itself included.
    if (FImagesConverted) return image->ConvertToBitmap();
    FImages.push_back(FConv.RefOf(image));
    if (FImages.size() < kMaxImages) return;
    // Images made inside clip paths may be gone again.
    for (const TkwStoreRef ref : FImages)
        if (auto* listed = dynamic_cast<TkwSVGImageEnt*>(FConv.Resolve(ref))) {
            listed->ConvertToBitmap();
            FConv.Loads(listed);
        }
    FImages.clear();
    FImagesConverted = true;
}

TkwCADStyleFill* TsvgReader::RegisterPaintServer(std::string_view id,
                                                 std::unique_ptr<TkwCADStyleFill> fill) {
    return FConv.AddPaintServer(id, std::move(fill));
}

// Builds a gradient on demand from the node tree, so a shape can use one defined further down. An
// id that belongs to no gradient node is registered with a null fill, which is why HasPaintServer
// is asked separately from the value.
const TkwCADStyleFill* TsvgReader::GetPaintServer(std::string_view id) {
    if (FConv.HasPaintServer(id)) return FConv.PaintServer(id);
    auto* node = dynamic_cast<TsvgNode*>(FindNodeByID(id));
    const TkwSVGNodeID kind = node ? node->SVGNodeID() : niDefault;
    if (kind != niLGRADIENT && kind != niRGRADIENT) {
        RegisterPaintServer(id, nullptr);
        return nullptr;
    }
    // Creating a gradient may lead back here for another one. This ends such a chain, a circular
    // one included.
    if (FPaintNesting >= kMaxNesting) return nullptr;
    Nest nest(FPaintNesting);
    node->SetReader(this);
    node->CreateEntity(nullptr);
    return FConv.PaintServer(id);
}

TkwNodeSample* TsvgReader::FindNodeByID(std::string_view id) const {
    return FParser ? TkwParser::FindNode(id, &FParser->ROOT()) : nullptr;
}

std::string TsvgReader::CollectNodeText(TkwNodeSample& node) const {
    std::string text;
    // Depth first, without recursion: the document may nest as deep as the parser allows.
    std::vector<TkwNodeSample*> stack{&node};
    while (!stack.empty()) {
        TkwNodeSample* at = stack.back();
        stack.pop_back();
        if (at->NodeType() != ntElement) continue;
        text += at->TextAsStr();
        // Pushed last to first, so the stack hands them out in document order: a node with text x
        // and children y and z gives xyz.
        for (int32_t i = at->ChildNodesCount() - 1; i >= 0; --i)
            if (TkwNodeSample* child = at->GetChildNode(i)) stack.push_back(child);
    }
    return text;
}

bool TsvgReader::FindStyleRule(std::string_view key, std::string& declarations) const {
    // Rules are kept as sorted lines of key, equals sign and declarations. For the key rect the
    // search starts at "rect=", so "rect=fill:red" answers "fill:red", while a key such as rect2
    // does not match. With several lines for one key the first in the set's order is answered;
    // without a match declarations is left untouched.
    std::string prefix(key);
    prefix += '=';
    auto it = FStyles.lower_bound(prefix);
    if (it == FStyles.end() || it->compare(0, prefix.size(), prefix) != 0) return false;
    declarations = it->substr(prefix.size());
    return true;
}

void TsvgReader::AddStyleRule(std::string_view key, std::string_view declarations) {
    std::string line(key);
    line += '=';
    line += declarations;
    FStyles.insert(std::move(line));
}

double TsvgReader::UnitFactor(TkwUnitsOfMeasurements unit, int32_t axis, double fontSize) const {
    // Percentages refer to the screen size until the document size is known.
    return SvgUnitFactor(unit, axis, fontSize,
                         FSVGSize.value_or(TF2DPoint{kSvgScreenWidth, kSvgScreenHeight}));
}

void TsvgReader::SetDocumentSize(const TF2DPoint& size) {
    SetOptionalPoint(FSVGSize, size);
}

std::vector<std::pair<TkwNodeSample*, TkwTagID>>& TsvgReader::GetBufferList(size_t capacity) {
    // One list serves all callers: each call empties it, so a caller must be done with its
    // contents before anything else asks for the list.
    FBufferList.clear();
    FBufferList.reserve(capacity);
    return FBufferList;
}

bool TsvgReader::IsStopped() const {
    return FConv.Stopped();
}

void TsvgReader::SetMessage(std::string_view text) {
    FConv.FMsg = text;
}

void TsvgReader::StepProgress() {
    ++FNodesAnalizing;
    // Reports only when more than a step has passed since the last report: with a step of 50 at
    // elements 51, 102 and so on.
    if (FNodesAnalizing - FNodesAnalize <= FNodesStep) return;
    FNodesAnalize = FNodesAnalizing;
    if (OnProgress) OnProgress(psRunning, FNodesAnalizing, FNodesCounter);
}

}  // namespace ravlin
