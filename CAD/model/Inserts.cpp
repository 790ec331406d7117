#include "CAD/model/Inserts.h"

#include <algorithm>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFInsert, TkwDXFCustomVertex, {})
KW_DEFINE_OBJECT_CLASS(TkwCADClipInsert, TkwDXFInsert, {})
KW_DEFINE_OBJECT_CLASS(TkwCADMInsert, TkwDXFInsert, {})

// ----- the insert

TkwDXFInsert::TkwDXFInsert() : FBox(EmptyFRect()), FMatrix(IdentityMatrix()) {}

void TkwDXFInsert::SetExtrusion(const TFPoint& value) {
    const bool zero = value.X == 0 && value.Y == 0 && value.Z == 0;
    FExtrusion = zero ? TFPoint{0, 0, 1} : value;
}

TkwDXFBlock* TkwDXFInsert::Block() const {
    return dynamic_cast<TkwDXFBlock*>(BlockOf(FBlockRecord));
}

TkwDXFEntity* TkwDXFInsert::InsertBlock() const {
    return Block();
}

void TkwDXFInsert::SetBlock(TkwDXFEntity* value) {
    if (auto* block = dynamic_cast<TkwDXFBlock*>(value))
        SetBlockRecord(block->BlockRecord());
    else
        SetBlockRecord(value);
}

void TkwDXFInsert::SetBlockRecord(TkwDXFEntity* value) {
    FBlockLink.reset();
    if (value == FBlockRecord) return;
    if (TkwDXFBlock* old = Block()) old->References()->Remove(this);
    FBlockRecord = value;
    if (TkwDXFBlock* now = Block()) now->References()->Add(this);
}

void TkwDXFInsert::SetBlockLink(TkwLinkObject link) {
    SetBlockRecord(nullptr);
    FBlockLink = std::move(link);
}

std::string TkwDXFInsert::Name() const {
    if (FBlockLink) return FBlockLink->Name();
    const TkwDXFBlock* block = Block();
    return block ? block->Name() : std::string();
}

std::string TkwDXFInsert::EntName() const {
    const TkwDXFBlock* block = Block();
    const std::string base = TkwDXFCustomVertex::EntName();
    return block ? base + " " + block->Name() : base;
}

void TkwDXFInsert::SetAngle(float value) {
    double a = value;
    if (!ReduceAngle(a, false)) return;
    FAngle = static_cast<float>(a);
}

TFPoint TkwDXFInsert::GetBasePoint() const {
    const TkwDXFBlock* block = Block();
    return block ? block->Offset() : TFPoint{};
}

void TkwDXFInsert::ResetMatrix() {
    FMatrix = IdentityMatrix();
}

void TkwDXFInsert::CalcMatrix() {
    ResetMatrix();
    const TFPoint base = GetBasePoint();
    FMatrix = BuildInsertMatrix(Point(), FScale, FExtrusion, FMatrix, FAngle,
                                {-base.X, -base.Y, -base.Z});
}

void TkwDXFInsert::ResolveBlockRecordLink(TkwDXFConverter* converter) {
    if (!FBlockLink || !converter) return;
    TkwDXFEntity* record = FBlockLink->GetObject(converter->GetSection(csBlockRecords));
    if (!record && !FBlockLink->Name().empty())
        record = BlockRecordOf(converter->BlockByName(FBlockLink->Name()));
    SetBlockRecord(record);
}

bool TkwDXFInsert::PrepareBlock(TkwDXFConverter* converter) {
    ResolveBlockRecordLink(converter);
    TkwDXFBlock* block = Block();
    if (!block) return false;
    // A block under way further up (it inserts itself) is left to finish there.
    if (converter && !block->IsLoaded() && !block->IsLoading()) {
        if (converter->OnLoad)
            converter->OnLoad(block);
        else
            converter->Loads(block);
    }
    return block->Count() > 0;
}

void TkwDXFInsert::LoadBlockForBox(TkwDXFConverter* converter) {
    if (converter) AfterLoad(converter);
}

void TkwDXFInsert::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFCustomVertex::AfterLoad(converter);
    FBox = EmptyFRect();
    if (!PrepareBlock(converter)) return;
    FBox = Block()->Box();
    CalcMatrix();
    if (!IsBadFRect(FBox)) TransformFRectBox(FBox, FMatrix);
    if (!Layer() && converter) SetLayer(converter->LayerByName("0"));
}

void TkwDXFInsert::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFCustomVertex::ResolveReferences(converter);
    ResolveBlockRecordLink(converter);
}

TkwDXFEntity* TkwDXFInsert::DropReference(TkwObject* object) {
    if (object && object == Block()) SetBlockRecord(nullptr);
    return TkwDXFCustomVertex::DropReference(object);
}

void TkwDXFInsert::BeforeFree() {
    TkwDXFCustomVertex::BeforeFree();
    SetBlockRecord(nullptr);
    FOwnerInsert = nullptr;
}

void TkwDXFInsert::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFCustomVertex::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFInsert*>(source);
    if (!s || s == this) return;
    SetBlockRecord(s->FBlockRecord);
    FBlockLink = s->FBlockLink;
    FAngle = s->FAngle;
    FExtrusion = s->FExtrusion;
    FMatrix = s->FMatrix;
    FOwnerInsert = s->FOwnerInsert;
    FScale = s->FScale;
}

int32_t TkwDXFInsert::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                      const TkwCADEntityProc& finishProc) {
    return IterateOnce(converter, proc, finishProc);
}

int32_t TkwDXFInsert::IterateOnce(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                  const TkwCADEntityProc& finishProc) {
    TkwDXFBlock* block = Block();
    int32_t mode = 1;
    if (!(converter && converter->AutoInsert && block)) {
        mode = proc ? proc(this) : 0;
        if (mode == 0) return 0;
    }
    if (mode == 1 && block && converter && converter->Params())
        ExpandBlock(converter, proc, finishProc);
    if (finishProc) finishProc(this);
    return mode;
}

void TkwDXFInsert::ExpandBlock(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                               const TkwCADEntityProc& finishProc) {
    TkwCADIterate* params = converter->Params();
    // The stack is kept even when the caller gave none, so a self-insert is always seen.
    TkwList ownStack;
    struct Restore {
        TkwDXFConverter* conv;
        TkwCADIterate* params;
        TkwCADIterate saved;
        TFMatrix transform;
        TkwDXFInsert* insert;
        TkwDXFInsert* ownerInsert;
        ~Restore() {
            *params = saved;
            conv->Transform3D = transform;
            insert->FOwnerInsert = ownerInsert;
        }
    } restore{converter, params, *params, converter->Transform3D, this, FOwnerInsert};
    const TkwCADIterate& saved = restore.saved;

    converter->Transform3D = FMatMul(FMatrix, restore.transform);
    FOwnerInsert = dynamic_cast<TkwDXFInsert*>(saved.Insert);

    TkwCADIterate inner{};
    inner.BlockStack = saved.BlockStack ? saved.BlockStack : &ownStack;
    inner.DrawMatrix = saved.DrawMatrix;
    inner.Matrix = FMatMul(FMatrix, saved.Matrix);
    inner.Additional = MatrixHasDistortion(inner.Matrix, false) ? 1 : 0;
    inner.ConvertMatrixCurrentInsertToWCS = FMatMul(FMatrix, saved.ConvertMatrixCurrentInsertToWCS);
    inner.Insert = this;
    inner.Color = saved.Color;
    // A BYBLOCK line type draws with the pattern of the inserts around it.
    const TkwDXFEntity* lineType = LineType();
    inner.LType = (!lineType || lineType->Name() != "BYBLOCK") ? Lines() : saved.LType;
    *params = inner;
    Block()->IterateEntities(converter, *params, proc, finishProc);
}

// ----- the clipped insert

TFRect TkwCADClipInsert::Box() const {
    TFRect r = TkwDXFInsert::Box();
    r.Left = std::max(r.Left, FClipBox.Left);
    r.Right = std::min(r.Right, FClipBox.Right);
    r.Top = std::min(r.Top, FClipBox.Top);
    r.Bottom = std::max(r.Bottom, FClipBox.Bottom);
    return r;
}

void TkwCADClipInsert::SetPoint(const TFPoint& value) {
    const TFPoint old = Point();
    const double dx = value.X - old.X, dy = value.Y - old.Y, dz = value.Z - old.Z;
    FClipBox.Left += dx;
    FClipBox.Right += dx;
    FClipBox.Top += dy;
    FClipBox.Bottom += dy;
    FClipBox.Z1 += dz;
    FClipBox.Z2 += dz;
    TkwDXFInsert::SetPoint(value);
}

void TkwCADClipInsert::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFInsert::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwCADClipInsert*>(source); s && s != this)
        FClipBox = s->FClipBox;
}

// ----- the multiple insert

void TkwCADMInsert::SetNumCols(int32_t value) {
    if (value >= 1 && value <= 65535) FNumCols = static_cast<uint16_t>(value);
}

void TkwCADMInsert::SetNumRows(int32_t value) {
    if (value >= 1 && value <= 65535) FNumRows = static_cast<uint16_t>(value);
}

TFRect TkwCADMInsert::Box() const {
    TFRect r = TkwDXFInsert::Box();
    if (IsBadFRect(r)) return r;
    const double ox = (FNumCols - 1) * FColSpacing, oy = (FNumRows - 1) * FRowSpacing;
    const TFRect base = r;
    ExpandFRect(r, {base.Left + ox, base.Top + oy, base.Z1});
    ExpandFRect(r, {base.Right + ox, base.Bottom + oy, base.Z2});
    return r;
}

int32_t TkwCADMInsert::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                       const TkwCADEntityProc& finishProc) {
    const TFPoint p0 = Point();
    struct Restore {
        TkwCADMInsert* insert;
        TFPoint point;
        ~Restore() {
            insert->SetPoint(point);
            insert->CalcMatrix();
        }
    } restore{this, p0};
    // The spacing is in the insert's own plane before its rotation: the grid does not turn.
    int64_t drawn = 0;
    int32_t result = 0;
    for (int32_t r = 0; r < FNumRows; ++r)
        for (int32_t c = 0; c < FNumCols; ++c) {
            if (drawn++ >= MaxCellsDrawn) return result;
            SetPoint({p0.X + c * FColSpacing, p0.Y + r * FRowSpacing, p0.Z});
            CalcMatrix();
            result = IterateOnce(converter, proc, finishProc);
        }
    return result;
}

void TkwCADMInsert::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFInsert::AssignEntity(source);
    auto* s = dynamic_cast<const TkwCADMInsert*>(source);
    if (!s || s == this) return;
    SetNumCols(s->FNumCols);
    SetNumRows(s->FNumRows);
    SetColSpacing(s->FColSpacing);
    SetRowSpacing(s->FRowSpacing);
}

}  // namespace ravlin
