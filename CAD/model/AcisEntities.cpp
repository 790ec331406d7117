/*
 * Keeps the ACIS data of a solid as lines, one text or binary bytes, and turns it into a B-rep
 * tree and then a mesh. AfterLoad starts this when there is no tree: ParseSat fills the tree
 * through a creator that also draws wire entities, then asks for the mesh. BuildMesh walks the
 * tree and MeshFace feeds each face to the mesher. The position of a face in FIndexFaceMap is its
 * segment index, and an index face entity later uses it to have that one face meshed again. The
 * list holds plain pointers into the tree, so both have to be dropped together.
 */
#include "CAD/model/AcisEntities.h"

#include <span>
#include <string_view>

#include "CAD/acis/SatBinToText.h"
#include "CAD/base/TextUtils.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Lines.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFACISEntity, TkwBrepEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFRegion, TkwDXFACISEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFBody, TkwDXFACISEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwDXF3dSolid, TkwDXFACISEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFACISIndexFace, TkwBrepEntity, {})

namespace {

// Colour index 0 is ByBlock, so what is drawn with it takes the colour of the insert.
const TkwColorCAD kAcisByBlock{acIndexColor, 0, {}};
// The deviation a solid is meshed with after parsing.
constexpr double kAcisMeshDeviation = 0.001;
// A face with more loops than this is begun with a flag that tells the mesher so.
constexpr size_t kAcisManyLoops = 50;

// Blank lines are kept, CRLF counts as one break, and a final break adds no empty line:
// "a\r\n\r\nb\n" gives "a", "" and "b".
std::vector<std::string> AcisTextLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

// Switches the mesher off on this thread while alive.
struct AcisMesherOffInThread {
    AcisMesherOffInThread() { DisableTolvaneInThread(); }
    ~AcisMesherOffInThread() { EnableTolvaneInThread(); }
    // A copy would run the destructor twice and switch the mesher on while the first guard is
    // still alive.
    AcisMesherOffInThread(const AcisMesherOffInThread&) = delete;
    AcisMesherOffInThread& operator=(const AcisMesherOffInThread&) = delete;
};

}  // namespace

// ----- TkwDXFACISEntity

void TkwDXFACISEntity::BeforeFree() {
    TkwBrepEntity::BeforeFree();
    FProprietaryData.clear();
    FText = {};
    FBinary = {};
    FMarked.reset();
}

// Drops the tree but keeps the ACIS data, so a later AfterLoad can parse again. Shrinking gives
// back spare capacity, not lines.
void TkwDXFACISEntity::ReleaseItems() {
    TkwBrepEntity::ReleaseItems();
    DropTree();
    FProprietaryData.shrink_to_fit();
}

// Fills the mutable cache from the text or, failing that, from the binary bytes. A failed
// conversion leaves it empty and is tried again on the next call. Being const does not make the
// first call read-only, so callers on several threads need their own lock.
const std::vector<std::string>& TkwDXFACISEntity::ProprietaryData() const {
    if (FProprietaryData.empty() && !FText.empty()) SplitSatLines(FText, FProprietaryData);
    if (FProprietaryData.empty() && !FBinary.Bytes.empty()) {
        TkwSATBinToTxtConv converter(FBinary.Bytes.data(), FBinary.Bytes.size());
        if (converter.Convert(FBinary.Delimiter, FBinary.EofStr))
            FProprietaryData = converter.TakeSatStrings();
    }
    return FProprietaryData;
}

void TkwDXFACISEntity::DropTree() {
    // The list goes first because its pointers lead into the tree freed on the next line.
    FIndexFaceMap.clear();
    FBrepRoot.reset();
    FParcingConverter = nullptr;
}

// The other two forms are cleared so that one source of data remains. Dropping the tree is what
// makes AfterLoad parse again.
void TkwDXFACISEntity::SetProprietaryData(std::vector<std::string> lines) {
    FProprietaryData = std::move(lines);
    FText = {};
    FBinary = {};
    FMarked.reset();
    DropTree();
}

void TkwDXFACISEntity::SetProprietaryText(std::string text) {
    // This call empties FText as well, so the new text has to be stored after it.
    SetProprietaryData({});
    FText = std::move(text);
}

// The ACIS data stays: AfterLoad calls this just before parsing that same data.
void TkwDXFACISEntity::Clear(bool doFree) {
    TkwBrepEntity::Clear(doFree);
    DropTree();
}

void TkwDXFACISEntity::AssignEntity(const TkwDXFEntity* source) {
    TkwBrepEntity::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFACISEntity*>(source);
    if (!s) return;
    Clear(true);
    // This must come before the text and bytes are copied, because it clears both. The tree and
    // the marked records are not copied; the copy parses its own data in AfterLoad.
    SetProprietaryData(s->FProprietaryData);
    FText = s->FText;
    FBinary = s->FBinary;
    FEncoded = s->FEncoded;
    FProprietaryDataDecoded = s->FProprietaryDataDecoded;
    FDelimiter = s->FDelimiter;
    FEofStr = s->FEofStr;
    FSATDirect = s->FSATDirect;
    FIncorrectAttribsChecked = s->FIncorrectAttribsChecked;
}

void TkwDXFACISEntity::LoadFromMemory(const uint8_t* mem, size_t size, bool satDirect) {
    // Old data and tree go before the input is looked at, so null, empty or unconvertible input
    // leaves the entity without data.
    Clear(true);
    SetProprietaryData({});
    if (!mem || size == 0) return;
    const std::span<const uint8_t> bytes(mem, size);
    if (IsACISBinary(bytes)) {
        TkwSATBinToTxtConv converter(mem, size);
        auto marked = std::make_unique<TkwSatMarkedRecords>();
        // A failed conversion returns before the bytes are stored or the flags below are set.
        if (!converter.ConvertForParse(FDelimiter, FEofStr, *marked)) return;
        // The bytes are copied, so the caller's memory may go after the call. The delimiter and
        // end mark are kept beside them, so later setter calls do not change how these bytes are
        // read.
        FBinary = {{mem, mem + size}, FDelimiter, FEofStr};
        FMarked = std::move(marked);
    } else {
        FProprietaryData =
            AcisTextLines(std::string_view(reinterpret_cast<const char*>(mem), size));
        if (FProprietaryData.empty()) return;
    }
    FProprietaryDataDecoded = true;
    FIncorrectAttribsChecked = true;
    FSATDirect = satDirect;
}

void TkwDXFACISEntity::AfterLoad(TkwDXFConverter* converter) {
    FBox = EmptyFRect();
    // The layer is the entity's own, else that of its pen, else layer "0" when there is a
    // converter.
    if (!Layer()) {
        if (FPen && FPen->Layer())
            SetLayer(FPen->Layer());
        else if (converter)
            SetLayer(converter->LayerByName("0"));
    }
    // The root is made before the parse, so even data that yields nothing leaves an empty tree.
    // Later calls then skip the parse until the tree is dropped.
    if (!FBrepRoot) {
        Clear(true);
        FBrepRoot = std::make_unique<TkwBrepRoot>();
        FParcingConverter = converter;
        ParseSat(converter);
    }
    TkwBrepEntity::AfterLoad(converter);
}

void TkwDXFACISEntity::ParseSat(TkwDXFConverter* converter) {
    // Binary data's records are decoded text: lines marked encoded since are read as such.
    const bool binary = !FBinary.Bytes.empty() && FProprietaryDataDecoded;
    // A text not split yet is read where it lies.
    const bool text = !binary && FProprietaryData.empty() && !FText.empty();
    // ProprietaryData is asked last because it may split or convert the data; the binary and text
    // routes avoid that cost. Binary data no longer marked decoded does go through it and is
    // parsed as lines.
    if (!converter || (!binary && !text && ProprietaryData().empty())) return;
    // An earlier parse dropped the records, so they are made again from the kept bytes.
    if (binary && !FMarked) {
        TkwSATBinToTxtConv records(FBinary.Bytes.data(), FBinary.Bytes.size());
        FMarked = std::make_unique<TkwSatMarkedRecords>();
        records.ConvertForParse(FBinary.Delimiter, FBinary.EofStr, *FMarked);
    }
    TkwSATParser parser;
    parser.TolvaneAvailable = IsTolvaneAvailable();
    parser.DrawingR2004OrLater = converter->HeadVarStruct().Version >= acR2004;
    TkwSatCreatorEntity creator(&parser, converter, this);
    {
        // The parser reads the lines lent for the parse, not a copy of them; they come back
        // however the parse ends.
        TkwSatData data;
        // Declared after data, so it is destroyed first, while data still holds the lines to give
        // back. The owner is null on the binary and text routes, where no lines were lent.
        struct TLent {
            std::vector<std::string>* Owner;
            TkwSatData& Data;
            ~TLent() {
                if (Owner) *Owner = std::move(Data.Lines);
            }
        } lent{binary || text ? nullptr : &FProprietaryData, data};
        if (binary)
            data.Marked = FMarked.get();
        else if (text)
            data.Text = FText;
        else
            data.Lines = std::move(FProprietaryData);
        data.Decoded = FProprietaryDataDecoded;
        data.SATDirect = FSATDirect;
        data.Delimiter = FDelimiter;
        data.EofStr = FEofStr;
        // The handler calls the base Clear by its qualified name: this class's own Clear would
        // also drop the tree that the mesh call below works on.
        try {
            parser.Parse(data, *FBrepRoot, &creator);
        } catch (const std::exception&) {
            // What the broken data made goes; the tree keeps what was read.
            TkwBrepEntity::Clear(true);
        }
    }
    // Made again from the bytes for another parse.
    FMarked.reset();
    // The creator has two bases, so its address is turned into the base pointer before it goes
    // into an untyped slot. Whoever reads the slot must cast back to that same base.
    TkwCreatorEntityBase* base = &creator;
    // This array, the parser and the creator live on the stack, so the mesh data is good only
    // until this method returns.
    void* meshParam[3] = {base, nullptr, nullptr};
    TkwInitTolvaneData mesh{};
    mesh.DrawWireFunc = &TkwCreatorEntityBase::WireSegmentCallback;
    mesh.DrawISOFunc = &TkwCreatorEntityBase::IsoSegmentCallback;
    mesh.Self = &parser;
    mesh.Creator = base;
    mesh.MeshParam = meshParam;
    mesh.BeginSegment = &TkwCreatorEntityBase::BeginSegmentCallback;
    mesh.EndSegment = &TkwCreatorEntityBase::EndSegmentCallback;
    // The mesh is asked for after a failed parse too, with whatever the tree holds. The group is
    // loaded after that, once the mesh call has added its entities.
    GetMeshBrep(mesh, kAcisMeshDeviation);
    converter->LoadsGroup(this);
}

void TkwDXFACISEntity::BuildMesh(TkwBrepMeshParams& params) {
    auto* creator = static_cast<TkwCreatorEntityBase*>(params.Data.Creator);
    // One face is found by its segment index. An index out of range or a face without a kept
    // context produces nothing here.
    if (params.SingleFace) {
        const int32_t index = params.Data.IndexFaceMap;
        if (index >= 0 && static_cast<size_t>(index) < FIndexFaceMap.size()) {
            PkwContext context = FIndexFaceMap[index]->GetContex();
            if (context->Context) {
                SafeInitParser(context, BrepDeviationParam(params.Deviation));
                SafeEndMakeShape(context, &params.Data);
            }
        }
    } else if (FBrepRoot && creator) {
        // Indexes are given out in walking order, so a full build starts the list afresh.
        FIndexFaceMap.clear();
        // Index -1 marks a segment that stands for no face: one for the whole model and, inside
        // it, one for each shell. Each BeginSegment needs its EndSegment to keep the nesting
        // right.
        creator->BeginSegment(kAcisByBlock, -1, "");
        for (const auto& body : FBrepRoot->Body())
            for (const auto& lump : body->Lumps())
                for (const auto& shell : lump->Shell()) {
                    creator->BeginSegment(kAcisByBlock, -1, "");
                    // Faces without a surface are skipped and take no index.
                    for (const auto& face : shell->Face())
                        if (face->Sufface()) MeshFace(*body, *face, params, *creator);
                    creator->EndSegment();
                }
        creator->EndSegment();
    }
    TkwBrepEntity::BuildMesh(params);
}

// Takes a short way when the face has a kept context. Otherwise it begins a shape, adds the
// surface, adds one wire for each loop and ends the shape, in that order.
void TkwDXFACISEntity::MeshFace(const TkwBody& body, TkwBrepFace& face, TkwBrepMeshParams& params,
                                TkwCreatorEntityBase& creator) {
    PkwContext context = face.GetContex();
    const int32_t deviation = BrepDeviationParam(params.Deviation);
    // The face is pushed first, so its index is the new size less one: 0 for the first face. Doing
    // both here keeps the list and the segments in step.
    auto openSegment = [&] {
        FIndexFaceMap.push_back(&face);
        creator.BeginSegment(kAcisByBlock, static_cast<int32_t>(FIndexFaceMap.size() - 1), "");
    };
    if (context->Context) {
        // Meshed before: the mesher finishes the shape again from what it kept.
        SafeInitParser(context, deviation);
        openSegment();
        SafeEndMakeShape(context, &params.Data);
        creator.EndSegment();
        return;
    }
    SafeInitContext(context);
    SafeInitParser(context, deviation);
    TkwTolvaneShapeBegin begin{};
    begin.Matrix[0] = body.FMatrix.EX;
    begin.Matrix[1] = body.FMatrix.EY;
    begin.Matrix[2] = body.FMatrix.EZ;
    begin.Matrix[3] = body.FMatrix.E0;
    // 50 loops still give 0; 51 give 1.
    begin.ManyLoops = face.Loops().size() > kAcisManyLoops ? 1 : 0;
    SafeBeginMakeShape(context, &begin);
    // The begun shape has to be ended even when the surface is refused. It ends with empty mesh
    // data, and no segment has been opened, so the face gets no index.
    if (!FBrepRoot->AddSurfaceToBrepBuilder(context, face)) {
        TkwInitTolvaneData none{};
        SafeEndMakeShape(context, &none);
        return;
    }
    openSegment();
    for (const auto& loop : face.Loops()) {
        SafeBeginWire(context);
        // The wire ends with the orientations of the first edge whose curve was accepted, or zeros
        // if none was. The curve call stands before the test of first, so later edges are still
        // added.
        TkwTolvaneWireEnd end{};
        bool first = true;
        for (const auto& coedge : loop->CoEdges())
            for (const auto& edge : coedge->Edges())
                if (FBrepRoot->AddCurveToBrepBuilder(context, *edge, coedge->Orientation()) &&
                    first) {
                    end = {edge->Orientation(), coedge->Orientation()};
                    first = false;
                }
        SafeEndWire(context, &end);
    }
    // On a non-zero result the context is freed and nulled, so later calls treat the face as not
    // meshed. The segment was opened already and is still closed below.
    if (SafeEndMakeShape(context, &params.Data) != 0) {
        SafeFreeContext(context);
        context->Context = nullptr;
    }
    creator.EndSegment();
}

// ----- TkwDXFRegion

void TkwDXFRegion::AfterLoad(TkwDXFConverter* converter) {
    // The guard lives until the method returns, so it covers both the parse and the mesh request
    // after it.
    AcisMesherOffInThread off;
    TkwDXFACISEntity::AfterLoad(converter);
}

// ----- TkwDXFACISIndexFace

void TkwDXFACISIndexFace::AssignEntity(const TkwDXFEntity* source) {
    TkwBrepEntity::AssignEntity(source);
    // The copy refers to the same owner and index; the owner itself is not copied.
    if (auto* s = dynamic_cast<const TkwDXFACISIndexFace*>(source)) {
        FOwner = s->FOwner;
        FIndexFaceMap = s->FIndexFaceMap;
    }
}

bool TkwDXFACISIndexFace::FillGeneratedGroup() {
    if (!Group()) return false;
    // The index means something only while the owner keeps the face list it came from. After the
    // owner drops its tree, the range test in BuildMesh finds no face. Without an owner, just what
    // the group already holds is collected.
    if (FOwner) {
        TkwBrepTriangleReceiver receiver;
        receiver.Receiver = Group();
        FOwner->GetMeshBrep(MakeFaceMeshData(receiver, FIndexFaceMap), kAcisMeshDeviation, true);
    }
    return CollectGenerated();
}

// ----- TkwSatCreatorEntity

TkwSatCreatorEntity::TkwSatCreatorEntity(TkwSATParser* owner, TkwDXFConverter* conv,
                                         TkwDXFACISEntity* base)
    : TkwCreatorEntityBase(conv, base), FOwner(owner) {}

// Makes the entity that stands for one face. It takes layer and line type from the solid, and
// keeps the solid and the index so FillGeneratedGroup can ask for this face alone.
TkwBrepEntity* TkwSatCreatorEntity::CreateIndexFace(int32_t indexFaceMap) {
    auto* face = FConverter->MakeObject<TkwDXFACISIndexFace>();
    if (FBase) {
        face->SetLayer(FBase->Layer());
        face->SetLineType(FBase->LineType());
    }
    face->SetColorCAD(kAcisByBlock);
    face->SetBrepOwner(dynamic_cast<TkwDXFACISEntity*>(FBase));
    face->SetIndexFaceMap(indexFaceMap);
    return face;
}

// Nothing is stored when there is no current face or it is of another class.
void TkwSatCreatorEntity::SetCurrentFaceArea(double area) {
    if (auto* face = dynamic_cast<TkwDXFACISIndexFace*>(FCurrentFace)) face->SetArea(area);
}

bool TkwSatCreatorEntity::IndexFaceArea(const TkwDXFEntity* entity, double& area) const {
    if (auto* face = dynamic_cast<const TkwDXFACISIndexFace*>(entity)) {
        area = face->Area();
        return true;
    }
    return TkwCreatorEntityBase::IndexFaceArea(entity, area);
}

// A bare entity without geometry is enough to part one loop's edges from the next.
void TkwSatCreatorEntity::AddLoopMarker() {
    if (FBase) AddOwnedEntity(FBase, MakeEntity<TkwDXFEntity>());
}

void TkwSatCreatorEntity::AddLine(const TFPoint& point1, const TFPoint& point2) {
    // The creator may hand back an entity it already has. The flag tells the cases apart, so only
    // a new one is added and none enters twice; the ellipse and spline methods work the same way.
    bool created = false;
    auto* line = ObjectAs<TkwDXFLine>(
        CreateEntity(TkwDXFLine::ClassInfo(), nullptr, nullptr, created, false));
    // With no entity to fill, the edge is left out and the parse goes on.
    if (!line) return;
    line->SetPoint(point1);
    line->SetPoint1(point2);
    if (created) AddEntity(line);
}

void TkwSatCreatorEntity::AddEllipse(const TkwSatWireEllipse& ellipse) {
    bool created = false;
    auto* entity = ObjectAs<TkwDXFEllipse>(
        CreateEntity(TkwDXFEllipse::ClassInfo(), nullptr, nullptr, created, false));
    if (!entity) return;
    // Centre and axis come in the extrusion's system already.
    entity->SetIsExtruded(false);
    entity->SetPoint(ellipse.Center);
    entity->SetExtrusion(ellipse.Extrusion);
    entity->SetRadPt(ellipse.EndPoint);
    entity->SetRatio(ellipse.Ratio);
    entity->SetStartAngle(ellipse.StartAngle);
    entity->SetEndAngle(ellipse.EndAngle);
    // The flags are merged with those the entity has, not put in their place.
    entity->SetFlags(entity->Flags() | ellipse.Flags);
    if (created) AddEntity(entity);
}

void TkwSatCreatorEntity::AddSpline(const TkwSatWireSpline& spline) {
    bool created = false;
    auto* entity = ObjectAs<TkwDXFSpline>(
        CreateEntity(TkwDXFSpline::ClassInfo(), nullptr, nullptr, created, false));
    if (!entity) return;
    entity->SetDegree(static_cast<uint8_t>(spline.Degree));
    entity->SetFlags(entity->Flags() | spline.Flags);
    // Knots, controls and weights keep the order of the source, since a spline pairs them by
    // position. An empty weight list adds none.
    for (double knot : spline.Knots) entity->AddKnot(knot);
    for (const TFPoint& point : spline.Controls) entity->AddControl(point);
    for (double weight : spline.Weights) entity->AddWeight(weight);
    if (created) AddEntity(entity);
}

// The common base TkwDXFACISEntity is not registered; its three solid kinds and the index face
// are.
void RegisterAcisClasses() {
    RegisterModelClass<TkwBrepEntity>();
    RegisterModelClass<TkwBrepGroup>();
    RegisterModelClass<TkwBrepGroupChild>();
    RegisterModelClass<TkwBrepIndexFace>();
    RegisterModelClass<TkwBrepObjectTopology>();
    RegisterModelClass<TkwPolyline3D>();
    RegisterModelClass<TkwDXFRegion>();
    RegisterModelClass<TkwDXFBody>();
    RegisterModelClass<TkwDXF3dSolid>();
    RegisterModelClass<TkwDXFACISIndexFace>();
}

}  // namespace ravlin
