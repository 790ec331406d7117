/*
 * Decodes the entity records of drawings before R13 into drawing objects. A caller reads a
 * record's type byte, gets the decoder for it from MakeDwg12Record and calls Read, which takes the
 * header, the data, the nested items and the end in that order. The data of an entity is a common
 * header, after which the drawing object is made, and then the fields of its type, many of them
 * present only when an option bit says so. Groups read the records that follow them by the same
 * path and place the results in their own object or block. The decoders share the reader's cursor,
 * elevation stack and object store, so the order of the reads is the layout of the file and can't
 * be rearranged.
 */
#include "CAD/dwgdxf/Dwg12Records.h"

#include <algorithm>
#include <array>
#include <string>

#include "CAD/base/Angles.h"
#include "CAD/base/ExtendedData.h"
#include "CAD/dwgdxf/Dwg12Reader.h"
#include "CAD/dwgdxf/DwgError.h"
#include "CAD/dwgdxf/DwgTypes.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Shape.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Text.h"
#include "CAD/model/Vertices.h"
#include "CAD/model/Viewport.h"

namespace ravlin {

namespace {

// Bits of the flag byte of an entity record.
enum : uint8_t {
    // This bit and the next four each announce an optional field of the common header;
    // Tdwg12Entity::ReadData must read a field exactly when its bit is set, or what follows is
    // read from the wrong place.
    kDwg12HasColor = 0x01,
    kDwg12HasLType = 0x02,
    // Some types store no elevation for this bit and use it only to say that their points are 2-D;
    // ReadsElevation tells the two meanings apart.
    kDwg12HasElevation = 0x04,
    kDwg12HasThickness = 0x08,
    kDwg12HasHandle = 0x20,
    kDwg12HasExtra = 0x40,
    // Looked at only for INSERT and DIMENSION; a polyline or a block reads its items whatever this
    // bit says.
    kDwg12HasItems = 0x80,
};
// Bits of the extra flag byte.
enum : uint8_t { kDwg12HasExtData = 0x02, kDwg12PaperSpace = 0x04 };

// For the setters that take their angle in single precision: pi/2 gives 90.0f.
float Dwg12Degrees(double radians) {
    return static_cast<float>(RadiansToDegrees(radians));
}

}  // namespace

// ----- the base: header, data, items, end

void Tdwg12Object::Read(Tdwg11Reader& r, size_t& pos, size_t end) {
    // On entry pos is the offset of the type byte, which the caller has already consumed, so the
    // cursor stands one byte further on.
    const size_t start = pos;
    ReadHeader(r);
    ReadData(r);
    // The next record is found from the length and not from the cursor, so fields left undecoded
    // do no harm: a record at 1000 of length 40 is followed by one at 1040 however much ReadData
    // took. Groups need pos moved before ReadItems, since their first item starts there.
    pos = start + Length();
    // Counts this record alone; nested items report their own lengths when they are read.
    r.Advance(Length());
    ReadItems(r, pos, end);
    // Comes after the items, so that they are still read under this record's elevation.
    EndRead(r);
}

// The type byte is not read here; the flag byte and the 16-bit length come straight after it.
void Tdwg12Object::ReadHeader(Tdwg11Reader& r) {
    FFlags = r.ReadByte();
    FLength = r.ReadWord();
}

void Tdwg12Object::EndRead(Tdwg11Reader& r) {
    // Pops only what this record pushed, which keeps the stack balanced for the enclosing record.
    // Clearing the flag prevents a second pop.
    if (FElevationPushed) r.PopElevation();
    FElevationPushed = false;
}

namespace {

// ----- entities

// The common entity header, then the fields of the type into a drawing object of its class.
class Tdwg12Entity : public Tdwg12Object {
protected:
    void ReadData(Tdwg11Reader& r) override;
    // The drawing object for the options read; null for none.
    virtual TkwOwned<> CreateEntity() = 0;
    // Runs last, with FEntity made and the cursor just past the common header. It is not called
    // when CreateEntity gives null.
    virtual void ReadFields(Tdwg11Reader&) {}
    // By default the extended data is skipped.
    virtual void ReadExtData(Tdwg11Reader& r) { r.Skip(r.ReadWord()); }
    // Whether flag bit 2 carries an elevation for this type.
    virtual bool ReadsElevation(const Tdwg11Reader&) const { return true; }

    template <class T>
    T& As() const {
        // A null FEntity fails the cast as well, so the reference returned is always to a live
        // object of kind T.
        T* e = dynamic_cast<T*>(FEntity);
        if (!e) throw EdwgError("DWG record decoded into a drawing object of another kind");
        return *e;
    }
    bool ElevationFlag() const { return (FFlags & kDwg12HasElevation) != 0; }
};

// Reads the optional parts in file order into locals first, because the object can be made only
// once the options are known, and applies them afterwards.
void Tdwg12Entity::ReadData(Tdwg11Reader& r) {
    const int32_t layer = r.ReadWord();
    FOptions = r.ReadWord();
    const uint8_t extra = (FFlags & kDwg12HasExtra) ? r.ReadByte() : 0;
    // FEntity does not exist yet at this point, so an override has to keep what it reads until
    // ReadFields.
    if (extra & kDwg12HasExtData) ReadExtData(r);
    // -1 means the record gives none. A stored colour of 0 is therefore still set on the entity.
    int32_t color = -1, lineType = -1;
    if (FFlags & kDwg12HasColor) color = r.ReadByte();
    if (FFlags & kDwg12HasLType) lineType = r.ReadLTypeIndex();
    const auto readElevation = [&] {
        if (!(FFlags & kDwg12HasElevation) || !ReadsElevation(r)) return;
        r.PushElevation(r.ReadDouble());
        FElevationPushed = true;
    };
    // R11 and R12 store the thickness before the elevation, the releases before them after it.
    const bool thicknessFirst = r.Version() >= acR12;
    if (!thicknessFirst) readElevation();
    const bool thick = (FFlags & kDwg12HasThickness) != 0;
    // Read even when the object turns out to have no thickness, so that the cursor stays in step.
    const double thickness = thick ? r.ReadDouble() : 0.0;
    if (thicknessFirst) readElevation();
    uint64_t handle = 0;
    const bool hasHandle = (FFlags & kDwg12HasHandle) != 0;
    // A count byte, then that many bytes with the highest first: 2, 0x01, 0x2C gives 0x12C. A
    // count of 0 gives handle 0, which still counts as present.
    if (hasHandle)
        for (uint8_t n = r.ReadByte(); n > 0; --n) handle = handle << 8 | r.ReadByte();
    // Has to run before the type's fields are read, and for records without a drawing object too,
    // as it completes the common header.
    if (extra & kDwg12PaperSpace)
        r.ReadPaperSpaceOwner();
    else
        r.ReadModelSpaceOwner();
    FEntity = r.Store().Keep(CreateEntity());
    // Leaves the cursor right after the common header; the BLOCK decoder relies on this to go on
    // with its own fields.
    if (!FEntity) return;
    if (TkwDXFConverter* conv = r.Conv()) conv->DoCreate(FEntity);
    // An index outside the table gives null, and the entity then keeps the layer it was made with.
    if (TkwDXFEntity* l = r.LayerAt(layer)) FEntity->SetLayer(l);
    if (color >= 0) FEntity->SetColorCAD(TkwColorCAD{acIndexColor, uint32_t(color), {}});
    if (TkwDXFEntity* lt = r.EntityLType(lineType)) FEntity->SetLType(lt);
    // These releases store no line weight: every entity draws with its layer's.
    FEntity->SetLineWeight(fLineWeightByLayer);
    // The thickness applies only to kinds derived from TkwDXFPenLine; for others the value read is
    // dropped.
    if (thick)
        if (auto* pen = dynamic_cast<TkwDXFPenLine*>(FEntity)) pen->SetZThick(thickness);
    if (hasHandle) {
        // The handle is set before registering, because RegisterHandle is passed nothing but the
        // entity.
        FEntity->SetHandle(handle);
        if (TkwDXFConverter* conv = r.Conv()) conv->RegisterHandle(FEntity);
    }
    ReadFields(r);
}

template <class E>
class Tdwg12Simple : public Tdwg12Entity {
protected:
    TkwOwned<> CreateEntity() override { return MakeEntity<E>(); }
};

// A line or a point: in R9 files flag bit 2 carries an elevation and the points are always
// 2-D; after R9 the bit carries none and only says that the points are 2-D.
template <class E>
class Tdwg12PointsSimple : public Tdwg12Simple<E> {
protected:
    bool ReadsElevation(const Tdwg11Reader& r) const override { return r.Version() == acR09; }
    // When this is false ReadPoint takes two doubles and uses the top of the elevation stack as Z.
    // After R9 such a record pushes nothing itself, so that is the enclosing record's elevation,
    // or 0.0 outside any.
    bool FullPoints(const Tdwg11Reader& r) const {
        return r.Version() >= acR10 && !this->ElevationFlag();
    }
};

class Tdwg12Line : public Tdwg12PointsSimple<TkwDXFLine> {
protected:
    void ReadFields(Tdwg11Reader& r) override {
        auto& line = As<TkwDXFLine>();
        TFPoint start = r.ReadPoint(FullPoints(r));
        TFPoint end = r.ReadPoint(FullPoints(r));
        if (FOptions & 0x1) line.SetExtrusion(r.Read3D());
        // Both Z values come after the extrusion and replace those from ReadPoint, which is why
        // the points stay in locals until the end.
        if (FOptions & 0x2) {
            start.Z = r.ReadDouble();
            end.Z = r.ReadDouble();
        }
        line.SetPoint(start);
        line.SetPoint1(end);
    }
};

class Tdwg12Point : public Tdwg12PointsSimple<TkwDXFPoint> {
protected:
    void ReadFields(Tdwg11Reader& r) override {
        auto& point = As<TkwDXFPoint>();
        TFPoint p = r.ReadPoint(FullPoints(r));
        if (FOptions & 0x1) point.SetExtrusion(r.Read3D());
        if (FOptions & 0x2) p.Z = r.ReadDouble();
        point.SetPoint(p);
    }
};

// 3DLINE and 3DFACE: flag bit 2 carries no elevation. R9 stores a point's Z where its option
// bit says (bit 0 the first point); later releases store every Z unless flag bit 2 is set.
template <class E>
class Tdwg12Spatial : public Tdwg12Simple<E> {
protected:
    bool ReadsElevation(const Tdwg11Reader&) const override { return false; }
    // In an R9 face with options 0x5, corners 0 and 2 carry a Z and corners 1 and 3 do not: 4 x 16
    // + 2 x 8 = 80 bytes. The elevation stack is not consulted, so a corner without a Z keeps the
    // default of TFPoint.
    TFPoint ReadCorner(Tdwg11Reader& r, int index) const {
        TFPoint p;
        p.X = r.ReadDouble();
        p.Y = r.ReadDouble();
        const bool z =
            r.Version() == acR09 ? (this->FOptions & (1u << index)) != 0 : !this->ElevationFlag();
        if (z) p.Z = r.ReadDouble();
        return p;
    }
};

class Tdwg12Line3D : public Tdwg12Spatial<TkwDXFLine> {
protected:
    void ReadFields(Tdwg11Reader& r) override {
        auto& line = As<TkwDXFLine>();
        // The two corners are read in separate statements because each read moves the cursor; the
        // index must match the position in the record, as R9 picks the option bit by it.
        line.SetPoint(ReadCorner(r, 0));
        line.SetPoint1(ReadCorner(r, 1));
    }
};

class Tdwg12Circle : public Tdwg12Simple<TkwDXFCircle> {
protected:
    void ReadFields(Tdwg11Reader& r) override {
        auto& circle = As<TkwDXFCircle>();
        // Kept back until the options are read, since option 0x2 replaces its Z.
        TFPoint centre = r.ReadPoint(false);
        circle.SetRadius(r.ReadDouble());
        // The angles of an arc lie between the radius and the optional fields, so the derived
        // class reads them through this hook; a plain circle has nothing there.
        ReadAngles(r);
        if (FOptions & 0x1) circle.SetExtrusion(r.Read3D());
        if (FOptions & 0x2) centre.Z = r.ReadDouble();
        circle.SetPoint(centre);
    }
    virtual void ReadAngles(Tdwg11Reader&) {}
};

class Tdwg12Arc : public Tdwg12Circle {
protected:
    TkwOwned<> CreateEntity() override { return MakeEntity<TkwDXFArc>(); }
    void ReadAngles(Tdwg11Reader& r) override {
        auto& arc = As<TkwDXFArc>();
        // Angles are stored in radians and the model takes degrees: 3.14159... becomes 180.
        arc.SetStartAngle(RadiansToDegrees(r.ReadDouble()));
        arc.SetEndAngle(RadiansToDegrees(r.ReadDouble()));
    }
};

template <class E>
class Tdwg12Corners : public Tdwg12Simple<E> {
protected:
    void ReadFields(Tdwg11Reader& r) override {
        // Serves the trace as well, so TkwDXFTrace has to be a kind of TkwDXFSolid or As throws.
        // The corners are 2-D and take their Z from the elevation stack.
        auto& solid = this->template As<TkwDXFSolid>();
        solid.SetPoint(r.ReadPoint(false));
        solid.SetPoint1(r.ReadPoint(false));
        solid.SetPoint2(r.ReadPoint(false));
        solid.SetPoint3(r.ReadPoint(false));
        if (this->FOptions & 0x1) solid.SetExtrusion(r.Read3D());
    }
};
using Tdwg12Solid = Tdwg12Corners<TkwDXFSolid>;
using Tdwg12Trace = Tdwg12Corners<TkwDXFTrace>;

class Tdwg12Face : public Tdwg12Spatial<TkwDXF3dFace> {
protected:
    void ReadFields(Tdwg11Reader& r) override {
        auto& face = As<TkwDXF3dFace>();
        face.SetPoint(ReadCorner(r, 0));
        face.SetPoint1(ReadCorner(r, 1));
        face.SetPoint2(ReadCorner(r, 2));
        face.SetPoint3(ReadCorner(r, 3));
    }
};

class Tdwg12Text : public Tdwg12Simple<TkwDXFText> {
protected:
    void ReadFields(Tdwg11Reader& r) override {
        auto& text = As<TkwDXFText>();
        text.SetPoint(r.ReadPoint(false));
        text.SetHeight(r.ReadDouble());
        text.SetText(r.ReadString());
        if (FOptions & 0x1) text.SetRotation(Dwg12Degrees(r.ReadDouble()));
        if (FOptions & 0x2) text.SetScale(r.ReadDouble());
        if (FOptions & 0x4) text.SetObliqueAngle(RadiansToDegrees(r.ReadDouble()));
        // Without the option the style named STANDARD is used. If there is none the index is -1,
        // StyleAt gives null and the text keeps the style it was made with. The index is only
        // applied at the end, but its byte must be read here, between the oblique angle and the
        // generation.
        const int32_t style = (FOptions & 0x8) ? r.ReadByte() : r.StandardStyleIndex();
        if (FOptions & 0x10) text.SetGeneration(r.ReadByte());
        if (FOptions & 0x20) text.SetHAlign(r.ReadByte());
        if (FOptions & 0x40) text.SetPoint1(r.ReadPoint(false));
        // In an R9 file the bit is ignored and nothing is read for it, so the vertical alignment
        // byte is taken from directly after the previous field.
        if ((FOptions & 0x80) && r.Version() >= acR10) text.SetExtrusion(r.Read3D());
        if (FOptions & 0x100) text.SetVAlign(r.ReadByte());
        if (TkwDXFEntity* s = r.StyleAt(style)) text.SetStyleQuiet(s);
    }
};

// SHAPE: insertion point, size and the shape's number in the shape file its style names.
class Tdwg12Shape : public Tdwg12Simple<TkwDXFShape> {
protected:
    void ReadFields(Tdwg11Reader& r) override {
        auto& shape = As<TkwDXFShape>();
        shape.SetPoint(r.ReadPoint(false));
        shape.SetHeight(r.ReadDouble());
        shape.SetShapeNumber(r.ReadByte());
        if (FOptions & 0x1) shape.SetRotation(Dwg12Degrees(r.ReadDouble()));
        // The byte is consumed even when the index names no style; the shape then keeps the one it
        // has.
        if (FOptions & 0x2)
            if (TkwDXFEntity* s = r.StyleAt(r.ReadByte())) shape.SetStyleQuiet(s);
    }
};

class Tdwg12Attdef : public Tdwg12Simple<TkwDXFAttdef> {
protected:
    // From the rotation on, the option bits stand one place higher than in TEXT: rotation is 0x2
    // here and 0x1 there, the second point 0x80 here and 0x40 there. The two field lists can't be
    // shared.
    void ReadFields(Tdwg11Reader& r) override {
        auto& att = As<TkwDXFAttdef>();
        att.SetPoint(r.ReadPoint(false));
        att.SetHeight(r.ReadDouble());
        // The strings lie between the height and the flags and differ between a definition and an
        // attribute, hence the overridable step.
        ReadStrings(r, att);
        att.SetFlags(r.ReadByte());
        // Fields that are not kept still have to be stepped over by their exact size, here and
        // below, or each later field would be misread.
        if (FOptions & 0x1) r.Skip(1);
        if (FOptions & 0x2) att.SetRotation(Dwg12Degrees(r.ReadDouble()));
        if (FOptions & 0x4) att.SetScale(r.ReadDouble());
        if (FOptions & 0x8) r.Skip(8);
        if (FOptions & 0x10) r.Skip(1);  // style: not used
        if (FOptions & 0x20) r.Skip(1);  // generation: not used
        if (FOptions & 0x40) att.SetHAlign(r.ReadByte());
        if (FOptions & 0x80) att.SetPoint1(r.ReadPoint(false));
        if ((FOptions & 0x100) && r.Version() >= acR10) att.SetExtrusion(r.Read3D());
    }
    // The default value, the prompt (not kept) and the tag.
    virtual void ReadStrings(Tdwg11Reader& r, TkwDXFAttdef& att) {
        // The model shows an attribute definition's default as its value.
        const std::string value = r.ReadString();
        att.SetText(value);
        att.SetValue(value);
        // Read only to move past the prompt; the tag follows it.
        r.ReadString();
        att.SetTag(r.ReadString());
    }
};

class Tdwg12Attrib : public Tdwg12Attdef {
protected:
    // ReadFields is inherited and casts to TkwDXFAttdef, so the attribute class must derive from
    // it.
    TkwOwned<> CreateEntity() override { return MakeEntity<TkwDXFAttrib>(); }
    void ReadStrings(Tdwg11Reader& r, TkwDXFAttdef& att) override {
        // An attribute has no prompt, so there are two strings here against the definition's
        // three.
        att.SetValue(r.ReadString());
        att.SetTag(r.ReadString());
    }
};

class Tdwg12Vertex : public Tdwg12Simple<TkwDXFVertex> {
protected:
    void ReadFields(Tdwg11Reader& r) override {
        auto& vertex = As<TkwDXFVertex>();
        // The bit works the other way round from the rest: when set, the record holds no position.
        if (!(FOptions & 0x20)) vertex.SetPoint(r.ReadPoint(false));
        if (FOptions & 0x1) vertex.SetStartWidth(r.ReadDouble());
        if (FOptions & 0x2) vertex.SetEndWidth(r.ReadDouble());
        if (FOptions & 0x4) vertex.SetBulge(r.ReadDouble());
        const int32_t flags = (FOptions & 0x8) ? r.ReadByte() : 0;
        vertex.SetFlags(flags);
        // An exact comparison, not a bit test: a vertex with further flags set has no indexes
        // read.
        if (flags == TkwDXFVertex::FlagPolyFaceRecord) {
            const int indexes = (FOptions & 0x100) ? 4 : 3;
            // Indexes count from 1 in the setter. The cast keeps the sign, so a word of 0xFFFE
            // arrives as -2.
            for (int i = 1; i <= indexes; ++i)
                vertex.SetPolyFaceVertexIndex(i, static_cast<int16_t>(r.ReadWord()));
        }
        // Either bit clears the widths, including any just read through options 0x1 and 0x2, so
        // this must stay after those reads.
        if (flags & 0xC0) {
            vertex.SetStartWidth(0);
            vertex.SetEndWidth(0);
        }
    }
};

// ----- VIEWPORT and the extended data that selects its layout

class Tdwg12Viewport : public Tdwg12Simple<TkwDXFViewport> {
protected:
    void ReadExtData(Tdwg11Reader& r) override {
        const size_t size = r.ReadWord();
        platform::ByteCursor& c = r.Cursor();
        // Checks the whole run before any item is read, so that a size reaching past the end of
        // the file raises the read error here.
        c.Require(size);
        const size_t end = c.Position() + size;
        while (c.Position() < end) ReadExtItem(r, r.ReadByte());
        // An item may leave the cursor short of the end or beyond it; this puts it back on the
        // colour, line type and other header fields that follow.
        c.Seek(end);
        SelectLayout(r);
    }
    // The fifth 16-bit item numbers the layout the viewport shows; its block is made when
    // missing, so that the paper-space word after the header can name it.
    void SelectLayout(Tdwg11Reader& r) {
        int32_t words = 0;
        for (int32_t i = 0; i < FData.DataCount(); ++i) {
            const TkwExtData& item = FData.Item(i);
            // Only 16-bit items advance the count, because the type test comes first. The counter
            // equals 4 at the fifth of them, and items of other types in between don't matter.
            if (item.EType != edtInt16 || words++ != 4) continue;
            // A current block that is no layout block gives -1, which is raised to 0, the model
            // space.
            const int32_t current = std::max(0, r.LayoutIndexOf(r.CurrentBlock()));
            int32_t n = item.Int16;
            // A viewport in layout 1 that numbers layout 1 itself is given the index PaperCount()
            // instead.
            if (n == current && n == 1) n = r.PaperCount();
            if (n < 0) return;
            r.SelectPaperLayout(n);
            // SelectPaperLayout has made n current, so the index found beforehand is put back,
            // while the owner is taken from the current block as the selection left it.
            r.SetPaperIndex(current);
            r.SetOwner(r.CurrentBlock());
            return;
        }
    }
    void ReadExtItem(Tdwg11Reader& r, uint8_t code) {
        // The group code is the stored byte plus 1000: 5 becomes 1005 and 70 becomes 1070. A code
        // that matches no branch consumes nothing more, and the loop in ReadExtData goes on with
        // the next byte.
        const int16_t group = static_cast<int16_t>(1000 + code);
        if (code == 0) {
            FData.AddString(group, r.ReadChars(r.ReadByte()));
        } else if (code == 1) {
            const uint8_t length = r.ReadByte();
            // A zero right after the length means an empty name: that byte is passed over and no
            // item is added. Otherwise the characters are followed by one more byte, skipped
            // below.
            if (r.Cursor().PeekU8() == 0) {
                r.Skip(1);
                return;
            }
            FData.AddString(group, r.ReadChars(length));
            r.Skip(1);
        } else if (code == 2) {
            FData.AddByte(group, r.ReadByte());
        } else if (code == 3 || code == 5) {
            FData.AddInt64(group, r.Cursor().ReadI64());
        } else if (code == 4) {
            const uint8_t length = r.ReadByte();
            FData.AddBinary(group, length, r.Cursor().ReadBytes(length).data());
        } else if (code >= 10 && code <= 13) {
            FData.AddPoint(group, r.Read3D());
        } else if (code >= 40 && code <= 42) {
            FData.AddDouble(group, r.ReadDouble());
        } else if (code >= 60 && code <= 70) {
            FData.AddInt16(group, r.Cursor().ReadI16());
        } else if (code == 71) {
            FData.AddInt(group, r.Cursor().ReadI32());
        }
    }
    void ReadFields(Tdwg11Reader& r) override {
        auto& vp = As<TkwDXFViewport>();
        // Applied before the record's own fields, so the paper-space centre and size set below
        // have the last word.
        ApplyExtData(vp, r);
        vp.SetPSpaceCenter(r.Read3D());
        vp.SetPSpaceWidth(r.ReadDouble());
        vp.SetPSpaceHeight(r.ReadDouble());
        vp.SetStatusField(r.ReadWord());
    }
    // The layout is selected while the header is read, before the paper-space word that
    // names it; the view fields go into the viewport once it exists.
    void ApplyExtData(TkwDXFViewport& vp, Tdwg11Reader& r) {
        // Doubles and points are told apart by their order among items of the same type, not by
        // group code: the second double is the model-space height and the second point the view
        // direction. The fifth double (case 4) and those after the seventh are passed over.
        int32_t doubles = 0, points = 0;
        for (int32_t i = 0; i < FData.DataCount(); ++i) {
            const TkwExtData& item = FData.Item(i);
            if (item.EType == edtInt64) {
                if (item.ECode == 1003) vp.FrozenLayers().Add(item.Int64);
                if (item.ECode == 1005) {
                    // Replaces a handle set from the common header, which was applied before
                    // ReadFields.
                    vp.SetHandle(static_cast<uint64_t>(item.Int64));
                    if (TkwDXFConverter* conv = r.Conv()) conv->RegisterHandle(&vp);
                }
            } else if (item.EType == edtDouble) {
                switch (doubles++) {
                    case 0:
                        vp.SetViewTwistAngle(Dwg12Degrees(item.Double));
                        break;
                    case 1:
                        vp.SetMSpaceHeight(item.Double);
                        break;
                    case 2:
                        vp.Offset({item.Double, 0, 0});
                        break;
                    case 3:
                        vp.Offset({0, item.Double, 0});
                        break;
                    case 5:
                        vp.SetFrontClipPlane(static_cast<float>(item.Double));
                        break;
                    case 6:
                        vp.SetBackClipPlane(static_cast<float>(item.Double));
                        break;
                    default:
                        break;
                }
            } else if (item.EType == edtF3DPoint) {
                if (points == 0) vp.SetViewTarget(item.Point);
                if (points == 1) vp.SetViewDirection(item.Point);
                ++points;
            }
        }
    }
    void ReadData(Tdwg11Reader& r) override {
        // Without this a record that has no extended data would take over what an earlier read
        // left in FData.
        FData.Clear();
        Tdwg12Entity::ReadData(r);
    }

private:
    // Carries the items from ReadExtData, when no viewport exists yet, to ApplyExtData.
    TkwCADExtendedData FData;
};

// ----- groups

class Tdwg12Group : public Tdwg12Entity {
protected:
    void ReadItems(Tdwg11Reader& r, size_t& pos, size_t end) override;
    // Asked before each item. The overrides must keep this test, or a stopped load would go on
    // through the rest of the group.
    virtual bool IsEndOfItems(const Tdwg11Reader& r) const { return r.IsStopped(); }
    // Places an item read; the base hands it to this record's drawing object.
    virtual void AddItem(Tdwg11Reader& r, Tdwg12Object& item);
    // Whether the item read last was a record of that type.
    bool LastItemWas(Dwg12Type type) const { return FSubEntKindRead == int32_t(type); }

    // Starts at -1, which no type byte can equal, so that no end record is seen before the first
    // item.
    int32_t FSubEntKindRead = -1;
};

void Tdwg12Group::ReadItems(Tdwg11Reader& r, size_t& pos, size_t end) {
    // Counts the nesting and ends the load beyond kMaxGroupDepth; each level is a further
    // recursion through Read.
    r.EnterGroup();
    while (!IsEndOfItems(r) && pos < end) {
        // The previous item may have left the cursor anywhere inside its record; pos is where the
        // next one begins.
        r.Cursor().Seek(pos);
        FSubEntKindRead = r.ReadByte();
        std::unique_ptr<Tdwg12Object> item = MakeDwg12Record(FSubEntKindRead);
        // Moves pos past the item and past whatever is nested in it. The end record is read like
        // any other item, so pos finishes behind it and the loop test then sees its type.
        item->Read(r, pos, end);
        AddItem(r, *item);
    }
    r.LeaveGroup();
}

void Tdwg12Group::AddItem(Tdwg11Reader& r, Tdwg12Object& item) {
    TkwDXFEntity* e = item.Entity();
    if (!e) return;
    // The entity is already in the reader's store, so one that has no parent or is refused by it
    // must be dropped there.
    if (!FEntity || FEntity->AddEntity(e) < 0) r.Store().Drop(e);
}

class Tdwg12PLine : public Tdwg12Group {
protected:
    TkwOwned<> CreateEntity() override { return MakeEntity<TkwDXFPolyline>(); }
    bool IsEndOfItems(const Tdwg11Reader& r) const override {
        return Tdwg12Group::IsEndOfItems(r) || LastItemWas(Dwg12Type::EndSequence);
    }
    void ReadFields(Tdwg11Reader& r) override {
        auto& poly = As<TkwDXFPolyline>();
        // The top of the stack is this record's own elevation when it has one. It stays there
        // until EndRead, so the 2-D points of the vertices get it as their Z.
        poly.SetElevation(r.Elevation());
        if (FOptions & 0x1) {
            const uint8_t flags = r.ReadByte();
            poly.SetFlags(flags);
            poly.SetClosed((flags & 1) != 0);
        }
        if (FOptions & 0x2) poly.SetStartWidth(r.ReadDouble());
        if (FOptions & 0x4) poly.SetEndWidth(r.ReadDouble());
        if (FOptions & 0x8) poly.SetExtrusion(r.Read3D());
        if (FOptions & 0x10) poly.SetMeshM(r.ReadWord());
        if (FOptions & 0x20) poly.SetMeshN(r.ReadWord());
        if (FOptions & 0x40) {
            poly.SetMeshM(r.ReadWord());
            poly.SetMeshN(r.ReadWord());
        }
    }
};

// Type 18, a polyline as well: option bit 15 marks it closed.
class Tdwg12OldPLine : public Tdwg12PLine {
protected:
    // The base runs first because it may set the flags and clear the closed state; bit 0 is then
    // added to what it read, so flags 8 become 9.
    void ReadFields(Tdwg11Reader& r) override {
        Tdwg12PLine::ReadFields(r);
        if (!(FOptions & 0x8000)) return;
        auto& poly = As<TkwDXFPolyline>();
        poly.SetFlags(poly.Flags() | 1);
        poly.SetClosed(true);
    }
};

// INSERT and DIMENSION: a block by index and, with flag bit 7, attributes up to the end of
// the sequence.
class Tdwg12CustomInsert : public Tdwg12Group {
protected:
    bool IsEndOfItems(const Tdwg11Reader& r) const override {
        // Without the item bit this is true at once and nothing after the record is taken as an
        // attribute.
        return Tdwg12Group::IsEndOfItems(r) || !(FFlags & kDwg12HasItems) ||
               LastItemWas(Dwg12Type::EndSequence);
    }
    void ReadBlock(Tdwg11Reader& r) {
        // The index is consumed even if it names no block; the insert then has no block set.
        // DIMENSION comes through here too, so its class must be a kind of TkwDXFInsert.
        if (TkwDXFBlock* block = r.BlockAt(r.ReadWord())) As<TkwDXFInsert>().SetBlock(block);
    }
};

class Tdwg12Insert : public Tdwg12CustomInsert {
protected:
    TkwOwned<> CreateEntity() override {
        // Any of the bits 0x10 to 0x80 announces a column or row field, which only the array
        // insert can hold. FOptions is already read when this is called.
        if (FOptions & 0xF0) return MakeEntity<TkwCADMInsert>();
        return MakeEntity<TkwDXFInsert>();
    }
    void ReadFields(Tdwg11Reader& r) override {
        auto& insert = As<TkwDXFInsert>();
        ReadBlock(r);
        // A factor the record omits stays 1. The Z factor lies after the angle, so the scale is
        // gathered here and set once at the end.
        TFPoint scale{1, 1, 1};
        insert.SetPoint(r.ReadPoint(false));
        if (FOptions & 0x1) scale.X = r.ReadDouble();
        if (FOptions & 0x2) scale.Y = r.ReadDouble();
        if (FOptions & 0x4) insert.SetAngle(Dwg12Degrees(r.ReadDouble()));
        if (FOptions & 0x8) scale.Z = r.ReadDouble();
        if (FOptions & 0x100) insert.SetExtrusion(r.Read3D());
        // The cast succeeds whenever one of the four bits is set, given the choice in
        // CreateEntity, so none of these fields is left unread.
        if (auto* array = dynamic_cast<TkwCADMInsert*>(&insert)) {
            if (FOptions & 0x10) array->SetNumCols(r.ReadWord());
            if (FOptions & 0x20) array->SetNumRows(r.ReadWord());
            if (FOptions & 0x40) array->SetColSpacing(r.ReadDouble());
            if (FOptions & 0x80) array->SetRowSpacing(r.ReadDouble());
        }
        insert.SetScale(scale);
    }
};

// Drawn from its block, which the record names like an insert; the definition points, the
// type and the text follow as the options say. R9 stores every point 2-D.
class Tdwg12Dim : public Tdwg12CustomInsert {
protected:
    TkwOwned<> CreateEntity() override { return MakeEntity<TkwDXFDimension>(); }
    void ReadFields(Tdwg11Reader& r) override {
        auto& dim = As<TkwDXFDimension>();
        ReadBlock(r);
        const bool flat = r.Version() == acR09;
        // A point takes 16 bytes in R9 and 24 later. The middle point and the insertion point are
        // 2-D in each release and don't use this.
        const auto point = [&r, flat] { return flat ? r.ReadPoint(false) : r.Read3D(); };
        dim.SetDefPoint(point());
        dim.SetMiddlePoint(r.ReadPoint(false));
        if (FOptions & 0x1) dim.SetPoint(r.ReadPoint(false));
        if (FOptions & 0x2) dim.SetFlags(r.ReadByte());
        if (FOptions & 0x4) dim.SetTextOverride(r.ReadString());
        if (FOptions & 0x8) dim.SetLinDefPoint1(point());
        if (FOptions & 0x10) dim.SetLinDefPoint2(point());
        if (FOptions & 0x20) dim.SetRadDefPoint(point());
        if (FOptions & 0x40) dim.SetArcDefPoint(point());
        if (FOptions & 0x80) r.Skip(8);  // leader length
        if (FOptions & 0x100) dim.Dimangle = RadiansToDegrees(r.ReadDouble());
        for (uint16_t bit : {0x200, 0x400})
            if (FOptions & bit) r.Skip(8);  // text direction, extension line slant
        if (FOptions & 0x800) dim.SetTextRotation(RadiansToDegrees(r.ReadDouble()));
        if (FOptions & 0x2000) r.Skip(8);
        if (FOptions & 0x4000) dim.SetExtrusion(r.Read3D());
    }
};

// BLOCK of the block section: the block its block-table entry made, or none.
class Tdwg12Block : public Tdwg12Group {
public:
    // The block may be null; the record and its items are then still read to find the end, but
    // nothing is kept.
    explicit Tdwg12Block(TkwDXFBlock* block) : FBlockEntity(block) {}

protected:
    // The block was made with its table entry, so there is no object to create and the common
    // header sets no properties.
    TkwOwned<> CreateEntity() override { return nullptr; }
    bool IsEndOfItems(const Tdwg11Reader& r) const override {
        return Tdwg12Group::IsEndOfItems(r) || LastItemWas(Dwg12Type::EndBlock);
    }
    void ReadData(Tdwg11Reader& r) override {
        Tdwg12Entity::ReadData(r);
        const TFPoint base = r.ReadPoint(false);
        std::string path;
        // At most one string is read: with 0x4 alone it is dropped, with 0x2 it is the path
        // whether or not 0x4 is set, and with neither there is none.
        if ((FOptions & 0x6) == 0x4) {
            r.ReadString();
        } else if (FOptions & 0x2) {
            path = r.ReadString();
        }
        if (!FBlockEntity) return;
        FBlockEntity->SetOffset(base);
        // A path is kept only for a block already marked as an external reference, and not when it
        // starts with an asterisk.
        if (!path.empty() && path[0] != '*' && FBlockEntity->IsBlockByXRef())
            FBlockEntity->SetXrefPath(path);
    }
    // FEntity is null for a block, so the base version would drop each item; the items go to the
    // table entry's block instead.
    void AddItem(Tdwg11Reader& r, Tdwg12Object& item) override {
        TkwDXFEntity* e = item.Entity();
        if (!e) return;
        if (!FBlockEntity || FBlockEntity->AddEntity(e) < 0) r.Store().Drop(e);
    }

private:
    // Not owned by the decoder, which lives only while the record is read.
    TkwDXFBlock* FBlockEntity;
};

// A BLOCK outside the block section: no block-table entry claims it, so it and the records
// up to its end go.
class Tdwg12StrayBlock : public Tdwg12Block {
public:
    Tdwg12StrayBlock() : Tdwg12Block(nullptr) {}
};

// A record of a type this reader does not decode: its header only.
class Tdwg12Dummy : public Tdwg12Object {};

using TDwg12RecordFactory = std::unique_ptr<Tdwg12Object> (*)();

// Gives each decoder class a plain function of one signature, so that the table can hold pointers
// to them.
template <class D>
std::unique_ptr<Tdwg12Object> MakeDwg12Decoder() {
    return std::make_unique<D>();
}

struct TDwg12RecordRow {
    Dwg12Type Type;
    TDwg12RecordFactory Make;
};

// A decoder takes effect only through a row here; types without one, the end records among them,
// get Tdwg12Dummy.
constexpr TDwg12RecordRow kDwg12RecordTypes[] = {
    {Dwg12Type::Line, MakeDwg12Decoder<Tdwg12Line>},
    {Dwg12Type::Point, MakeDwg12Decoder<Tdwg12Point>},
    {Dwg12Type::Circle, MakeDwg12Decoder<Tdwg12Circle>},
    {Dwg12Type::Text, MakeDwg12Decoder<Tdwg12Text>},
    {Dwg12Type::Arc, MakeDwg12Decoder<Tdwg12Arc>},
    {Dwg12Type::Trace, MakeDwg12Decoder<Tdwg12Trace>},
    {Dwg12Type::Solid, MakeDwg12Decoder<Tdwg12Solid>},
    {Dwg12Type::Insert, MakeDwg12Decoder<Tdwg12Insert>},
    {Dwg12Type::Attdef, MakeDwg12Decoder<Tdwg12Attdef>},
    {Dwg12Type::Attrib, MakeDwg12Decoder<Tdwg12Attrib>},
    {Dwg12Type::Polyline, MakeDwg12Decoder<Tdwg12PLine>},
    {Dwg12Type::Vertex, MakeDwg12Decoder<Tdwg12Vertex>},
    {Dwg12Type::Face3D, MakeDwg12Decoder<Tdwg12Face>},
    {Dwg12Type::Dimension, MakeDwg12Decoder<Tdwg12Dim>},
    {Dwg12Type::Viewport, MakeDwg12Decoder<Tdwg12Viewport>},
    {Dwg12Type::StrayBlock, MakeDwg12Decoder<Tdwg12StrayBlock>},
    {Dwg12Type::Shape, MakeDwg12Decoder<Tdwg12Shape>},
    {Dwg12Type::Line3D, MakeDwg12Decoder<Tdwg12Line3D>},
    {Dwg12Type::OldPolyline, MakeDwg12Decoder<Tdwg12OldPLine>},
};

const std::array<TDwg12RecordFactory, 256>& Dwg12RecordTable() {
    static const std::array<TDwg12RecordFactory, 256> table = [] {
        std::array<TDwg12RecordFactory, 256> t{};
        // Fills all 256 slots first, so that a lookup by any byte value finds a function to call
        // and never a null pointer.
        t.fill(MakeDwg12Decoder<Tdwg12Dummy>);
        for (const TDwg12RecordRow& row : kDwg12RecordTypes) t[size_t(row.Type)] = row.Make;
        return t;
    }();
    return table;
}

}  // namespace

std::unique_ptr<Tdwg12Object> MakeDwg12Record(int32_t type) {
    // Keeps the index inside the table; a number that is no byte value, such as -1, is treated
    // like an unknown type.
    if (type < 0 || type > 255) return std::make_unique<Tdwg12Dummy>();
    return Dwg12RecordTable()[size_t(type)]();
}

// The block section needs its own entry point because the block must be handed in; a BLOCK made by
// type number gets none and is discarded.
std::unique_ptr<Tdwg12Object> MakeDwg12BlockRecord(TkwDXFBlock* block) {
    return std::make_unique<Tdwg12Block>(block);
}

}  // namespace ravlin
