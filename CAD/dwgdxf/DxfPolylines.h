#pragma once
// Readers of the point-list entities: POLYLINE with its VERTEX children, LWPOLYLINE with its
// vertices inline, SPLINE with control points, fit points, knots and weights, and HELIX. Groups
// that repeat per point are collected by closing the open point when its first group comes
// again; the lists grow with what the file holds, never by a count the file states.
#include "CAD/dwgdxf/DxfEntities.h"

namespace ravlin {

class TdxfPolyLine : public TdxfBasePolyLine {
public:
    void Apply(TdxfReader& AReader) override;

protected:
    // The elevation: Z of the first point here, group 38 for the lightweight form.
    virtual void ApplyExtra();
};

class TdxfLWPline : public TdxfPolyLine {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

protected:
    void ApplyExtra() override;

private:
    // Adds the open vertex to the polyline; its widths and bulge are its own.
    void FlushVertex();

    bool FNewVertex = false;
};

class TdxfVertex : public TdxfEntity {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;
};

class TdxfSpline : public TdxfBasePolyLine {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void ReadAppName(TkwCADExtendedData* AData, TdxfReader& AReader) override;
    void ApplyExtData() override;
    void Apply(TdxfReader& AReader) override;

protected:
    virtual void ApplyExtra();
    // Appends the open control and fit points.
    void FlushPoints();

    bool FNewCtl = false;
    bool FNewFit = false;
    // The library's own flags, from its extended data; -1 when none.
    int32_t FFlagsExtented = -1;
    TkwCADExtendedData* FExtData = nullptr;
};

// A helix is a spline whose own values follow its "AcDbHelix" marker; points after the marker
// are the axis and the start, not control or fit points.
class TdxfHelix : public TdxfSpline {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    bool FLock = false;
};

}  // namespace ravlin
