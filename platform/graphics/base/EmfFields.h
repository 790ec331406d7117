/*
 * Moves the fields of a record between its bytes and the typed structures. EmfFieldIn takes fields
 * off a record with a bounds check before each copy, and EmfFieldOut appends them to a byte vector
 * without limits. The Fields templates call their io object once per field, so one list gives the
 * layout for both directions. A compound member leads back through the io object to its own Fields
 * overload. Position is the state that matters: each call starts where the last one ended.
 */
#pragma once
// The field layouts of the fixed-size EMF records, written once and used both to read them
// (EmfFieldIn) and to write them (EmfFieldOut). For the reader and writer of this directory only.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/TextConversion.h"
#include "platform/graphics/base/EmfReader.h"

namespace platform {

// Reads fields from a record in order; a field that would run past the record marks it damaged.
class EmfFieldIn {
public:
    // Starts after the 8 bytes of type and size unless told otherwise. The record is held by
    // reference and must outlive this object. The test sets up at_ <= size, without which
    // Remaining would wrap round to a huge number.
    explicit EmfFieldIn(const EmfRecord& r, size_t at = 8) : r_(r), at_(at) {
        if (at_ > r_.Bytes.size()) Short();
    }
    size_t Position() const { return at_; }
    size_t Remaining() const { return r_.Bytes.size() - at_; }

    // Returns a view into the record, not a copy, and moves past it.
    std::span<const uint8_t> Bytes(size_t n) {
        if (n > Remaining()) Short();
        std::span<const uint8_t> s = r_.Bytes.subspan(at_, n);
        at_ += n;
        return s;
    }
    uint32_t U32() { return Get<uint32_t>(); }
    int32_t I32() { return Get<int32_t>(); }
    uint16_t U16() { return Get<uint16_t>(); }
    int16_t I16() { return Get<int16_t>(); }

    void operator()(uint8_t& v) { v = Get<uint8_t>(); }
    void operator()(uint16_t& v) { v = Get<uint16_t>(); }
    void operator()(uint32_t& v) { v = Get<uint32_t>(); }
    void operator()(int32_t& v) { v = Get<int32_t>(); }
    void operator()(float& v) { v = Get<float>(); }
    void operator()(TPoint& p) {
        p.X = I32();
        p.Y = I32();
    }
    void operator()(TSize& s) {
        s.cx = I32();
        s.cy = I32();
    }
    void operator()(TRect& r) {
        r.Left = I32();
        r.Top = I32();
        r.Right = I32();
        r.Bottom = I32();
    }
    // Takes any type without an overload above. Fields is looked up by its arguments when this is
    // instantiated, so the overloads may stand further down.
    template <typename T>
    void operator()(T& compound) {
        Fields(*this, compound);
    }
    // A face name: 32 UTF-16 units, ended by the first zero.
    void FaceName(std::string& name) {
        // All 64 bytes are consumed even if the name ends early, so that the next field starts in
        // the right place.
        std::span<const uint8_t> raw = Bytes(64);
        std::u16string units;
        for (size_t i = 0; i < 32; ++i) {
            char16_t u = char16_t(raw[2 * i] | (raw[2 * i + 1] << 8));
            if (u == 0) break;
            units.push_back(u);
        }
        name = Utf16ToUtf8(units);
    }

private:
    template <typename T>
    T Get() {
        if (sizeof(T) > Remaining()) Short();
        T v;
        // Copied with memcpy because a field need not lie at an address aligned for T.
        std::memcpy(&v, r_.Bytes.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return v;
    }
    // Never returns, so a caller that goes on after its test has enough bytes left.
    [[noreturn]] void Short() const {
        throw EMetafileError(std::string(EmfRecordName(r_.Type)) +
                             " record is damaged: a field runs past the record");
    }

    const EmfRecord& r_;
    size_t at_;
};

// Appends fields to a record under construction.
class EmfFieldOut {
public:
    explicit EmfFieldOut(std::vector<uint8_t>& out) : out_(out) {}

    void Bytes(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    void U32(uint32_t v) { Put(v); }
    void I32(int32_t v) { Put(v); }
    void U16(uint16_t v) { Put(v); }
    void I16(int16_t v) { Put(v); }

    void operator()(uint8_t v) { Put(v); }
    void operator()(uint16_t v) { Put(v); }
    void operator()(uint32_t v) { Put(v); }
    void operator()(int32_t v) { Put(v); }
    void operator()(float v) { Put(v); }
    void operator()(TPoint p) {
        I32(p.X);
        I32(p.Y);
    }
    void operator()(TSize s) {
        I32(s.cx);
        I32(s.cy);
    }
    void operator()(const TRect& r) {
        I32(r.Left);
        I32(r.Top);
        I32(r.Right);
        I32(r.Bottom);
    }
    template <typename T>
    void operator()(const T& compound) {
        // Fields takes a non-const reference so that it can also fill the structure. The calls of
        // this class take values or const references, so the object is not changed.
        Fields(*this, const_cast<T&>(compound));
    }
    void FaceName(const std::string& name) {
        std::u16string units = Utf8ToUtf16(name);
        // Pads with zeros or cuts to exactly 32 units, which keeps the field at the 64 bytes
        // EmfFieldIn::FaceName consumes.
        units.resize(32, u'\0');
        for (char16_t u : units) U16(uint16_t(u));
    }

private:
    template <typename T>
    void Put(T v) {
        uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        out_.insert(out_.end(), b, b + sizeof(T));
    }

    std::vector<uint8_t>& out_;
};

// Here and in the overloads below, the order of the io calls is the order of the fields in the
// file. Moving a line changes both what is read and what is written.
template <class IO>
void Fields(IO& io, EmfXForm& x) {
    io(x.M11);
    io(x.M12);
    io(x.M21);
    io(x.M22);
    io(x.Dx);
    io(x.Dy);
}
template <class IO>
void Fields(IO& io, EmfPixel& r) {
    io(r.Point);
    io(r.Color);
}
template <class IO>
void Fields(IO& io, EmfRoundRect& r) {
    io(r.Box);
    io(r.Corner);
}
template <class IO>
void Fields(IO& io, EmfArc& r) {
    io(r.Box);
    io(r.Start);
    io(r.End);
}
template <class IO>
void Fields(IO& io, EmfAngleArc& r) {
    io(r.Center);
    io(r.Radius);
    io(r.StartAngle);
    io(r.SweepAngle);
}
template <class IO>
void Fields(IO& io, EmfScaleExtent& r) {
    io(r.XNum);
    io(r.XDenom);
    io(r.YNum);
    io(r.YDenom);
}
template <class IO>
void Fields(IO& io, EmfModifyWorldTransform& r) {
    io(r.Transform);
    io(r.Mode);
}
template <class IO>
void Fields(IO& io, EmfCreatePen& r) {
    io(r.Index);
    io(r.Style);
    io(r.Width);
    io(r.Color);
}
template <class IO>
void Fields(IO& io, EmfLogBrush& r) {
    io(r.Style);
    io(r.Color);
    io(r.Hatch);
}
// Brush is itself a compound, so its call goes on to the EmfLogBrush overload.
template <class IO>
void Fields(IO& io, EmfCreateBrush& r) {
    io(r.Index);
    io(r.Brush);
}
template <class IO>
void Fields(IO& io, EmfLogFont& f) {
    io(f.Height);
    io(f.Width);
    io(f.Escapement);
    io(f.Orientation);
    io(f.Weight);
    io(f.Italic);
    io(f.Underline);
    io(f.StrikeOut);
    io(f.CharSet);
    io(f.OutPrecision);
    io(f.ClipPrecision);
    io(f.Quality);
    io(f.PitchAndFamily);
    // The name needs its own call: the member is a string of free length, the field a fixed block.
    io.FaceName(f.FaceName);
}
template <class IO>
void Fields(IO& io, EmfCreateFont& r) {
    io(r.Index);
    io(r.Font);
}
template <class IO>
void Fields(IO& io, EmfFloodFill& r) {
    io(r.Start);
    io(r.Color);
    io(r.Mode);
}
template <class IO>
void Fields(IO& io, EmfTriVertex& v) {
    io(v.X);
    io(v.Y);
    io(v.Red);
    io(v.Green);
    io(v.Blue);
    io(v.Alpha);
}

}  // namespace platform
