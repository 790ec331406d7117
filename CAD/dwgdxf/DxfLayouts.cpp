/*
 * Reads page setups, layouts and viewports. A layout meets its plot settings as a run of pairs in
 * front of its own, hands them to a child reader that stops at the layout's marker, and later
 * takes over the child's settings. Its Apply then finds a dictionary to own it and ties it to the
 * block it shows, in that order. Viewports gather values in slots indexed by group code, let
 * "ACAD" extended data overwrite some of them, and only then copy the slots to the entity.
 */
#include "CAD/dwgdxf/DxfLayouts.h"

#include "CAD/dwgdxf/DxfPlotSettingsFields.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/BlockLinks.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/model/Table.h"
#include "CAD/model/Viewport.h"

namespace ravlin {

namespace {

bool IsPlotSettingsMarker(TdxfReader& AReader) {
    return AReader.Code() == 100 && Trimmed(AReader.Value()) == "AcDbPlotSettings";
}

// Flags the format defines: bits 0 to 14.
constexpr uint64_t kPlotLayoutFlagBits = 0x7FFF;

// Places one group of a page setup in its field, as the description of the fields gives it.
struct TPageSetupGroup {
    TdxfReader& Reader;
    bool Found = false;

    // Found records that some field claimed the current group, which lets the caller pass
    // unclaimed groups to the base reader.
    bool Is(int32_t ACode) {
        if (ACode != Reader.Code()) return false;
        Found = true;
        return true;
    }
    void operator()(int32_t ACode, std::string& AField, bool = false) {
        if (Is(ACode)) AField = Reader.StrValue();
    }
    void operator()(int32_t ACode, double& AField) {
        if (Is(ACode)) AField = Reader.FloatValue();
    }
    void operator()(int32_t ACode, int32_t& AField) {
        if (Is(ACode)) AField = Reader.IntValue();
    }
    void operator()(int32_t ACode, uint8_t& AField) {
        if (Is(ACode)) AField = uint8_t(Reader.IntValue());
    }
    void operator()(int32_t ACode, TkwPlotLayoutFlags& AField) {
        if (Is(ACode))
            AField = TkwPlotLayoutFlags::FromBits(uint64_t(uint32_t(Reader.IntValue())) &
                                                  kPlotLayoutFlagBits);
    }
    // A kind outside the enumeration reads as the first.
    template <class E>
    void operator()(int32_t ACode, E& AField, E ALast) {
        if (!Is(ACode)) return;
        const int32_t v = Reader.IntValue();
        // With a last value of 3, a 2 is kept, while 5 and -1 both become 0.
        AField = v >= 0 && v <= int32_t(ALast) ? E(v) : E(0);
    }
};

}  // namespace

// ---- PLOTSETTINGS ----

void TdxfPlotSettings::ReadProperties(TdxfReader& AReader) {
    // The same reader serves a page setup inside a layout and one standing alone; only the former
    // may end at a marker.
    const bool inLayout = dynamic_cast<const TdxfLayout*>(Owner()) != nullptr;
    do {
        AReader.Next();
        if (AReader.Code() == 100) {
            if (inLayout && !IsPlotSettingsMarker(AReader)) return;
            // In a do-while loop this jumps to the condition, which holds for code 100, so reading
            // goes on with the next pair.
            continue;
        }
        // Code 0 ends the loop and stays current without being handled as a property.
        if (AReader.Code() != 0) ReadProperty(AReader);
    } while (AReader.Code() != 0);
}

void TdxfPlotSettings::ReadProperty(TdxfReader& AReader) {
    auto* settings = dynamic_cast<TkwDXFPlotSettings*>(FEnt);
    if (!settings) {
        TdxfCustomDictionaryItem::ReadProperty(AReader);
        return;
    }
    // The page setup's name is the object's.
    if (AReader.Code() == 1) return settings->SetPageSetupName(AReader.StrValue());
    TPageSetupGroup group{AReader};
    // The visitor offers every field with its group code, and the group stores its value where the
    // codes match.
    VisitDxfPlotSettingsFields(*settings->DataPtr(), group);
    if (!group.Found) TdxfCustomDictionaryItem::ReadProperty(AReader);
}

// ---- LAYOUT ----

void TdxfLayout::ReadProperty(TdxfReader& AReader) {
    const int32_t code = AReader.Code();
    // The last digit selects the point and the tens select the axis: 26 sets the Y of point 6 and
    // 33 the Z of point 3. These pairs do not reach the base.
    if (code >= 10 && code <= 37) {
        TFPoint& p = FPoints[size_t(code % 10)];
        const double v = AReader.FloatValue();
        (code < 20 ? p.X : code < 30 ? p.Y : p.Z) = v;
        return;
    }
    // Only the first marker opens the page setup. The child consumes the pairs up to the layout's
    // own marker, so a group 1 or 71 among them is not mistaken for the layout's name or tab
    // order.
    if (!FPlotSettings && IsPlotSettingsMarker(AReader)) {
        ReadPlotSettings(AReader);
        return;
    }
    if (code == 71) FTabOrder = AReader.IntValue();
    TdxfCustomDictionaryItem::ReadProperty(AReader);
}

void TdxfLayout::ReadPlotSettings(TdxfReader& AReader) {
    FPlotSettings = CreateChild(AReader, "PLOTSETTINGS");
    // Its pairs and values only: the page setup is the layout's, not an object of
    // the drawing.
    FPlotSettings->ReadProperties(AReader);
    // The child's values must be applied before the layout's Apply takes its entity.
    FPlotSettings->Apply(AReader);
}

void TdxfLayout::Apply(TdxfReader& AReader) {
    auto* layout = dynamic_cast<TkwDXFLayout*>(FEnt);
    if (layout && FPlotSettings)
        layout->SetPlotSettings(dynamic_cast<TkwDXFPlotSettings*>(FPlotSettings->Ent()));
    TdxfCustomDictionaryItem::Apply(AReader);
    if (!layout) return;
    // The layout's own name wins over the name of the entry that listed it.
    if (!Text(1).empty()) layout->SetName(Text(1));
    FindLayoutDictionary(AReader);
    // Points 3, 6 and 7 were filled from groups 13, 16 and 17 with their Y and Z partners.
    layout->SetUCSOrigin(FPoints[3]);
    layout->SetUCSXDir(FPoints[6]);
    layout->SetUCSYDir(FPoints[7]);
    ApplyBlockRecord(AReader);
}

void TdxfLayout::FindLayoutDictionary(TdxfReader& AReader) {
    // Does nothing when an owner is known or the layout stands outside OBJECTS. Unlike the image
    // dictionary, a missing ACAD_LAYOUT entry is not created here.
    if (FSoftOwner || !InObjects()) return;
    TkwDXFEntity* root = AReader.NamedObjects();
    if (!root) return;
    TkwDXFEntity* entry = root->FindEntByName("ACAD_LAYOUT");
    TdxfDictionaryLinks& links = AReader.Dictionaries();
    if (entry && links.FindCADItem(entry->Handle()) == entry)
        FSoftOwner = links.ReplaceByDictionary(entry);
    else if (dynamic_cast<TkwDXFDictionary*>(entry))
        FSoftOwner = entry;
}

void TdxfLayout::ApplyBlockRecord(TdxfReader& AReader) {
    TkwDXFConverter* conv = AReader.Conv();
    // The last soft owner handle is taken as the block record's; without one the layout is tied to
    // no block.
    if (!conv || FSoftOwnerIDs.empty()) return;
    // The model layout's record names the model block, whatever its name.
    if (FTabOrder == 0 && InObjects()) AReader.UseSpaceBlockOfRecord(0, FSoftOwnerIDs.back());
    TkwDXFEntity* record = conv->FindBlockRecordByHandle(FSoftOwnerIDs.back());
    TkwDXFEntity* block = record ? BlockOf(record) : nullptr;
    if (!block) return;
    // A block shows one layout: a second layout naming it keeps none. Only a
    // block that tells its layout when it goes can be linked.
    auto* back = dynamic_cast<IkwBlockBackLinks*>(block);
    if (!back || (back->Layout() && back->Layout() != FEnt)) return;
    // Apply returns early unless FEnt is a layout, which is what makes this static cast valid.
    static_cast<TkwDXFLayout*>(FEnt)->SetPaperSpaceBlock(block);
    const auto& papers = AReader.Papers();
    // Only the layout showing the block at index 0, the model block's place, selects the active
    // viewport, named by its last pointer handle.
    if (papers.empty() || papers[0] != block || FPointerIDs.empty()) return;
    if (TkwDXFEntity* vports = conv->GetSection(csVPorts))
        if (TkwDXFEntity* vport = vports->FindEntByHandle(FPointerIDs.back(), false, false))
            AReader.SetActiveVPort(vport);
}

// ---- VIEWPORT ----

TdxfViewport::TdxfViewport() {
    // Integers are indexed by group code minus 60. Status and number start at 1 and the view looks
    // along Z, for files that omit groups 68, 69 or 16.
    FInts[68 - 60] = 1;
    FInts[69 - 60] = 1;
    FPoints[6] = {0, 0, 1};
}

void TdxfViewport::ReadProperty(TdxfReader& AReader) {
    auto* viewport = dynamic_cast<TkwDXFViewport*>(FEnt);
    switch (AReader.Code()) {
        case 90:
            if (viewport) viewport->SetFlags(AReader.IntValue());
            break;
        case 331:
        case 341:
            // These groups name frozen layers only while FReactorsRead is false; otherwise the
            // base reader handles them.
            if (viewport && !FReactorsRead)
                viewport->FrozenLayers().Add(int64_t(AReader.HandleValue()));
            else
                TdxfEntity::ReadProperty(AReader);
            break;
        case 340:
            if (viewport) viewport->SetClippingBoundaryHandle(AReader.HandleValue());
            break;
        default:
            TdxfEntity::ReadProperty(AReader);
            break;
    }
}

void TdxfViewport::ApplyExtData() {
    TkwCADExtendedData* data = FACADExtData;
    // Data on anything but a viewport is neither read nor released here.
    if (!data || !dynamic_cast<TkwDXFViewport*>(FEnt)) return;
    ApplyMViewData(*data);
    ReleaseExtData(data);
}

TkwDXFEntity* TdxfViewport::FrozenLayer(std::string_view AName) {
    // Made when the drawing has no layer of that name; old files have no handles, and the
    // viewport keeps its frozen layers by handle.
    TkwDXFEntity* layer = FConv ? FConv->LayerByName(AName) : nullptr;
    // A layer without a handle is given a fresh one, since otherwise all such layers would enter
    // the frozen list as the same 0.
    if (layer && layer->Handle() == 0) {
        uint64_t handle = 0;
        FConv->ProvideHandle(handle);
        layer->SetHandle(handle);
    }
    return layer;
}

void TdxfViewport::ApplyMViewData(TkwCADExtendedData& AData) {
    auto* viewport = static_cast<TkwDXFViewport*>(FEnt);
    for (int32_t i = 0; i < AData.DataCount(); ++i) {
        const TkwExtData& item = AData.Item(i);
        if (item.EType == edtString && item.ECode == 1001) {
            viewport->SetXDataAppName(item.Bytes);
        } else if (item.EType == edtString && item.ECode == 1003) {
            if (TkwDXFEntity* layer = FrozenLayer(item.Bytes))
                viewport->FrozenLayers().Add(int64_t(layer->Handle()));
        } else if (item.EType == edtF3DPoint) {
            // Points are told apart by order alone: the first is the view target and the second
            // the view direction. Later ones are counted and ignored.
            if (FCount_1010 == 0) FPoints[7] = item.Point;
            if (FCount_1010 == 1) FPoints[6] = item.Point;
            ++FCount_1010;
        } else if (item.EType == edtDouble && item.ECode == 1040) {
            // Reals also go by position: twist angle, view height, then the X and Y of the view
            // centre. Writing them to the slots of groups 51, 45, 12 and 22 lets Apply copy old
            // and new files in the same way.
            switch (FCount_1040++) {
                case 0:
                    FFloats[51 - 40] = item.Double;
                    break;
                case 1:
                    FFloats[45 - 40] = item.Double;
                    break;
                case 2:
                    FPoints[2].X = item.Double;
                    break;
                case 3:
                    FPoints[2].Y = item.Double;
                    break;
                default:
                    break;
            }
        }
    }
}

void TdxfViewport::Apply(TdxfReader& AReader) {
    // The "ACAD" data is applied before the values are copied, and may make layers.
    FConv = AReader.Conv();
    // FConv has to be set before this call, because FrozenLayer finds layers and obtains handles
    // through it.
    TdxfEntity::Apply(AReader);
    auto* viewport = dynamic_cast<TkwDXFViewport*>(FEnt);
    if (!viewport) return;
    viewport->SetPSpaceCenter(FPoints[0]);
    viewport->SetMSpaceCenter(FPoints[2]);
    viewport->SetViewDirection(FPoints[6]);
    viewport->SetViewTarget(FPoints[7]);
    viewport->SetPSpaceWidth(Float(40));
    viewport->SetPSpaceHeight(Float(41));
    viewport->SetFrontClipPlane(float(Float(43)));
    viewport->SetBackClipPlane(float(Float(44)));
    viewport->SetMSpaceHeight(Float(45));
    viewport->SetViewTwistAngle(float(Float(51)));
    viewport->SetStatusField(Int(68));
    viewport->SetThisID(Int(69));
    if (FConv) FConv->RegisterHandle(viewport);
}

}  // namespace ravlin
