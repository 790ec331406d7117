/*
 * Shows a picture in a widget and keeps its place on the screen in step with the drawing. A
 * changed picture arrives in PictureChange, which rebinds the control tool, fits a new image or
 * restores a layout's view, and stores what it saw for the next comparison. Mouse points go the
 * other way, from client pixels through the picture rectangle or the snap control to drawing
 * coordinates. Changes are announced to registered clients by Broadcast, and painting is held back
 * while an update count is open.
 */
#include "engine/DrawingNavigator.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/Tolerance.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/render/CADImage.h"
#include "engine/ControlTool.h"
#include "engine/EditFrame.h"
#include "engine/NaviOrbit3D.h"
#include "engine/RecordedGraphic.h"
#include "engine/ScreenCursors.h"
#include "engine/SnapControl.h"
#include "engine/SysMenuIcons.h"
#include "engine/UnitsParameters.h"

namespace ravlin {

namespace {

bool SameBox(const TFRect& a, const TFRect& b, double eps) {
    // Compares all six bounds with an absolute tolerance, in the units of the box.
    for (int i = 0; i < 6; ++i)
        if (std::fabs(a.V(i) - b.V(i)) > eps) return false;
    return true;
}

}  // namespace

// Owned is worked out before the flag is set, so only the outermost holder clears it. A nested
// holder of the same flag leaves it standing for the outer one.
TkwDrawingNavigator::TStateFlag::TStateFlag(TkwDrawingNavigator& N, TkwDrawingNavigatorStates F)
    : Nav(N), Flag(F), Owned(!N.FState.Contains(F)) {
    Nav.FState.Include(Flag);
}

TkwDrawingNavigator::TStateFlag::~TStateFlag() {
    if (Owned) Nav.FState.Exclude(Flag);
}

TkwDrawingNavigator::TkwDrawingNavigator(QWidget* AParent)
    : TkwCustomControl(AParent), FExtents(EmptyFRect()) {
    // The navigator paints every pixel itself, from its buffer where it has one.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    for (QScrollBar** bar : {&FHorzScrollBar, &FVertScrollBar}) {
        *bar = new QScrollBar(bar == &FHorzScrollBar ? Qt::Horizontal : Qt::Vertical, this);
        (*bar)->hide();
        (*bar)->setFocusPolicy(Qt::NoFocus);
        (*bar)->setSingleStep(4);
        // The connection needs its own copy of the pointer, since the loop variable is gone by the
        // time the bar is used.
        QScrollBar* b = *bar;
        connect(b, &QScrollBar::actionTriggered, this,
                [this, b](int action) { ScrollBarAction(b, action); });
    }
    SetCursor(crNavigatorCross);
    FPicture = std::make_unique<TkwPicture>(this);
    // PictureChange uses the tool and the snap control without testing them, so no graphic may be
    // set before both are created below.
    FPicture->OnChange = [this](platform::TPicture*) { PictureChange(); };
    FPicture->OnProgress = [this](platform::TGraphic* Sender, platform::TProgressStage Stage,
                                  uint8_t Percent, bool Redraw, const platform::TRect& R,
                                  const std::string& Msg) {
        DoProgress(Sender, Stage, Percent, Redraw, R, Msg);
    };
    FRectangle = std::make_unique<TkwRectangle>(this);
    FSnapControl = std::make_unique<TSnapControl>(this);
    FTool = std::make_unique<TkwControlTool>(this);
    FOrbit3D = new TkwNaviOrbit3D(this);
    FOrbit3D->hide();
    FOrbit3D->OnMouseDown = [this](TkwCustomOrbit3D*, QMouseEvent* e) { OrbitMouseDown(e); };
    FOrbit3D->OnMouseMove = [this](TkwCustomOrbit3D*, QMouseEvent* e) { OrbitMouseMove(e); };
    FOrbit3D->OnMouseUp = [this](TkwCustomOrbit3D*, QMouseEvent* e) { OrbitMouseUp(e); };
    // Without a GUI application object there is nothing to connect to, and the navigator works
    // without these notices.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) {
                    ApplicationStateChanged(s == Qt::ApplicationActive);
                });
        connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { ScreenChanged(); });
        if (QScreen* screen = QGuiApplication::primaryScreen())
            connect(screen, &QScreen::geometryChanged, this, [this] { ScreenChanged(); });
    }
}

TkwDrawingNavigator::~TkwDrawingNavigator() {
    // Nothing reaches back into a navigator that is going away.
    FPicture->OnChange = nullptr;
    FPicture->OnProgress = nullptr;
    FSysMenuIcons.reset();
    FSnapControl.reset();
    FRectangle.reset();
    // The tool goes before the picture, because its destructor still writes to the image that the
    // picture owns.
    FTool.reset();
    FActualGraphic.reset();
    FPicture.reset();
    FClients.clear();
}

// ----- the picture

TkwCADImage* TkwDrawingNavigator::CADImage() const {
    // Null for an empty picture as well as for a raster image or metafile, so callers use it as
    // the test for a drawing.
    return dynamic_cast<TkwCADImage*>(FPicture ? FPicture->Graphic() : nullptr);
}

void TkwDrawingNavigator::SetPicture(const platform::TGraphic* Value) {
    FPicture->AssignGraphic(Value);
}

void TkwDrawingNavigator::LoadFromFile(const std::string& AFileName) {
    TUpdate update(*this);
    TStateFlag loading(*this, dnsLoading);
    // The old picture goes first, so a load that throws does not leave it on show under the new
    // file's name.
    Clear();
    FPicture->LoadFromFile(AFileName);
}

void TkwDrawingNavigator::LoadFromConverter(TkwDXFConverter* AConverter, TkwCADImage* ACADImage) {
    (void)ACADImage;
    if (!AConverter) return;
    TkwCADIterate params;
    params.Matrix = IdentityMatrix();
    params.DrawMatrix = IdentityMatrix();
    AConverter->AutoInsert = true;
    AConverter->SetParams(&params);
    // The converter holds a pointer to the local params. This guard is declared after them and so
    // runs before they die, even when the iteration throws.
    struct Release {
        TkwDXFConverter* Conv;
        ~Release() { Conv->SetParams(nullptr); }
    } release{AConverter};
    // Without an image, or with a current entity that is not a layout, nothing is iterated, yet
    // the navigator still counts as loaded from a converter.
    TkwDXFEntity* layout = ACADImage ? ACADImage->CurrentLayout() : nullptr;
    if (auto* l = dynamic_cast<TkwDXFLayout*>(layout))
        l->Iterate(
            AConverter, [this](TkwDXFEntity* e) { return ConverterIterateProc(e); },
            [this](TkwDXFEntity* e) { return ConverterFinishProc(e); });
    FLoadedFromConverter = true;
}

void TkwDrawingNavigator::Clear() {
    FLoadedFromConverter = false;
    FPicture->SetGraphic(nullptr);
}

bool TkwDrawingNavigator::Empty() const {
    const platform::TGraphic* g = Graphic();
    return !g || g->Empty();
}

void TkwDrawingNavigator::PictureChange() {
    // Changes made by handlers, or by the fitting below, come back here and are dropped, so one
    // change is handled once.
    if (FState.Contains(dnsPictureChanging)) return;
    TStateFlag changing(*this, dnsPictureChanging);
    // Clients and the handler hear of the change before the tool, layout and extents are brought
    // up to date. FTmpGraphic is still the previous graphic here and serves only to tell the two
    // apart.
    Notify(nmPictureChanged, FTmpGraphic);
    if (OnPictureChange) OnPictureChange(this);
    FPictureChanged = true;
    TUpdate update(*this);
    platform::TGraphic* g = Graphic();
    const bool isNew = g != FTmpGraphic;
    FTool->Update();
    if (isNew) FSnapControl->Update();
    if (TkwCADImage* image = CADImage()) {
        if (isNew) NewCADImage(*image);
        // NewCADImage stores the current layout itself, so a new image does not also pass for a
        // layout switch.
        if (image->CurrentLayout() != FTmpLayout) LayoutSwitched(*image);
        const TFRect extents = GetExtents();
        // Both calls above may already have renewed FExtents; what is left here is a drawing whose
        // extents changed within the same image and layout.
        if (!SameBox(extents, FExtents, 1e-9)) CorrectPictureRectByExtents(extents);
    } else {
        FTmpLayout = nullptr;
        FExtents = EmptyFRect();
        if (FOrbit3D) FOrbit3D->hide();
        if (isNew) {
            UpdateWidthInPixels();
            UpdateMaxDim();
            SetPictureRect2D(FitRect(width(), height()));
        }
    }
    // Stored last, since the comparisons above and DrawingPointToClient need the previous value
    // until the new graphic is fully placed.
    FTmpGraphic = g;
}

void TkwDrawingNavigator::NewCADImage(TkwCADImage& AImage) {
    if (FOrbit3D) FOrbit3D->hide();
    AImage.SmoothText = true;
    UpdateMaxDim();
    AImage.OnBeforeRotate = [this](TkwCADImage* s) { BeforeImageRotate(s); };
    AImage.OnAfterRotate = [this](TkwCADImage* s) { AfterImageRotate(s); };
    // Set before returning to PictureChange, which compares it with the image's layout right
    // afterwards.
    FTmpLayout = AImage.CurrentLayout();
    FExtents = GetExtents();
    FTool->ApplyScale(FitRect(width(), height()));
    // Stored as the tool gives it, so that the rectangle is the layout box on the screen as it
    // is after every later zoom.
    FPictureRect2D = FTool->GetPictureRect2D();
    UpdateWidthInPixels();
    FPictureRectChanged = true;
    UpdateScrollBars();
}

void TkwDrawingNavigator::LayoutSwitched(TkwCADImage& AImage) {
    TkwView* view = CurrentView();
    // A view that carries its own draw matrix comes back exactly as stored; any other layout is
    // fitted to the window.
    if (view && view->HasDrawMatrix()) {
        UpdateWidthInPixels();
        if (FOrbit3D) FOrbit3D->hide();
        FExtents = GetExtents();
        FTool->SetDrawMatrix(view->DrawMatrix());
        StoreToolRect();
    } else {
        FTool->ApplyScale(FitRect(width(), height()));
        FitToSize();
    }
    FTmpLayout = AImage.CurrentLayout();
}

void TkwDrawingNavigator::BeforeImageRotate(TkwCADImage* Sender) {
    FExtents = GetExtents();
    if (!OrbitAutoTarget()) {
        // FRotOffs has two meanings. Without the auto target it is the drawing position under the
        // middle of the window; with it, the client point where the image's centre shows.
        // AfterImageRotate reads it by the same test, so the setting must not change between the
        // two calls.
        FRotOffs = FTool->PointToPosition(Center());
        return;
    }
    FRotOffs = TransformFPoint(Sender->Center(), Sender->DrawMatrix());
    // Brings the image's centre to the origin, so that the rotation turns the drawing about it;
    // AfterImageRotate moves it back to FRotOffs.
    FTool->SetDrawMatrix(
        TranslateMatrixXYZ(Sender->DrawMatrix(), -FRotOffs.X, -FRotOffs.Y, -FRotOffs.Z));
}

void TkwDrawingNavigator::AfterImageRotate(TkwCADImage* Sender) {
    TStateFlag rotating(*this, dnsAfterRotate);
    // A turn to a named view drops the old zoom and position and fits the drawing afresh.
    if (Sender->RotatingToView()) {
        Sender->SetOffset(Sender->Center());
        FitToSize();
        return;
    }
    TFPoint scale;
    // Only the zoom is taken from the old matrix, and the rotation comes anew from the layout. A
    // zoom of 2 becomes the factors (2, -2, 2), which keeps the size on the screen through the
    // turn.
    ExtractMatrixScale(Sender->DrawMatrix(), scale, 1e-100);
    // The screen's Y runs downwards, as in every draw matrix of the navigator.
    FTool->SetDrawMatrix(
        ApplyScaleToMatrix(FTool->GetRealImageMatrix(), {scale.X, -scale.Y, scale.Z}));
    if (OrbitAutoTarget()) {
        FTool->MovePositionToPoint(Sender->Center(), {FRotOffs.X, FRotOffs.Y});
    } else {
        const TPoint c = Center();
        FTool->MovePositionToPoint(FRotOffs, {double(c.X), double(c.Y)});
        // Comes after the move, because the position under the middle of the window depends on the
        // matrix just set.
        FTool->ResetRotCenter(c);
    }
    StoreToolRect();
}

// ----- coordinates

void TkwDrawingNavigator::GetPointCoords(int32_t X, int32_t Y, TFPoint& AInternal, TFPoint& AUCS) {
    if (CADImage())
        AInternal = FSnapControl->GetMouseCoordUCS(X, Y, AUCS).CADPoint;
    else
        AInternal = GetRealPoint(X, Y, AUCS);
}

TFPoint TkwDrawingNavigator::GetDrawingCoords(int32_t X, int32_t Y) {
    // The point has been through the snap control when a drawing is shown, so it may differ from
    // the bare position under the pixel.
    return FTool->ConvertUnits(GetDrawingInternalCoords(X, Y));
}

TFPoint TkwDrawingNavigator::GetDrawingInternalCoords(int32_t X, int32_t Y) {
    TFPoint internal, ucs;
    GetPointCoords(X, Y, internal, ucs);
    return internal;
}

TFPoint TkwDrawingNavigator::GetDrawingUCSCoords(int32_t X, int32_t Y) {
    TFPoint internal, ucs;
    GetPointCoords(X, Y, internal, ucs);
    return ucs;
}

TFPoint TkwDrawingNavigator::GetDrawingInternalCoordsWithoutSnap(int32_t X, int32_t Y) {
    return GetRealPoint(X, Y);
}

TFPoint TkwDrawingNavigator::GetRealPoint(double X, double Y) {
    TFPoint ucs;
    return GetRealPoint(X, Y, ucs);
}

TFPoint TkwDrawingNavigator::GetRealPoint(double X, double Y, TFPoint& APointInUCS) {
    const TF2DRect& r = FPictureRect2D;
    const double w = r.Right - r.Left, h = r.Bottom - r.Top;
    double fx = 0, fy = 0;
    // An empty rectangle would divide by zero; the fractions then stay 0.
    if (w != 0 && h != 0) {
        // Fractions across the rectangle, with Y turned upwards. In a rectangle from 100 to 500
        // across and 0 to 200 down, the pixel (200, 50) gives 0.25 and 0.75.
        fx = (X - r.Left) / w;
        fy = 1 - (Y - r.Top) / h;
    }
    if (TkwCADImage* image = CADImage()) {
        if (!image->IsWithoutBorder()) {
            // The rectangle is the layout box; the image's fractions count its border too.
            double bx = image->BorderSize(), by = bx;
            // A global border is in drawing units and is turned into a share of the borderless
            // size: extents 120 wide with a border of 10 give 10 / 100 = 0.1. Other borders are
            // used as such a share directly.
            if (image->BorderType() == btGlobal) {
                const TFRect& e = image->Extents();
                bx = bx / ((e.Right - e.Left) - 2 * bx);
                by = by / ((e.Top - e.Bottom) - 2 * by);
            }
            // Maps the layout box into the bordered image. With a share of 0.1, the fraction 0
            // becomes 0.1 / 1.2, about 0.083, and 1 becomes 1.1 / 1.2, about 0.917.
            fx = (fx + bx) / (2 * bx + 1);
            fy = (fy + by) / (2 * by + 1);
        }
        return image->GetCADCoords(fx, fy, APointInUCS);
    }
    // Other pictures use their own pixels as units, counted from the bottom left corner: a quarter
    // of the way across 800 pixels is 200.
    APointInUCS = {PictureWidth() * fx, PictureHeight() * fy, 0};
    return APointInUCS;
}

TPoint TkwDrawingNavigator::DrawingPointToClient(const TFPoint& APoint) const {
    TkwCADImage* image = FTool->Img();
    // While PictureChange is placing a new graphic, the tool's image and FTmpGraphic differ, and a
    // default point is the answer, as it is without a drawing.
    if (!image || image != FTmpGraphic) return {};
    return image->GetPoint(APoint);
}

platform::TGraphic* TkwDrawingNavigator::ActualGraphic() {
    std::unique_ptr<platform::TGraphic> g = FTool->GetActualGraphic();
    if (auto* image = dynamic_cast<TkwCADImage*>(g.get())) image->Printing = pntDirectColor;
    // The navigator keeps the graphic, and the next call destroys it, so callers must not hold the
    // pointer past that. It is stored before the handler runs, and the member is read again
    // afterwards.
    FActualGraphic = std::move(g);
    DoGetActualGraphic();
    return FActualGraphic.get();
}

void TkwDrawingNavigator::DoGetActualGraphic() {
    if (OnGetActualGraphic) OnGetActualGraphic(this);
}

void TkwDrawingNavigator::DoProgress(platform::TGraphic* Sender, platform::TProgressStage Stage,
                                     uint8_t PercentDone, bool RedrawNow, const platform::TRect& R,
                                     const std::string& Msg) {
    if (OnProgress) OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

// ----- updates

void TkwDrawingNavigator::BeginUpdate() {
    ++FUpdateCount;
}

void TkwDrawingNavigator::EndUpdate() {
    // Nested updates paint once: after two begins, the first end leaves 1 and returns, and the
    // second reaches 0 and repaints. A surplus end is set back to 0, so it cannot swallow a later
    // begin.
    if (--FUpdateCount > 0) return;
    FUpdateCount = 0;
    // A hidden navigator keeps its changed flags, so it draws in full when it shows.
    if (isVisible()) repaint();
}

void TkwDrawingNavigator::Invalidate() {
    // Nothing is lost while an update is open, since its end repaints a visible navigator.
    if (FUpdateCount == 0) update();
}

void TkwDrawingNavigator::Repaint() {
    // Marks the picture as changed, so that it is drawn again in full.
    FPictureChanged = true;
    repaint();
}

// ----- clients

int32_t TkwDrawingNavigator::AddClient(TkwNavigatorClient* AClient) {
    auto it = std::find(FClients.begin(), FClients.end(), AClient);
    // A client already in the list keeps its place and is not told things twice. The index
    // returned shifts when an earlier client leaves, so it is no lasting handle. The list does not
    // own its clients, which must be removed before they are destroyed.
    if (it == FClients.end()) it = FClients.insert(FClients.end(), AClient);
    return static_cast<int32_t>(it - FClients.begin());
}

void TkwDrawingNavigator::RemoveClient(TkwNavigatorClient* AClient) {
    std::erase(FClients, AClient);
}

void TkwDrawingNavigator::Broadcast(TkwNavigatorMessage& Message) {
    // The same message sent again from within its own broadcast is dropped, which stops endless
    // loops; a different message may nest.
    if (FBroadcasting.Contains(Message.Msg)) return;
    if (Message.Msg == nmMouseMove && (!FAppActive || FImageDragMode)) return;
    FBroadcasting.Include(Message.Msg);
    // Lifts the block on every way out, or the message would stay silent for good after an
    // exception.
    struct Done {
        TkwDrawingNavigator& Nav;
        TkwNavigatorMessageId Msg;
        ~Done() { Nav.FBroadcasting.Exclude(Msg); }
    } done{*this, Message.Msg};
    Message.Navigator = this;
    // A client may leave (or others join) while it hears the message.
    const std::vector<TkwNavigatorClient*> clients = FClients;
    for (TkwNavigatorClient* client : clients) {
        // The loop runs over a copy, so a client removed by an earlier one is checked against the
        // live list before it is called. Clients who join meanwhile hear only later messages.
        if (std::find(FClients.begin(), FClients.end(), client) == FClients.end()) continue;
        try {
            client->Dispatch(Message);
        } catch (...) {
            // One faulty client does not keep the message from the others.
        }
        // A non-zero result means the message is dealt with. Clients are asked in the order they
        // joined, and the ones after this do not hear it.
        if (Message.Result != 0) break;
    }
}

bool TkwDrawingNavigator::Notify(TkwNavigatorMessageId AMsg, platform::TGraphic* APrevious) {
    TkwNavigatorMessage m;
    m.Msg = AMsg;
    m.PreviousGraphic = APrevious;
    Broadcast(m);
    // False also when the broadcast was suppressed, so it does not prove that any client heard the
    // message.
    return m.Result != 0;
}

// ----- properties

TkwNaviOrbit3D* TkwDrawingNavigator::Orbit3D() const {
    return FOrbit3D.data();
}

bool TkwDrawingNavigator::OrbitAutoTarget() const {
    return FOrbit3D && FOrbit3D->AutoTarget();
}

void TkwDrawingNavigator::SetOrbitAutoTarget(bool Value) {
    if (FOrbit3D) FOrbit3D->SetAutoTarget(Value);
}

void TkwDrawingNavigator::SetCursor(int32_t Value) {
    // In the drag mode the flat hand stays.
    if (FImageDragMode && Value != crHandFlat) return;
    FCursor = Value;
    setCursor(ScreenCursor(Value));
    ControlCursorChanged();
}

void TkwDrawingNavigator::SetImageDragMode(bool Value) {
    FImageDragMode = Value;
    // Set directly, because SetCursor refuses other cursors in the drag mode. Leaving the mode
    // brings the cross, not the cursor shown before it.
    FCursor = Value ? crHandFlat : crNavigatorCross;
    setCursor(ScreenCursor(FCursor));
    ControlCursorChanged();
}

void TkwDrawingNavigator::ControlCursorChanged() {
    Notify(nmCursorChanged);
}

void TkwDrawingNavigator::SetStretch(bool Value) {
    if (Value == FStretch) return;
    FStretch = Value;
    // The unchanged rectangle is passed through the setter again, so that it is placed by the new
    // setting.
    SetPictureRect2D(FPictureRect2D);
    Invalidate();
}

void TkwDrawingNavigator::SetCenterAlignment(bool Value) {
    if (Value == FCenterAlignment) return;
    FCenterAlignment = Value;
    SetPictureRect2D(FPictureRect2D);
}

void TkwDrawingNavigator::SetDrawOnEveryMouseWheel(bool Value) {
    // Ignored while an update is open, so the setting cannot change halfway through one.
    if (FUpdateCount == 0) FDrawOnEveryMouseWheel = Value;
}

void TkwDrawingNavigator::SetLinearDimensionsScale(double Value) {
    // Zero and negative factors are ignored, and the previous one stays.
    if (Value > 0) FLinearDimensionsScaleFactor = Value;
}

double TkwDrawingNavigator::MillimetresPerPixel() const {
    const QScreen* s = screen();
    if (!s) s = QGuiApplication::primaryScreen();
    // Some screens report no physical size; the fallback is then 96 pixels to the inch, about
    // 0.265 mm each. A screen 600 mm wide with 1920 pixels gives 0.3125.
    if (s && s->geometry().width() > 0 && s->physicalSize().width() > 0)
        return s->physicalSize().width() / s->geometry().width();
    return 25.4 / 96;
}

// ----- extents

TFRect TkwDrawingNavigator::GetExtents() const {
    TFRect e = EmptyFRect();
    if (TkwCADImage* image = CADImage())
        e = image->Extents();
    else if (Graphic())
        e = {0, double(PictureHeight()), 0, double(PictureWidth()), 0, 0};
    // The handler gets the bounds by reference and may replace them, so its values are what
    // PictureChange compares and stores.
    if (OnGetImageExtents)
        OnGetImageExtents(const_cast<TkwDrawingNavigator*>(this), e.Left, e.Top, e.Z1, e.Right,
                          e.Bottom, e.Z2);
    return e;
}

TFRect TkwDrawingNavigator::GetLayoutBox() const {
    // Unlike GetExtents, this leaves the handler out. A drawing without a current layout gives an
    // empty box, which callers test for.
    if (TkwCADImage* image = CADImage())
        return image->CurrentLayout() ? image->Drawing().LayoutBox(image->CurrentLayout())
                                      : EmptyFRect();
    if (Graphic()) return {0, double(PictureHeight()), 0, double(PictureWidth()), 0, 0};
    return EmptyFRect();
}

TFRect TkwDrawingNavigator::RotatedLayoutBox() const {
    TFRect box = GetLayoutBox();
    // An empty box has no corners worth turning, so it is passed on for the caller to recognise.
    if (IsBadFRect(box)) return box;
    TransformFRectBox(box, FTool->GetRealImageMatrix());
    return box;
}

void TkwDrawingNavigator::UpdateWidthInPixels() {
    // Zero stays as the answer for no picture or a layout without a usable box.
    FWidthInPixels = 0;
    TkwCADImage* image = CADImage();
    if (!image) {
        if (!Empty()) FWidthInPixels = PictureWidth();
        return;
    }
    // The layout box's width, as the picture rectangle measures it.
    const TFRect box = RotatedLayoutBox();
    if (IsBadFRect(box)) return;
    // Both edges are converted and then subtracted, so an offset in the conversion cancels out and
    // only the scale counts.
    const TFPoint a = image->InternalToCommonUnits({box.Left, 0, 0});
    const TFPoint b = image->InternalToCommonUnits({box.Right, 0, 0});
    double w = std::fabs(b.X - a.X);
    std::string units, altUnits;
    double altFactor = 0, factor = 0;
    // Case 1 takes the width as inches and case 2 as millimetres: at 0.254 mm a pixel, 10 inches
    // and 254 mm both come to 1000 pixels. In any other case one unit counts as one pixel.
    switch (GetUnitsParameters(image, image->CurrentLayout(), units, altFactor, altUnits, factor)) {
        case 1:
            w = w * 25.4 / MillimetresPerPixel();
            break;
        case 2:
            w = w / MillimetresPerPixel();
            break;
        default:
            break;
    }
    FWidthInPixels = w;
}

void TkwDrawingNavigator::UpdateMaxDim() {
    // Drawings and metafiles are drawn by their own coordinates, any size the device takes.
    const bool vector = CADImage() || dynamic_cast<const TkwRecordedGraphic*>(Graphic());
    FMaxDim = vector ? MaxDimVector : MaxDimRaster;
}

}  // namespace ravlin

#include "moc_DrawingNavigator.cpp"
