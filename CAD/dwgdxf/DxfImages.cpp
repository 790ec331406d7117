/*
 * Turns wipeouts, images, OLE frames and image definitions into model entities. ReadProperty
 * gathers the pairs, sending some straight to the entity, and Apply copies the gathered values
 * once the object is complete. Images build on the wipeout reader and add a link to their
 * definition, by pointer when it is already known and by handle otherwise. OLE frames collect
 * hexadecimal text in two strings, header and data, and decode both in Apply. A definition without
 * an owner is attached to the root's image dictionary.
 */
#include "CAD/dwgdxf/DxfImages.h"

#include <cstring>
#include <memory>
#include <vector>

#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Table.h"

namespace ravlin {

namespace {

// What an OLE frame's header holds at fixed offsets, each read only when the header reaches it.
struct TdxfOleHeader {
    std::vector<uint8_t> Bytes;

    bool Has(size_t AOffset, size_t ASize) const {
        // Testing the offset first keeps the subtraction from wrapping. With 30 bytes, a 24-byte
        // read at offset 10 fails because only 20 remain.
        return AOffset <= Bytes.size() && ASize <= Bytes.size() - AOffset;
    }
    bool Point(size_t AOffset, TFPoint& APoint) const {
        // Three doubles take 24 bytes. APoint is untouched when the header is too short, so
        // callers must test the result.
        if (!Has(AOffset, 24)) return false;
        double v[3];
        // Copied rather than cast, since the offset need not be aligned for a double.
        std::memcpy(v, Bytes.data() + AOffset, sizeof v);
        APoint = {v[0], v[1], v[2]};
        return true;
    }
};

// The hexadecimal start of a compound file: D0 CF 11 E0.
bool StartsCompoundFile(std::string_view AChunk) {
    static constexpr std::string_view kMagic = "D0CF";
    return AChunk.size() >= kMagic.size() && SameTextAscii(AChunk.substr(0, kMagic.size()), kMagic);
}

}  // namespace

// ---- WIPEOUT ----

void TdxfWipeout::ReadProperty(TdxfReader& AReader) {
    if (AReader.Code() == 280) {
        if (auto* wipeout = dynamic_cast<TkwCADWipeout*>(FEnt))
            wipeout->SetUseClipping(AReader.IntValue() != 0);
        return;
    }
    // The base stores the pair first, so at group 24 point 4 already holds the X from group 14
    // together with the new Y.
    TdxfEntity::ReadProperty(AReader);
    // Each 14/24 pair is one vertex of the clip boundary.
    if (AReader.Code() == 24)
        if (auto* wipeout = dynamic_cast<TkwCADWipeout*>(FEnt))
            wipeout->AddPoint(Point(4).X, Point(4).Y);
}

void TdxfWipeout::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    auto* wipeout = dynamic_cast<TkwCADWipeout*>(FEnt);
    if (!wipeout) return;
    wipeout->SetFlags(Int(70));
    wipeout->SetClippingBoundaryType(uint8_t(Int(71)));
    wipeout->SetPoint(Point(0));
    wipeout->SetUVector(Point(1));
    wipeout->SetVVector(Point(2));
    wipeout->SetSize(Point(3));
}

// ---- IMAGE ----

void TdxfImageEnt::ReadProperty(TdxfReader& AReader) {
    switch (AReader.Code()) {
        case 340:
            // Kept until Apply; the pair does not reach the base readers.
            FImageDef = AReader.HandleValue();
            break;
        case 310:
            // The frame's stored graphics; the picture comes from the definition.
            break;
        default:
            TdxfWipeout::ReadProperty(AReader);
            break;
    }
}

void TdxfImageEnt::Apply(TdxfReader& AReader) {
    TdxfWipeout::Apply(AReader);
    auto* image = dynamic_cast<TkwDXFImageEnt*>(FEnt);
    // Handle 0 means that no definition was named, and the image is left without one.
    if (!image || FImageDef == 0) return;
    if (auto* def = dynamic_cast<TkwDXFImageDef*>(AReader.GetHImageDefs(FImageDef)))
        image->SetImageDef(def);
    else
        image->SetImageDefLink(std::make_unique<TkwLinkObject>(FImageDef, lodtHandle));
}

// ---- OLEFRAME and OLE2FRAME ----

void TdxfOLE::ReadProperty(TdxfReader& AReader) {
    if (AReader.Code() != 310) {
        TdxfEntity::ReadProperty(AReader);
        return;
    }
    const std::string_view chunk = Trimmed(AReader.Value());
    // The switch is made once: this chunk and every later one go to the data, whatever they start
    // with.
    if (!FReadData && StartsCompoundFile(chunk)) FReadData = true;
    (FReadData ? FData : FHeader).append(chunk);
}

void TdxfOLE::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    auto* frame = dynamic_cast<TkwDXFOle2Frame*>(FEnt);
    if (!frame) return;
    const TdxfOleHeader header{HexBytes(FHeader)};
    TFPoint corner;
    // Above 1, the corners, object type and tile mode come from the groups, and only the aspect is
    // taken from the header.
    if (Int(70) > 1) {
        frame->SetPoint(Point(0));
        frame->SetPoint1(Point(1));
        frame->SetOLEObjectType(uint8_t(Int(71)));
        frame->SetTileModeDescriptor(Int(72));
        if (header.Has(TkwDXFOle2Frame::kHeaderAspect, 1))
            frame->SetAspect(header.Bytes[TkwDXFOle2Frame::kHeaderAspect]);
    } else {
        // The first frames kept their corners in the header only.
        if (header.Point(TkwDXFOle2Frame::kHeaderFirstCorner, corner)) frame->SetPoint(corner);
        if (header.Point(TkwDXFOle2Frame::kHeaderSecondCorner, corner)) frame->SetPoint1(corner);
        if (header.Has(TkwDXFOle2Frame::kHeaderTileMode, 4)) {
            int32_t mode = 0;
            std::memcpy(&mode, header.Bytes.data() + TkwDXFOle2Frame::kHeaderTileMode, sizeof mode);
            // The header's value has the opposite sense in its lowest bit, so 0 is stored as 1 and
            // 1 as 0.
            frame->SetTileModeDescriptor(mode ^ 1);
        }
        if (header.Has(TkwDXFOle2Frame::kHeaderAspect, 1))
            frame->SetAspect(header.Bytes[TkwDXFOle2Frame::kHeaderAspect]);
    }
    const std::vector<uint8_t> data = HexBytes(FData);
    frame->SetBinaryData(std::string(data.begin(), data.end()));
}

// ---- IMAGEDEF ----

void TdxfImageDef::ReadProperty(TdxfReader& AReader) {
    if (AReader.Code() == 1) {
        // The file name goes directly to the definition and is not passed to the base reader.
        if (auto* def = dynamic_cast<TkwDXFImageDef*>(FEnt)) def->SetFileName(AReader.UValue());
        return;
    }
    TdxfCustomDictionaryItem::ReadProperty(AReader);
}

void TdxfImageDef::Apply(TdxfReader& AReader) {
    TdxfCustomDictionaryItem::Apply(AReader);
    FindImageDictionary(AReader);
}

void TdxfImageDef::FindImageDictionary(TdxfReader& AReader) {
    // An owner already found is kept; the search is only for definitions in OBJECTS that have an
    // entity.
    if (FSoftOwner || !InObjects() || !FEnt) return;
    TkwDXFEntity* root = AReader.NamedObjects();
    if (!root) return;
    static constexpr std::string_view kImageDictionary = "ACAD_IMAGE_DICT";
    TkwDXFEntity* entry = root->FindEntByName(kImageDictionary);
    TdxfDictionaryLinks& links = AReader.Dictionaries();
    // Three cases follow: a placeholder entry is replaced by a real dictionary, an existing
    // dictionary is used as it is, and a missing one is created. An entry of some other kind
    // leaves the definition without an owner.
    if (entry && links.FindCADItem(entry->Handle()) == entry) {
        FSoftOwner = links.ReplaceByDictionary(entry);
    } else if (dynamic_cast<TkwDXFDictionary*>(entry)) {
        FSoftOwner = entry;
    } else if (!entry) {
        // The database numbers it with the other objects read without a handle.
        TkwDXFEntity* dictionary = links.NewDictionary(kImageDictionary, 0);
        // The new dictionary becomes the owner only if the root accepts it.
        if (links.Adopt(root, dictionary)) FSoftOwner = dictionary;
    }
}

}  // namespace ravlin
