// Builds a hatch from any bytes: boundary paths of every edge kind and pattern families with
// their dashes, as a reader would from a damaged file, then loads it under small limits, writes
// it as XML and loads what it reads back. Numbers are mostly small multiples of 1/16; the value
// -32768 is followed by a raw double, so NaNs, infinities and huge values come in too.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "CAD/model/AreaClasses.h"
#include "CAD/model/Hatches.h"
#include "platform/core/ByteCursor.h"

namespace {

using namespace ravlin;

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : FCursor(std::span<const uint8_t>(data, size)) {}

    uint8_t Byte() { return FCursor.ReadU8(); }
    double Number() {
        const int16_t v = FCursor.ReadI16();
        return v == INT16_MIN ? FCursor.ReadDouble() : v / 16.0;
    }
    TF2DPoint Point() {
        const double x = Number();
        return {x, Number()};
    }

private:
    platform::ByteCursor FCursor;
};

std::unique_ptr<Tkw2DCurve> Edge(Bytes& in) {
    switch (in.Byte() % 5) {
        case 0: {
            const TF2DPoint a = in.Point();
            return std::make_unique<Tkw2DLine>(a, in.Point());
        }
        case 1:
        case 2: {
            std::unique_ptr<Tkw2DArc> arc =
                in.Byte() & 1 ? std::make_unique<Tkw2DEllipse>() : std::make_unique<Tkw2DArc>();
            arc->SetCenterPoint(in.Point());
            arc->SetRadius(in.Number());
            arc->SetStartParam(in.Number());
            arc->SetEndParam(in.Number());
            const uint8_t flags = in.Byte();
            arc->SetCounterClockWise(flags & 1);
            if (auto* ellipse = dynamic_cast<Tkw2DEllipse*>(arc.get())) {
                ellipse->SetMajorPoint(in.Point());
                ellipse->SetIsAngleInParam(flags & 2);
            }
            return arc;
        }
        case 3: {
            auto poly = std::make_unique<Tkw2DPolyline>();
            for (int n = in.Byte() % 12; n > 0; --n) {
                poly->AddVertex(in.Point());
                if (const uint8_t b = in.Byte(); b & 1) poly->AddBulge(float(int8_t(b)) / 32);
            }
            poly->SetClosed(in.Byte() & 1);
            return poly;
        }
        default: {
            auto spline = std::make_unique<Tkw2DSpline>();
            spline->SetDegree(in.Byte() % 10);
            for (int n = in.Byte() % 10; n > 0; --n) spline->AddControl(in.Point());
            for (int n = in.Byte() % 20; n > 0; --n) spline->AddKnot(float(in.Number()));
            for (int n = in.Byte() % 10; n > 0; --n) spline->AddWeight(float(in.Number()));
            spline->SetRational(in.Byte() & 1);
            return spline;
        }
    }
}

void Fill(TkwCADHatch& hatch, Bytes& in) {
    for (int paths = in.Byte() % 5; paths > 0; --paths) {
        Tkw2DBoundaryList* path = hatch.AddBoundaryList(in.Byte());
        for (int edges = in.Byte() % 9; edges > 0; --edges) path->Add(Edge(in));
    }
    for (int families = in.Byte() % 4; families > 0; --families) {
        TkwHatchPatternData& f = hatch.AddPatternData({}, 0, 1);
        f.LineAngle = in.Number() * 8;
        const TF2DPoint base = in.Point(), offset = in.Point();
        f.BaseP = {base.X, base.Y, 0};
        f.Offset = {offset.X, offset.Y, 0};
        const uint8_t dashes = in.Byte();
        // A count with the high bit set is a long one.
        const int count = dashes & 0x80 ? (dashes & 0x7F) * 32 : dashes % 16;
        f.IsDash = count > 0;
        const double value = in.Number();
        for (int i = 0; i < count; ++i) f.Lines.push_back(i % 2 ? -value / 4 : value);
        for (int i = 0; i < count && i < 16; ++i) f.Lines[size_t(i)] = in.Number();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegisterAreaEntityClasses();
    // Small limits and a clock that moves a millisecond at each look: every input ends soon.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    SetHatchLimits({std::chrono::milliseconds(500), 1 << 20,
                    [now] { return *now += std::chrono::milliseconds(1); }});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    const uint8_t kind = size > 0 ? data[0] % 3 : 0;
    TkwOwned<TkwCADHatch> hatch =
        kind == 1 ? TkwOwned<TkwCADHatch>(MakeEntity<TkwCADMPolygon>()) : MakeEntity<TkwCADHatch>();
    try {
        in.Byte();
        Fill(*hatch, in);
        hatch->SetPatternScale(in.Number());
        hatch->SetPatternAngle(in.Number());
        if (kind == 2) hatch->SetFillStyle(TkwFillStyle(in.Byte() % 9));
    } catch (const platform::EReadError&) {
    }
    hatch->AfterLoad(nullptr);

    TkwNode parent;
    TkwNode* node = hatch->ToXML(&parent, {});
    auto read = MakeEntity<TkwCADHatch>();
    try {
        read->FromXML(node, nullptr);
    } catch (const platform::Exception&) {
        // A value the XML layer cannot convert back raises its own error.
    }
    read->AfterLoad(nullptr);
    return 0;
}
