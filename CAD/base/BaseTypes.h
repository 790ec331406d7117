#pragma once
// The engine's value records: points, boxes and matrices. Every coordinate is a double.
#include <cstdint>

namespace ravlin {

struct TF2DPoint {
    double X = 0, Y = 0;

    double& V(int i) { return i == 0 ? X : Y; }
    double V(int i) const { return i == 0 ? X : Y; }
    bool operator==(const TF2DPoint&) const = default;
};

struct TFPoint {
    double X = 0, Y = 0, Z = 0;

    double& V(int i) { return i == 0 ? X : (i == 1 ? Y : Z); }
    double V(int i) const { return i == 0 ? X : (i == 1 ? Y : Z); }
    TF2DPoint Point2D() const { return {X, Y}; }
    double Elevation() const { return Z; }
    bool operator==(const TFPoint&) const = default;
};

struct TF2DRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;

    TF2DPoint TopLeft() const { return {Left, Top}; }
    TF2DPoint BottomRight() const { return {Right, Bottom}; }
    bool operator==(const TF2DRect&) const = default;
};

// Top is the larger Y and Bottom the smaller.
struct TFRect {
    double Left = 0, Top = 0, Z1 = 0, Right = 0, Bottom = 0, Z2 = 0;

    TFPoint TopLeft() const { return {Left, Top, Z1}; }
    TFPoint BottomRight() const { return {Right, Bottom, Z2}; }
    void SetTopLeft(const TFPoint& p) { Left = p.X, Top = p.Y, Z1 = p.Z; }
    void SetBottomRight(const TFPoint& p) { Right = p.X, Bottom = p.Y, Z2 = p.Z; }
    bool operator==(const TFRect&) const = default;
};

// Three axis vectors and an origin; a point maps to X*EX + Y*EY + Z*EZ + E0.
struct TFMatrix {
    TFPoint EX{1, 0, 0}, EY{0, 1, 0}, EZ{0, 0, 1}, E0{0, 0, 0};

    TFPoint& Row(int i) { return i == 0 ? EX : (i == 1 ? EY : (i == 2 ? EZ : E0)); }
    const TFPoint& Row(int i) const { return i == 0 ? EX : (i == 1 ? EY : (i == 2 ? EZ : E0)); }
    double& M(int row, int col) { return Row(row).V(col); }
    double M(int row, int col) const { return Row(row).V(col); }
    bool operator==(const TFMatrix&) const = default;
};

struct TkwLine {
    TFPoint Point1, Point2;
    bool operator==(const TkwLine&) const = default;
};

// Runs counter-clockwise from AngleS to AngleE, in degrees.
struct TkwArcR {
    TFPoint Center;
    double Radius = 0, AngleS = 0, AngleE = 0;
    bool operator==(const TkwArcR&) const = default;
};

// Integer point and box of the screen: in TRect Top is the smaller Y.
struct TPoint {
    int32_t X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect&) const = default;
};

}  // namespace ravlin
