/*
 * Reads one DXF object and, through child readers, the objects nested in it. Read takes the
 * object's groups up to the next group 0, applies them to the model entity, hands over the
 * extended data and then, for a complex object, reads children until a terminator. The entity
 * lives in the reader's store while FEnt points to it; ReadChild either passes it to the parent's
 * entity or drops it. TdxfEntity adds the values common to drawing entities: points, numbers,
 * colour, layer and line type.
 */
#include "CAD/dwgdxf/DxfObject.h"

#include <algorithm>

#include "CAD/base/Colors.h"
#include "CAD/dwgdxf/DxfNameTable.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/ObjectEntity.h"
#include "CAD/model/PenEntity.h"
#include "platform/core/StreamErrors.h"
#include "platform/core/TextCase.h"

namespace ravlin {

namespace {

// Real drawings nest a handful of levels (section, block, insert, attribute); a file that
// nests deeper is damaged or hostile and would otherwise exhaust the stack.
constexpr int32_t kMaxDepth = 64;

}  // namespace

// ---- reader object ----

TdxfObject::TdxfObject() = default;

TdxfObject::~TdxfObject() {
    // Still holding its entity, the read broke off half-way.
    DropEnt();
}

void TdxfObject::DropEnt() {
    TkwDXFEntity* entity = std::exchange(FEnt, nullptr);
    // The flag is tested first so that it is cleared even without an entity. A reused entity
    // belongs to the model and must not be dropped, and without a reader there is no store to drop
    // from.
    if (std::exchange(FReused, false) || !entity || !FReader) return;
    // The reader lets go of the tree before it goes.
    FReader->ForgetTree(entity);
    FReader->Store().Drop(entity);
}

// Replaces the current entity, dropping the old one through the old reader, and leaves ownership
// with the store; FEnt is a plain pointer into it.
void TdxfObject::SetEnt(TdxfReader& AReader, TkwOwned<> AEnt) {
    DropEnt();
    FReader = &AReader;
    FEnt = AReader.Store().Keep(std::move(AEnt));
}

// Points this reader at an entity the model already holds, so that neither DropEnt nor the parent
// treats it as new. Passing the current entity just marks it; null lets go of it.
void TdxfObject::UseModelEntity(TkwDXFEntity* AEnt) {
    if (AEnt != FEnt) DropEnt();
    FEnt = AEnt;
    // Set after DropEnt, which clears the flag.
    FReused = AEnt != nullptr;
}

std::string TdxfObject::Name() const {
    return std::string(Trimmed(FTexts[1]));
}

void TdxfObject::ApplyLayer(TdxfReader& AReader, std::string_view AName) {
    if (!FEnt) return;
    // An entity without group 8 goes to layer 0, the layer that DXF takes as the default.
    const std::string_view name = AName.empty() ? std::string_view("0") : AName;
    if (TkwDXFEntity* layer = AReader.GetLayers(name)) {
        FEnt->SetLayer(layer);
        return;
    }
    // Not read yet: a link by name that the entity resolves after the read.
    if (auto* e = dynamic_cast<TkwDXFObjectEntity*>(FEnt))
        e->LayerItem().SetLink(std::make_unique<TkwLinkObject>(name));
}

bool TdxfObject::AcceptChild(TdxfObject* AChild) {
    if (!FEnt) return false;
    // A reused entity counts as accepted without being added again. Otherwise a negative index
    // from AddEntity means that the parent refused the child, and ReadChild then drops it.
    return AChild->FReused || FEnt->AddEntity(AChild->Ent()) >= 0;
}

void TdxfObject::ApplyHandle(TdxfReader& AReader) {
    // The handle is noted even when the object has no model entity.
    AReader.NoteHandle(FHandle);
    if (FEnt) FEnt->SetHandle(FHandle);
}

void TdxfObject::Apply(TdxfReader& AReader) {
    ApplyHandle(AReader);
    ApplyExtData();
}

// Makes the reader for a name, with its entity if the row has a Model, and ties it to this parent.
// The depth is checked before anything is made: a parent at depth 64 gets no child.
std::unique_ptr<TdxfObject> TdxfObject::CreateChild(TdxfReader& AReader, std::string_view AName) {
    if (FDepth >= kMaxDepth) throw platform::EReadError("Objects nested too deeply");
    std::unique_ptr<TdxfObject> child;
    const TdxfNameRow* row = AReader.RowOf(AName);
    if (!row) row = &UnknownDxfNameRow(HoldsEntities());
    // There may be no spare, in which case a new reader is made below.
    if (row->Renew) child = AReader.TakeSpare(row);
    if (!child) child = row->Reader();
    // Marks the reader as renewable; ReadChild looks at this mark before it keeps a spare.
    if (row->Renew) child->FRow = row;
    if (row->Model) {
        child->SetEnt(AReader, row->Model());
        AReader.DoCreate(child->FEnt);
    }
    child->FOwner = this;
    child->FDepth = FDepth + 1;
    return child;
}

void TdxfObject::FreeChild() {
    FObj.reset();
}

bool TdxfObject::IsTerminator(const TdxfObject* AChild) const {
    return AChild->Ends() == TdxfEnds::Sequence;
}

TkwDXFConverter* TdxfObject::GetConverter() const {
    // Climbs the chain of owners; an object without an owner answers null here.
    return FOwner ? FOwner->GetConverter() : nullptr;
}

void TdxfObject::ReadAppName(TkwCADExtendedData* AData, TdxfReader& AReader) {
    const std::string name = AReader.UValue();
    // The name goes in as the first item, where TdxfEntity::ReadAppName looks for it.
    AData->AddString(1001, name);
    if (platform::SameText(name, "ACAD")) FACADExtData = AData;
}

int32_t TdxfObject::AddToOwner() {
    if (!FOwner || !FOwner->FEnt || !FEnt) return -1;
    return FOwner->FEnt->AddEntity(FEnt);
}

// Expects the reader to stand on a group 0 pair, as ReadProperties leaves it. Each child ends on
// the next such pair, whose name then starts its sibling.
void TdxfObject::ReadChildren(TdxfReader& AReader) {
    std::string decoded;
    while (!AReader.AtEnd())
        if (ReadChild(AReader, AReader.NameValue(decoded))) break;
}

void TdxfObject::ReadEEDHandle(int16_t ACode, TkwCADExtendedData* AData, TdxfReader& AReader) {
    AData->AddInt64(ACode, int64_t(AReader.HandleValue()));
}

void TdxfObject::ReadEEDInt16(int16_t ACode, TkwCADExtendedData* AData, TdxfReader& AReader) {
    AData->AddInt16(ACode, int16_t(AReader.IntValue()));
}

bool TdxfObject::ReadChild(TdxfReader& AReader, std::string_view AName) {
    struct ChildRelease {
        TdxfObject* Parent;
        // Runs when the read throws as well, so a half-read child does not stay in FObj. Once the
        // child has been kept as a spare, FObj is already empty.
        ~ChildRelease() { Parent->FreeChild(); }
    } release{this};
    FObj = CreateChild(AReader, AName);
    TdxfObject* child = FObj.get();
    // Needed even when no entity was made: DropEnt reaches the store through it.
    child->FReader = &AReader;
    child->Read(AReader);
    // Asked now because the child may be handed over as a spare before the return.
    const bool result = IsTerminator(child);
    if (child->FEnt) {
        // An entity the child found in the model stays the model's, wherever the child stood;
        // a refused one goes with its children and the data they handed over.
        if (child->FReused || AcceptChild(child)) {
            // Lets go of the accepted entity; otherwise the child's destructor would drop it from
            // under its new holder.
            child->FEnt = nullptr;
            child->FReused = false;
        } else {
            child->DropEnt();
        }
    }
    // Read to the end and holding nothing, it can be renewed for the next object of its row.
    if (child->FRow && !child->FEnt && !child->FObj)
        AReader.KeepSpare(child->FRow, std::move(FObj));
    return result;
}

// Steps past the object's own (0, name) pair first, then reads until the next one. Groups 66 and
// 67 are taken here and do not reach the ReadProperty of any class.
void TdxfObject::ReadProperties(TdxfReader& AReader) {
    do {
        AReader.Next();
        switch (AReader.Code()) {
            case 0:
                break;
            case 66:
                FComplex = AReader.IntValue() != 0;
                break;
            case 67:
                FPaperSpace = AReader.IntValue() != 0 ? 1 : 0;
                break;
            default:
                ReadProperty(AReader);
                break;
        }
    } while (AReader.Code() != 0);
}

void TdxfObject::ReadProperty(TdxfReader& AReader) {
    const int32_t code = AReader.Code();
    switch (code) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 7:
        case 8:
        case 9: {
            // Into the string's own room: most values need no decoding and no copy of their own.
            std::string decoded;
            // The slot is the group code less one: the layer, group 8, lands in FTexts[7] and the
            // line type, group 6, in FTexts[5].
            FTexts[size_t(code - 1)].assign(AReader.PairValue(decoded));
            break;
        }
        case 5:
            FHandle = AReader.HandleValue();
            break;
        case 102:
            // Both the opening and the closing brace of a control group come as 102, so the flag
            // flips. In 102, 330=A, 102, 330=B, handle A goes to the reactors and B to the soft
            // owners.
            FReactorsRead = !FReactorsRead;
            break;
        case 330:
            (FReactorsRead ? FRctrsSoftIDs : FSoftOwnerIDs).push_back(AReader.HandleValue());
            break;
        case 331:
            (FReactorsRead ? FRctrsSoftIDs : FPointerIDs).push_back(AReader.HandleValue());
            break;
        case 350:
            FLinkSoftIDs.push_back(AReader.HandleValue());
            break;
        case 360:
            (FReactorsRead ? FRctrsHardIDs : FHardOwnerIDs).push_back(AReader.HandleValue());
            break;
        case 1001:
            ReadExtendedData(AReader);
            break;
        default:
            break;
    }
}

// The order matters. Apply may set FComplex, so the children come last, and they then find their
// parent's entity already filled in.
void TdxfObject::Read(TdxfReader& AReader) {
    ReadProperties(AReader);
    Apply(AReader);
    if (FEnt && !FEEDItems.Empty()) AReader.AddExtendedData(FEnt, std::move(FEEDItems));
    AReader.DoProgress();
    if (FComplex) ReadChildren(AReader);
}

void TdxfObject::AttachExtensionDictionary(TdxfReader& AReader) {
    // The first hard handle between the 102 braces names the extension dictionary.
    if (!FRctrsHardIDs.empty()) AReader.AttachExtensionDictionary(FEnt, FRctrsHardIDs[0]);
}

void TdxfObject::ReleaseExtData(TkwCADExtendedData*& AData) {
    // AData may be FACADExtData itself.
    TkwCADExtendedData* data = AData;
    if (!data) return;
    // Both this pointer and the caller's are cleared, so that neither keeps pointing at the
    // removed set.
    if (FACADExtData == data) FACADExtData = nullptr;
    FEEDItems.Remove(data);
    AData = nullptr;
}

// Entered on a 1001 pair and left on the next group 0 or at the end of the data, which also ends
// the loop in ReadProperties.
void TdxfObject::ReadExtendedData(TdxfReader& AReader) {
    // The applications of one object follow each other; each 1001 starts the next one.
    bool nextApp = true;
    while (nextApp) {
        nextApp = false;
        auto owned = std::make_unique<TkwCADExtendedData>();
        TkwCADExtendedData* data = owned.get();
        // A second data set of the same application is read and dropped; no class may keep
        // a pointer to it.
        const std::string appName = AReader.UValue();
        // For a repeated name the set stays with the local pointer: its groups are still read,
        // then it goes at the end of this round.
        if (!FEEDItems.Find(appName)) {
            FEEDItems.Add(appName, std::move(owned));
            ReadAppName(data, AReader);
        }
        // A point item is opened by its X value and closed by its Z value.
        bool pointOpen = false;
        int16_t pointCode = 0;
        TFPoint point{};
        auto flushPoint = [&] {
            if (pointOpen) data->AddPoint(pointCode, point);
            pointOpen = false;
        };
        do {
            AReader.Next();
            const int32_t code = AReader.Code();
            // Any group but a Y or Z closes an open point, keeping the items in file order: 1010,
            // 1020, 1070 stores the point with Z 0 and then the integer.
            if (code < 1020 || code > 1039) flushPoint();
            if (code >= 1010 && code <= 1019) {
                pointOpen = true;
                pointCode = int16_t(code);
                point = TFPoint{AReader.FloatValue(), 0, 0};
            } else if (code >= 1020 && code <= 1029) {
                // A Y or Z without an X before it is ignored.
                if (pointOpen) point.Y = AReader.FloatValue();
            } else if (code >= 1030 && code <= 1039) {
                if (pointOpen) point.Z = AReader.FloatValue();
                flushPoint();
            } else {
                switch (code) {
                    case 1000:
                    case 1002:
                    case 1003:
                        data->AddString(int16_t(code), AReader.UValue());
                        break;
                    case 1001:
                        // Ends the inner loop with the reader on the new 1001, whose name the next
                        // round reads.
                        nextApp = true;
                        break;
                    case 1004:
                        data->AddBinary(int16_t(code), AReader.Value());
                        break;
                    case 1005:
                        ReadEEDHandle(int16_t(code), data, AReader);
                        break;
                    case 1040:
                    case 1041:
                    case 1042:
                        data->AddDouble(int16_t(code), AReader.FloatValue());
                        break;
                    case 1070:
                        ReadEEDInt16(int16_t(code), data, AReader);
                        break;
                    case 1071:
                        data->AddInt(int16_t(code), AReader.IntValue());
                        break;
                    default:
                        break;
                }
            }
        } while (!nextApp && AReader.Code() != 0 && !AReader.AtEnd());
        // Group 0 and 1001 have closed the point by now; it is still open only if the data ended
        // right after its X or Y.
        flushPoint();
    }
}

// ---- common entity values ----

TdxfEntity::TdxfEntity() {
    // Defaults for groups the file may leave out: 48, the line type scale, is 1, and 62, the
    // colour, is 256, which means by layer.
    FFloats[8] = 1.0;
    FInts[2] = 256;
}

void TdxfEntity::ReadAppName(TkwCADExtendedData* AData, TdxfReader& AReader) {
    // Must come first, as it stores the name that the next line reads back.
    TdxfObject::ReadAppName(AData, AReader);
    if (platform::SameText(AData->GetDataString(0), "PE_URL")) FURLExtData = AData;
}

void TdxfEntity::ReadProperty(TdxfReader& AReader) {
    const int32_t code = AReader.Code();
    if (code >= 10 && code <= 37) {
        // The last digit picks the point and the tens the axis: group 21 is Y of point 1. Codes 38
        // and 39 are elevation and thickness and stay out of this range.
        TFPoint& p = FPoints[size_t(code % 10)];
        const double v = AReader.FloatValue();
        if (code < 20)
            p.X = v;
        else if (code < 30)
            p.Y = v;
        else
            p.Z = v;
        return;
    }
    if (code >= 40 && code <= 59) {
        FFloats[size_t(code - 40)] = AReader.FloatValue();
        return;
    }
    if (code >= 60 && code <= 79) {
        // Stored by code less 60, so 60 is FInts[0] and 62 is FInts[2], as Apply reads them.
        FInts[size_t(code - 60)] = AReader.IntValue();
        return;
    }
    switch (code) {
        case 38:
            FElevation = AReader.FloatValue();
            break;
        case 39:
            FZThick = AReader.FloatValue();
            break;
        case 210:
            FExtrusion.X = AReader.FloatValue();
            break;
        case 220:
            FExtrusion.Y = AReader.FloatValue();
            break;
        case 230:
            FExtrusion.Z = AReader.FloatValue();
            break;
        case 370:
            FLineWeight = AReader.IntValue();
            break;
        case 420:
            FIntsRGBColor = SwapRedBlue(uint32_t(AReader.IntValue()));
            break;
        case 999:
            AReader.AddComment();
            break;
        default:
            TdxfObject::ReadProperty(AReader);
            break;
    }
}

// Needs an entity: FEnt is used unchecked, and Apply returns before this call when there is none.
void TdxfEntity::ApplyLineType(TdxfReader& AReader, std::string_view AName) {
    if (TkwDXFEntity* lineType = AReader.GetLTypes(AName)) {
        FEnt->SetLineType(lineType);
        return;
    }
    auto* e = dynamic_cast<TkwDXFObjectEntityLineType*>(FEnt);
    if (!e) return;
    // BYLAYER, which the read adds when the file lacks it, waits without a link of its own:
    // a file without a line-type table would have one per entity.
    if (platform::SameText(AName, "BYLAYER") && AReader.DeferByLayer(e)) return;
    e->LineTypeItem().SetLink(std::make_unique<TkwLinkObject>(AName));
}

void TdxfEntity::Apply(TdxfReader& AReader) {
    TdxfObject::Apply(AReader);
    if (!FEnt) return;
    ApplyLayer(AReader, FTexts[7]);
    ApplyLineType(AReader, FTexts[5].empty() ? std::string_view("BYLAYER") : FTexts[5]);
    FEnt->SetLineTypeScale(FFloats[8]);
    // Group 60 is 0, or absent, for a visible entity.
    FEnt->SetVisibility(FInts[0] == 0);
    TkwColorCAD color;
    // A true colour wins over the index colour, whichever came first in the file.
    if (FIntsRGBColor != kNoTrueColor)
        MakeColorCAD(acRGBColor, FIntsRGBColor, color);
    else
        MakeColorCAD(acIndexColor, uint32_t(FInts[2]), color);
    FEnt->SetColorCAD(color);
    // Children are read if group 66 asked for them or if the entity itself says that it is
    // complex.
    FComplex = FComplex || FEnt->Complex();
    // Positive weights come in hundredths of a millimetre. Negative ones are codes, such as -1 for
    // by layer, and pass undivided.
    FEnt->SetLineWeight(FLineWeight > 0 ? FLineWeight / 100 : FLineWeight);
}

}  // namespace ravlin
