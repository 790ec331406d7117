/*
 * Answers the image's questions about a drawing by forwarding them to the converter and filling in
 * defaults where a layout is null or of another class. View state is reached through AsLayout, so
 * such entries read as unturned and ignore writes. The object also puts the drawing's folder at
 * the head of the search paths and ties the converter's three read events to one progress
 * callback.
 */
#include "CAD/render/ConverterDrawing.h"

#include "CAD/base/ShxFontList.h"
#include "CAD/base/StringList.h"
#include "CAD/base/Tolerance.h"
#include "CAD/base/VectorMath.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Sections.h"

namespace ravlin {

TkwConverterDrawing::TkwConverterDrawing(TkwConverterRef<> AConverter)
    : FConverter(std::move(AConverter)) {}

TkwConverterDrawing::~TkwConverterDrawing() {
    // The converter is counted and may outlive this object, so the callbacks, which hold the
    // caller's Report, are taken off it first.
    HookReadProgress(nullptr);
}

TkwDXFEntity* TkwConverterDrawing::ActiveLayout() const {
    const int32_t i = FConverter->DefaultLayoutIndex;
    TkwDXFEntity* layout = i >= 0 ? FConverter->GetLayout(i) : nullptr;
    // A negative default index, such as -1, and an index that yields no layout both fall back to
    // layout 0.
    return layout ? layout : FConverter->GetLayout(0);
}

TkwDXFEntity* TkwConverterDrawing::AddEmptyLayout() {
    TkwDXFEntity* layout =
        FConverter->Keep(NewEntityOfClass(ConvSections[csLayouts].EntryClassName));
    // A negative index means the converter did not take the layout; it was already handed to Keep,
    // so it is dropped again through the converter instead of being deleted here.
    if (!layout || FConverter->AddLayout(layout) >= 0) return layout;
    FConverter->DropObject(layout);
    return nullptr;
}

TFRect TkwConverterDrawing::LayoutBox(const TkwDXFEntity* Layout) const {
    return Layout ? Layout->Box() : EmptyFRect();
}

bool TkwConverterDrawing::LayoutIsEmpty(const TkwDXFEntity* Layout) const {
    // A link is asked first, since it has its own answer to whether it is empty; other entries go
    // by their count.
    if (const auto* link = dynamic_cast<const IkwLayoutLink*>(Layout)) return link->IsEmpty();
    return !Layout || Layout->Count() == 0;
}

namespace {

// The view state lives in the layout class; an entry of any other class shows the drawing
// unturned, in its own coordinates.
TkwDXFLayout* AsLayout(TkwDXFEntity* e) {
    return dynamic_cast<TkwDXFLayout*>(e);
}
const TkwDXFLayout* AsLayout(const TkwDXFEntity* e) {
    return dynamic_cast<const TkwDXFLayout*>(e);
}

}  // namespace

void TkwConverterDrawing::SetLayoutBox(TkwDXFEntity* Layout, const TFRect& Box) {
    if (TkwDXFLayout* l = AsLayout(Layout)) l->SetBox(Box);
}

TkwCADSpace TkwConverterDrawing::LayoutSpace(const TkwDXFEntity* Layout) const {
    const TkwDXFLayout* l = AsLayout(Layout);
    return l ? l->CADSpace() : cs3D;
}

TFMatrix TkwConverterDrawing::RotMatrix(const TkwDXFEntity* Layout) const {
    const TkwDXFLayout* l = AsLayout(Layout);
    return l ? l->RotMatrix() : IdentityMatrix();
}

void TkwConverterDrawing::SetRotMatrix(TkwDXFEntity* Layout, const TFMatrix& Value) {
    if (TkwDXFLayout* l = AsLayout(Layout)) l->SetRotMatrix(Value);
}

double TkwConverterDrawing::RotZAngle(const TkwDXFEntity* Layout) const {
    const TkwDXFLayout* l = AsLayout(Layout);
    return l ? l->RotZAngle() : 0;
}

TFRect TkwConverterDrawing::PlotPaperArea(const TkwDXFEntity* Layout) const {
    const TkwDXFLayout* l = AsLayout(Layout);
    return l && l->PlotSettings() ? l->PlotSettings()->PlotPaperArea() : EmptyFRect();
}

TFMatrix TkwConverterDrawing::GetUCS(const TkwDXFEntity* Layout) const {
    // Paper layouts draw in world coordinates; the model has the drawing's UCS.
    if (!Layout || Layout != FConverter->GetLayout(0)) return IdentityMatrix();
    const TkwHeadVarStruct& h = FConverter->HeadVarStruct();
    // The last row is the UCS origin measured along each axis and negated, which takes axes of
    // unit length. With origin (10,5,0), X (0,1,0) and Y (-1,0,0), z comes out as (0,0,1) and the
    // last row as (-5,10,0).
    const TFPoint z = CrossFPoint(h.UCSXDir, h.UCSYDir);
    return {h.UCSXDir,
            h.UCSYDir,
            z,
            {-DotFPoint(h.UCSORG, h.UCSXDir), -DotFPoint(h.UCSORG, h.UCSYDir),
             -DotFPoint(h.UCSORG, z)}};
}

void TkwConverterDrawing::SetBaseFolder(const std::string& Folder) {
    FBaseFolder = Folder;
    // Searched first: external references and fonts given without a folder sit beside the file.
    TkwStringList& xrefs = FConverter->XRefSearchPaths();
    // Only the first place is compared, so setting the same folder twice in a row adds nothing. A
    // different folder goes in front and the earlier one stays behind it: A, then B, gives B, A.
    if (xrefs.Count() == 0 || xrefs.Strings(0) != Folder) xrefs.Insert(0, Folder);
    if (TkwSHXFontList* fonts = FConverter->SHXFonts()) {
        const TkwStringList& path = fonts->SearchPath();
        if (path.Count() == 0 || path.Strings(0) != Folder) fonts->InsertSearchFolder(0, Folder);
    }
}

void TkwConverterDrawing::HookReadProgress(std::function<void(platform::TProgressStage)> Report) {
    // An empty function must not be wrapped in the lambdas below: the events would look set, and
    // calling Report would throw.
    if (!Report) {
        FConverter->OnBeforeRead = nullptr;
        FConverter->OnRead = nullptr;
        FConverter->OnAfterRead = nullptr;
        return;
    }
    FConverter->OnBeforeRead = [Report](TkwObject*) { Report(platform::psStarting); };
    FConverter->OnRead = [Report](TkwObject*) { Report(platform::psRunning); };
    FConverter->OnAfterRead = [Report](TkwObject*) { Report(platform::psEnding); };
}

std::shared_ptr<TkwConverterDrawing> MakeConverterDrawing(const TkwConverterParams& AParams) {
    return std::make_shared<TkwConverterDrawing>(MakeConverter<>(AParams));
}

}  // namespace ravlin
