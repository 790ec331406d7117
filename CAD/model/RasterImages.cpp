/*
 * Places a pixel grid in the drawing and keeps track of which picture is shown on it. The wipeout
 * maps clip points through the insertion point, the per-pixel vectors and the pixel size to get
 * its outline. An image reuses that frame and points at a picture that belongs either to its
 * definition or to itself. Definition and image know each other: SetImageDef keeps the
 * definition's reference list in step, and the definition uses that list to hand out a new picture
 * or to say that it is going away. Reduced copies are derived from the current picture and are
 * dropped when it changes.
 */
#include "CAD/model/RasterImages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Group.h"
#include "CAD/model/Lines.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwCADWipeout, TkwCADBasePolyline, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFImageDef, TkwDXFOwneredItem, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFImageEnt, TkwCADWipeout, {})

namespace {

// Leaves Z out, so widths, heights and the axis test in GetImageExportMode are measured as seen
// from above.
double PlanarLength(const TFPoint& v) {
    return std::hypot(v.X, v.Y);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TkwCADWipeout

TkwCADWipeout::TkwCADWipeout() {
    FFlags = FlagShowImage | FlagShowUnaligned | FlagUseClipping;
}

// Width and height follow from the frame: written for readers of the file, taken without being
// read back.
std::array<TkwXmlField, 5> TkwCADWipeout::XmlFields() {
    return {{{kIdUVector, &FUVector},
             {kIdVVector, &FVVector},
             {kIdSize, &FSize},
             {kIdWidth, XmlProperty<&TkwCADWipeout::Width, &XmlUnread>(this)},
             {kIdHeight, XmlProperty<&TkwCADWipeout::Height, &XmlUnread>(this)}}};
}

int32_t TkwCADWipeout::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    // Calls TkwDXFPenLine directly, passing over TkwCADBasePolyline, the immediate base;
    // LoadXMLAttribute does the same, so the two stay matched.
    TkwDXFPenLine::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwCADWipeout::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                        IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFPenLine::LoadXMLAttribute(id, node, result, isChild);
    // A result of -1 means the base did not take the attribute; anything else is final and the
    // fields here are not tried.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwCADWipeout::BeforeFree() {
    TkwCADBasePolyline::BeforeFree();
    FClipPoints.clear();
}

void TkwCADWipeout::AssignEntity(const TkwDXFEntity* source) {
    TkwCADBasePolyline::AssignEntity(source);
    const auto* wipeout = dynamic_cast<const TkwCADWipeout*>(source);
    if (!wipeout) return;
    FClippingBoundaryType = wipeout->FClippingBoundaryType;
    FUseClipping = wipeout->FUseClipping;
    FUVector = wipeout->FUVector;
    FVVector = wipeout->FVVector;
    FSize = wipeout->FSize;
    FClipPoints = wipeout->FClipPoints;
}

// Pixel (0, 0) is the insertion point and v grows along the V vector, from the bottom of the
// picture upwards. Clip points count rows the other way, so BuildPoints has to flip them before
// calling this.
TFPoint TkwCADWipeout::PixelToDrawing(double u, double v) const {
    const TFPoint p = Point();
    return {p.X + u * FUVector.X + v * FVVector.X, p.Y + u * FUVector.Y + v * FVVector.Y,
            p.Z + u * FUVector.Z + v * FVVector.Z};
}

void TkwCADWipeout::BuildPoints() {
    TkwCADBasePolyline::BuildPoints();
    // Clip points count rows from the top of the picture and address pixel centres.
    auto add = [this](double x, double y) {
        // With a size of 4 x 3, clip point (0, 0) becomes u 0.5, v 2.5, the centre of the
        // upper-left pixel. The corners (-0.5, -0.5) and (3.5, 2.5) become (0, 3) and (4, 0), so
        // they outline the whole frame.
        FlatPoints().Add(PixelToDrawing(x + 0.5, FSize.Y - 0.5 - y));
    };
    if (FClippingBoundaryType != 1) {
        for (const TF2DPoint& p : FClipPoints) add(p.X, p.Y);
        return;
    }
    // A rectangle needs two opposite corners; with fewer, no outline points are added. Points
    // after the second are ignored.
    if (FClipPoints.size() < 2) return;
    const TF2DPoint a = FClipPoints[0], b = FClipPoints[1];
    // The four corners are added in order round the rectangle, changing one coordinate at a time,
    // so the outline does not cross itself.
    add(a.X, a.Y);
    add(b.X, a.Y);
    add(b.X, b.Y);
    add(a.X, b.Y);
}

double TkwCADWipeout::Width() const {
    return PlanarLength(FUVector) * FSize.X;
}

double TkwCADWipeout::Height() const {
    return PlanarLength(FVVector) * FSize.Y;
}

// Scales both vectors by the same factor, so the proportions stay. The sign is dropped, which
// means a negative width or height cannot mirror the frame, and a zero or non-finite factor leaves
// the frame as it was. Z components are not scaled.
void TkwCADWipeout::ScaleFrame(double factor) {
    if (factor == 0 || !std::isfinite(factor)) return;
    const double f = std::fabs(factor);
    FUVector.X *= f, FUVector.Y *= f;
    FVVector.X *= f, FVVector.Y *= f;
}

// The height changes along with the width: a frame of 10 by 5 given width 20 gets factor 2 and
// becomes 20 by 10. When SetWidth and SetHeight are both called, the later call decides the scale.
// A frame of zero width has no factor to work from and stays unchanged.
void TkwCADWipeout::SetWidth(double value) {
    const double w = Width();
    if (w != 0) ScaleFrame(value / w);
}

void TkwCADWipeout::SetHeight(double value) {
    const double h = Height();
    if (h != 0) ScaleFrame(value / h);
}

// ---------------------------------------------------------------------------------------------
// TkwDXFImageDef

std::array<TkwXmlField, 1> TkwDXFImageDef::XmlFields() {
    // Only the file name is stored; the picture is read again from that file by AfterLoad.
    return {{{kIdFileName, &FFileName}}};
}

int32_t TkwDXFImageDef::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFOwneredItem::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFImageDef::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                         IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFOwneredItem::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwDXFImageDef::BeforeFree() {
    TkwDXFOwneredItem::BeforeFree();
    // Each image leaves the list as it lets go; walk from the end.
    while (!FReferences.empty()) {
        TkwDXFImageEnt* image = FReferences.back();
        // DropReference leads the image to SetImageDef(nullptr), which calls RemoveReference here
        // and shortens the list during the loop. An iterator over FReferences would not survive
        // that, hence the test on the back element.
        image->DropReference(this);
        // An image that did not leave must not be asked again.
        if (!FReferences.empty() && FReferences.back() == image) FReferences.pop_back();
    }
}

// Clears the list without telling the images, so BeforeFree has to have run first; otherwise they
// would keep pointers to this definition and its picture.
void TkwDXFImageDef::ReleaseItems() {
    TkwDXFOwneredItem::ReleaseItems();
    FReferences.clear();
    FPicture.reset();
}

void TkwDXFImageDef::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFOwneredItem::AfterLoad(converter);
    // A picture already present is kept, so repeated calls do not read the file again. After a
    // failed load FPicture is still null, and the next call tries once more.
    if (FPicture || FFileName.empty() || !PictureServices().Load) return;
    FPicture = PictureServices().Load(FFileName, converter);
}

void TkwDXFImageDef::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFOwneredItem::AssignEntity(source);
    // The picture is not copied with the name; a definition that has none gets it from the file in
    // AfterLoad.
    if (const auto* def = dynamic_cast<const TkwDXFImageDef*>(source)) FFileName = def->FFileName;
}

std::string TkwDXFImageDef::EntName() const {
    std::string_view name = FFileName;
    // If the name holds a slash, only slashes separate folders and a backslash counts as part of
    // the name; otherwise the backslash separates. So "C:\pics\plan.v2.png" gives "plan.v2",
    // because just the last extension is cut, and "dir/a\b.png" gives "a\b". A name with nothing
    // left, such as "dir/", falls back to the inherited one.
    const size_t slash = name.find_last_of(name.find('/') != name.npos ? "/" : "\\/");
    if (slash != name.npos) name.remove_prefix(slash + 1);
    if (const size_t dot = name.rfind('.'); dot != name.npos) name = name.substr(0, dot);
    return name.empty() ? TkwDXFOwneredItem::EntName() : std::string(name);
}

void TkwDXFImageDef::SetPicture(std::unique_ptr<TkwModelPicture> value) {
    // The old picture is destroyed here while images may still point at it. SetImageDef below
    // overwrites those pointers without reading through them, so nothing may use the images'
    // pictures between the two steps.
    FPicture = std::move(value);
    // Images borrowing the old picture take the new one.
    const std::vector<TkwDXFImageEnt*> users = FReferences;
    for (TkwDXFImageEnt* image : users) image->SetImageDef(this);
}

void TkwDXFImageDef::AddReference(TkwDXFImageEnt* image) {
    // The list is kept sorted by address, which lets both AddReference and RemoveReference use a
    // binary search. Adding an image twice has no effect, and SetImageDef relies on that when it
    // is called again with the same definition.
    const auto it = std::lower_bound(FReferences.begin(), FReferences.end(), image);
    if (it == FReferences.end() || *it != image) FReferences.insert(it, image);
}

void TkwDXFImageDef::RemoveReference(TkwDXFImageEnt* image) {
    const auto it = std::lower_bound(FReferences.begin(), FReferences.end(), image);
    if (it != FReferences.end() && *it == image) FReferences.erase(it);
}

TFPoint TkwDXFImageDef::Size() const {
    if (!FPicture || FPicture->Empty()) return {};
    return {double(FPicture->Width()), double(FPicture->Height()), 0};
}

// ---------------------------------------------------------------------------------------------
// TkwDXFImageEnt

TkwDXFImageEnt::TkwDXFImageEnt() {
    // Runs after the wipeout constructor and replaces its flags, so an image starts without
    // FlagUseClipping.
    FFlags = FlagShowImage | FlagShowUnaligned;
}

namespace {

void ImageKeyColor(const TkwDXFImageEnt* image, TkwData& value) {
    value.SetValueAsColor(image->TransparentColor());
}

TkwXmlTaken TakeImageKeyColor(TkwDXFImageEnt* image, TkwData& value) {
    image->SetTransparentColor(value.ValueAsColor());
    return TkwXmlTaken::Yes;
}

// Reads through the definition pointer, so it needs a definition to be set; XmlFields ties this
// attribute to that condition.
uint64_t ImageDefHandle(const TkwDXFImageEnt* image) {
    return image->ImageDef()->Handle();
}

// The definition of that handle; the transparency read before it stays.
TkwXmlTaken TakeImageDef(TkwDXFImageEnt* image, TkwData& value) {
    TkwDXFConverter* conv = image->Converter();
    TkwDXFGroup* defs = conv ? conv->GetSection(csImageDefs) : nullptr;
    const uint64_t handle = value.ValueAsHandle();
    auto* def =
        defs ? dynamic_cast<TkwDXFImageDef*>(defs->FindEntByHandle(handle, false, false)) : nullptr;
    // SetImageDef resets the key colour and may switch transparency on from the picture's file, so
    // both values are saved first and put back afterwards.
    const bool transparency = image->Transparency();
    const uint32_t key = image->TransparentColor();
    image->SetImageDef(def);
    image->SetTransparency(transparency);
    image->SetTransparentColor(key);
    // The frame takes its pixel size from the definition. An unknown handle or a definition
    // without a picture gives size zero, and CalcFrame then does nothing.
    image->SetSize(def ? def->Size() : TFPoint{});
    return TkwXmlTaken::Yes;
}

// A picture of the image's own, sized in pixels.
TkwXmlTaken TakeImageFile(TkwDXFImageEnt* image, TkwData& value) {
    std::unique_ptr<TkwModelPicture> picture;
    if (PictureServices().Load)
        picture = PictureServices().Load(value.ValueAsStr(), image->Converter());
    // When the load fails the image keeps the picture it had, and the size below is taken from
    // that one, or is zero if there is none.
    if (picture) image->SetImage(*picture);
    const TkwModelPicture* own = image->Picture();
    image->SetSize(own ? TFPoint{double(own->Width()), double(own->Height()), 0} : TFPoint{});
    return TkwXmlTaken::Yes;
}

}  // namespace

std::array<TkwXmlField, 5> TkwDXFImageEnt::XmlFields() {
    // The file name and the Calc element have no getter: they are accepted on reading and supply
    // nothing on writing.
    return {{{kIdTransparency,
              XmlProperty<&TkwDXFImageEnt::Transparency, &TkwDXFImageEnt::SetTransparency>(this)},
             {kIdTransparentColor, XmlProperty<&ImageKeyColor, &TakeImageKeyColor>(this)},
             XmlIfPresent({kIdImageDef, XmlProperty<&ImageDefHandle, &TakeImageDef>(this)},
                          FImageDef != nullptr),
             {kIdFileName, XmlProperty<nullptr, &TakeImageFile>(this)},
             {kIdCalc, XmlChildren<nullptr, &TkwDXFImageEnt::CalcFrame>(this)}}};
}

int32_t TkwDXFImageEnt::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwCADWipeout::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFImageEnt::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                         IkwResultNode* result, bool isChild) {
    const int32_t r = TkwCADWipeout::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwDXFImageEnt::CalcFrame(TkwNodeSample* node) {
    // The vectors below are divided by the pixel size, so the definition or file name that sets it
    // has to be read before the Calc element.
    if (FSize.X * FSize.Y == 0) return;
    TkwData* mode = XmlAttributeValue(node, kIdMode);
    if (!mode) return;
    switch (mode->ValueAsInt()) {
        case 0: {
            // Corners along U and along V.
            TkwData* alongU = XmlAttributeValue(node, kIdPoint2);
            TkwData* alongV = XmlAttributeValue(node, kIdPoint1);
            if (!alongU || !alongV) return;
            const TFPoint u = alongU->ValueAsFPoint(), v = alongV->ValueAsFPoint();
            // The distance to the corner is shared out over the pixels: insertion point (10, 10),
            // corner (20, 10) and 100 pixels across give a U vector of (0.1, 0). Z components keep
            // their values.
            FUVector.X = (u.X - Point().X) / FSize.X;
            FUVector.Y = (u.Y - Point().Y) / FSize.X;
            FVVector.X = (v.X - Point().X) / FSize.Y;
            FVVector.Y = (v.Y - Point().Y) / FSize.Y;
            break;
        }
        case 1: {
            TkwData* width = XmlAttributeValue(node, kIdWidth);
            TkwData* height = XmlAttributeValue(node, kIdHeight);
            if (!width || !height) return;
            TkwData* angle = XmlAttributeValue(node, kIdAngle);
            const double a = angle ? DegreesToRadians(angle->ValueAsDouble()) : 0;
            const double c = a != 0 ? std::cos(a) : 1, s = a != 0 ? std::sin(a) : 0;
            const double pu = width->ValueAsDouble() / FSize.X;
            const double pv = height->ValueAsDouble() / FSize.Y;
            // U points along the angle and V a quarter turn counter-clockwise from it. A width of
            // 200 over 100 pixels at 90 degrees gives U = (0, 2), with V pointing along negative
            // X. A missing angle counts as 0.
            FUVector = {c * pu, s * pu, 0};
            FVVector = {-s * pv, c * pv, 0};
            break;
        }
        default:
            break;
    }
}

void TkwDXFImageEnt::SetTransparency(bool value) {
    FFlags = value ? (FFlags | FlagTransparency) : (FFlags & ~FlagTransparency);
}

// Lets go of the picture and of the copies derived from it, but leaves FImageDef and its reference
// list alone. FPicture may point into FOwnPicture, so the two must be cleared together.
void TkwDXFImageEnt::DropPicture() {
    FPicture = nullptr;
    FOwnPicture.reset();
    FBitMap.reset();
    FScaleMode = 0;
}

// Call this after FPicture has been set. The key colour goes back to white unless the file names
// one, and naming one also turns transparency on. Transparency is not turned off here, so callers
// with values of their own must set them after this.
void TkwDXFImageEnt::TakePictureState() {
    FFlagsEx = (FPicture && FPicture->IsMonochrome()) ? uint8_t(FFlagsEx | FlagMonochrome)
                                                      : uint8_t(FFlagsEx & ~FlagMonochrome);
    FTransparentColor = 0xFFFFFF;
    uint32_t key = 0;
    if (FPicture && FPicture->FileTransparentColor(key)) {
        FTransparentColor = key;
        SetTransparency(true);
    }
}

void TkwDXFImageEnt::SetImageDef(TkwDXFImageDef* value) {
    FImageDefLink.reset();
    DropPicture();
    // With the same definition passed again the reference stays in place, and only the picture is
    // fetched anew.
    if (FImageDef && FImageDef != value) FImageDef->RemoveReference(this);
    FImageDef = value;
    if (FImageDef) {
        FImageDef->AddReference(this);
        TkwModelPicture* picture = FImageDef->Picture();
        // An empty picture is treated as none, which lets AfterLoad borrow it later, once it has
        // been filled.
        FPicture = picture && !picture->Empty() ? picture : nullptr;
    }
    TakePictureState();
}

void TkwDXFImageEnt::SetImageDefLink(std::unique_ptr<TkwLinkObject> link) {
    // SetImageDef discards any pending link, so it has to run before the new link is stored.
    SetImageDef(nullptr);
    FImageDefLink = std::move(link);
}

void TkwDXFImageEnt::ResolveReferences(TkwDXFConverter* converter) {
    TkwCADWipeout::ResolveReferences(converter);
    if (!FImageDefLink) return;
    TkwDXFEntity* defs = converter ? converter->GetSection(csImageDefs) : nullptr;
    // The target is looked up before SetImageDef is called, because that call destroys the link.
    // If the link leads to no image definition, the image ends up without one.
    auto* def = dynamic_cast<TkwDXFImageDef*>(FImageDefLink->GetObject(defs));
    SetImageDef(def);
}

void TkwDXFImageEnt::SetImage(const TkwModelPicture& picture) {
    DropPicture();
    // The image gets its own clone, so the caller's picture may go away afterwards. FImageDef is
    // untouched, and the image stays in that definition's reference list.
    FOwnPicture = picture.Clone();
    FPicture = FOwnPicture.get();
    TakePictureState();
}

void TkwDXFImageEnt::BeforeFree() {
    TkwCADWipeout::BeforeFree();
    FImageDefExport = nullptr;
    // Takes the image off the definition's list, which would otherwise keep a pointer to a freed
    // image.
    SetImageDef(nullptr);
}

void TkwDXFImageEnt::ReleaseItems() {
    TkwCADWipeout::ReleaseItems();
    FImageDefLink.reset();
    FTilePlaceholders.clear();
    FImageProperties.reset();
    DropPicture();
}

void TkwDXFImageEnt::SetImageProperties(const TkwImageProperties* value) {
    if (!value)
        FImageProperties.reset();
    else
        FImageProperties = std::make_unique<TkwImageProperties>(*value);
}

bool TkwDXFImageEnt::UsesGeneratedGroup() const {
    return GetImageExportMode(*this, FDirectExportImageFileIndex, FDirectExportConverImageToOLE) ==
               1 &&
           TileCount() > 1;
}

bool TkwDXFImageEnt::FillGeneratedGroup() {
    TkwDXFConverter* conv = Converter();
    if (!Group() || !conv) return false;
    FTilePlaceholders.clear();
    for (int32_t i = 0, n = TileCount(); i < n; ++i) {
        TkwOwned<> point = MakeEntity<TkwDXFPoint>();
        point->LoadHooks(conv);
        // The group is given plain pointers while FTilePlaceholders owns the points, so they have
        // to stay in that list for as long as the group names them.
        Group()->AddEntity(point.get());
        FTilePlaceholders.push_back(std::move(point));
    }
    return Group()->Count() > 0;
}

TkwDXFEntity* TkwDXFImageEnt::DropReference(TkwObject* object) {
    // The same object can be both the definition and the export definition, so both are tested.
    // The null check keeps a null object from matching an unset pointer.
    if (object && object == FImageDef) SetImageDef(nullptr);
    if (object && object == FImageDefExport) FImageDefExport = nullptr;
    return TkwCADWipeout::DropReference(object);
}

void TkwDXFImageEnt::AfterLoad(TkwDXFConverter* converter) {
    FBitMap.reset();
    FScaleMode = 0;
    // The definition may have loaded its picture only after SetImageDef ran, so it is borrowed
    // now. TakePictureState is not called, which leaves the transparency and key colour that were
    // read for the image in place.
    if (!FPicture && FImageDef && FImageDef->Picture() && !FImageDef->Picture()->Empty())
        FPicture = FImageDef->Picture();
    TkwCADWipeout::AfterLoad(converter);
}

void TkwDXFImageEnt::AssignEntity(const TkwDXFEntity* source) {
    TkwCADWipeout::AssignEntity(source);
    const auto* image = dynamic_cast<const TkwDXFImageEnt*>(source);
    // Assigning an image to itself would drop its own picture in SetImageDef before it could be
    // cloned.
    if (!image || image == this) return;
    SetImageProperties(image->ImageProperties());
    FFlagsEx = image->FFlagsEx;
    SetImageDef(image->FImageDef);
    // The definition's picture is shared, while a picture owned by the source is cloned, and only
    // if the definition supplied none. In that case the copy is also detached from the definition.
    if (!FPicture && image->OwnsPicture()) {
        SetImageDef(nullptr);
        FOwnPicture = image->FPicture->Clone();
        FPicture = FOwnPicture.get();
    }
    // SetImageDef recalculated these flags and the key colour from the picture, so the source's
    // values are written last.
    FFlagsEx = image->FFlagsEx;
    SetTransparency(image->Transparency());
    FTransparentColor = image->FTransparentColor;
}

std::string TkwDXFImageEnt::EntName() const {
    const int32_t w = FPicture ? FPicture->Width() : 0, h = FPicture ? FPicture->Height() : 0;
    return TkwCADWipeout::EntName() + " " + std::to_string(w) + " x " + std::to_string(h);
}

TFPoint TkwDXFImageEnt::Point1() const {
    return PixelToDrawing(FSize.X, 0);
}

TFPoint TkwDXFImageEnt::Point2() const {
    return PixelToDrawing(0, FSize.Y);
}

TFPoint TkwDXFImageEnt::Point3() const {
    return PixelToDrawing(FSize.X, FSize.Y);
}

bool TkwDXFImageEnt::GetBoxPoints(const TFPointProc& proc, bool) const {
    // Reports the corners of the whole frame and not the clip outline, in step with UpdatePolyBox.
    for (const TFPoint& p : {Point(), Point1(), Point2(), Point3()}) proc(p);
    return true;
}

void TkwDXFImageEnt::UpdatePolyBox() {
    TkwCADWipeout::UpdatePolyBox();
    for (const TFPoint& p : {Point(), Point1(), Point2(), Point3()}) ExpandFRect(StoredBox(), p);
}

void TkwDXFImageEnt::PrepareScaledBitmap(int32_t AMode) {
    FScaleMode = 0;
    FBitMap.reset();
    if (!FPicture || FPicture->Empty()) return;
    // The product is taken in double because width times height can overflow a 32-bit integer. A
    // picture of 4096 x 4096 (16,777,216 pixels) stays below the limit of about 20.1 million; one
    // of 5000 x 5000 gets a reduced copy.
    if (double(FPicture->Width()) * FPicture->Height() <= kReduceAbovePixels) return;
    if (FPicture->IsMonochrome()) {
        if (AMode != 4 && AMode != 8) return;
        FBitMap = FPicture->Reduced(AMode, 0);
        if (FBitMap) FScaleMode = AMode;
        return;
    }
    // FScaleMode stays 0 here, since this copy is made to a fixed side length and not by a factor.
    FBitMap = FPicture->Reduced(0, kReducedSide);
}

void TkwDXFImageEnt::CacheReducedCopy(int32_t AFactor) {
    // Shares FBitMap with PrepareScaledBitmap, so either method replaces the other's copy. The
    // factor is recorded only after a successful reduction, so a failed one is tried again on the
    // next call. A factor of 1 drops the copy and the full picture is used.
    if (FBitMap && FScaleMode == AFactor) return;
    FBitMap.reset();
    FScaleMode = 0;
    if (!FPicture || FPicture->Empty() || AFactor <= 1) return;
    FBitMap = FPicture->Reduced(AFactor, 0);
    if (FBitMap) FScaleMode = AFactor;
}

bool TkwDXFImageEnt::RotateQuarterTurns(double AAngle, TkwDXFConverter* AConverter) {
    if (!std::isfinite(AAngle)) return false;
    const int64_t degrees = int64_t(std::llround(std::fmod(AAngle, 360.0)));
    // The angle is rounded to whole degrees and then cut towards zero: 89.6 becomes 90 and gives
    // one turn, 179 also gives one, and -45 gives none. Adding 4 before the second remainder makes
    // negative turns positive, so -90 becomes 3.
    const int32_t turns = int32_t(((degrees / 90) % 4 + 4) % 4);
    if (turns == 0) return false;
    // Seen from above, V lies counter-clockwise of U unless the frame shows the picture
    // mirrored; a frame turned one way needs the picture turned the other way on screen, and a
    // mirrored frame mirrors that turn.
    const bool mirrored = FUVector.X * FVVector.Y - FUVector.Y * FVVector.X < 0;
    if (FPicture) {
        if (!OwnsPicture()) {
            // Other images may be showing the same picture, so it is cloned before being turned.
            // The clone has to come first, because the next calls clear FPicture.
            std::unique_ptr<TkwModelPicture> copy = FPicture->Clone();
            SetImageDef(FImageDef);  // keeps the definition, lets go of its picture
            DropPicture();
            FOwnPicture = std::move(copy);
            FPicture = FOwnPicture.get();
        }
        FBitMap.reset();
        FScaleMode = 0;
        FPicture->RotateQuarterTurns(mirrored ? turns : 4 - turns);
    }
    // Each step turns the frame a quarter turn counter-clockwise over the same area: the
    // turned picture's first column is the old bottom row (or, mirrored, the old top row), so
    // every pixel, and every clip point with it, is drawn where it was.
    for (int32_t i = 0; i < turns; ++i) {
        // PixelToDrawing reads the current vectors, so the insertion point is moved before they
        // are replaced, and the old values are kept for the lines that follow.
        const TFPoint u = FUVector, v = FVVector, size = FSize;
        if (mirrored) {
            SetPoint(PixelToDrawing(0, size.Y));
            FUVector = {-v.X, -v.Y, -v.Z};
            FVVector = u;
            for (TF2DPoint& p : FClipPoints) p = {p.Y, size.X - 1 - p.X};
        } else {
            SetPoint(PixelToDrawing(size.X, 0));
            FUVector = v;
            FVVector = {-u.X, -u.Y, -u.Z};
            // With insertion point (0, 0), unit vectors and size 4 x 3, the frame moves to (4, 0)
            // with U = (0, 1), V = (-1, 0) and size 3 x 4. Clip point (0, 0) becomes (2, 0), and
            // BuildPoints puts both at (0.5, 2.5). FSize is swapped last because these formulas
            // use the old size.
            for (TF2DPoint& p : FClipPoints) p = {size.Y - 1 - p.Y, p.X};
        }
        FSize = {size.Y, size.X, size.Z};
    }
    if (AConverter) AfterLoad(AConverter);
    return true;
}

// ---------------------------------------------------------------------------------------------

int32_t GetImageExportMode(const TkwDXFImageEnt& AImage, int32_t AFileIndex, bool AToOle) {
    if (AImage.ImageDef()) return 0;
    // Tested before the direction of the frame, so a rotated image without a file index still goes
    // out as OLE frames.
    if (AFileIndex == -1) return 1;
    // Along an axis when one of its components is nothing beside its length.
    auto onAxis = [](const TFPoint& v) {
        // The tolerance is relative to the vector's length, so tiny and huge pixel sizes are
        // judged alike. A frame turned by exactly 90 degrees counts as on the axes too, and so
        // does a zero vector.
        const double tolerance = 1e-9 * PlanarLength(v);
        return std::fabs(v.X) <= tolerance || std::fabs(v.Y) <= tolerance;
    };
    if (!onAxis(AImage.UVector()) || !onAxis(AImage.VVector())) return 2;
    return AToOle ? 1 : 2;
}

}  // namespace ravlin
