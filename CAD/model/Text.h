#pragma once
// The single-line text: its string, second alignment point, rotation, height and width factor.
// Attributes and attribute definitions build on it.
#include <string>
#include <string_view>

#include "CAD/base/Tolerance.h"
#include "CAD/model/Vertices.h"

namespace ravlin {

class TkwDXFText : public TkwDXFCustomVertex {
    KW_DECLARE_OBJECT_CLASS()
public:
    // X and Y of a second alignment point a file did not give (a Single value, exactly).
    static constexpr double UnsetCoordinate = -93823560581120.0;

    TkwDXFText() = default;

    TFRect Box() const override { return FBox; }
    TkwCADEntities EntType() const override { return ceText; }
    std::string EntName() const override { return TkwDXFCustomVertex::EntName() + " " + FText; }
    void AssignEntity(const TkwDXFEntity* source) override;

    const TFPoint& Point1() const { return FPoint1; }
    void SetPoint1(const TFPoint& value) { FPoint1 = value; }
    bool HasPoint1() const { return FPoint1.X != UnsetCoordinate && FPoint1.Y != UnsetCoordinate; }
    float Rotation() const { return FRotation; }
    void SetRotation(float value) { FRotation = value; }
    // Height and width factor keep Single precision, as the file formats do.
    double Height() const { return FHeight; }
    void SetHeight(double value) { FHeight = static_cast<float>(value); }
    double Scale() const { return FWidthFactor; }
    void SetScale(double value) { FWidthFactor = static_cast<float>(value); }
    const std::string& Text() const { return FText; }
    void SetText(std::string_view value) { FText = value; }

protected:
    TFRect FBox = EmptyFRect();

private:
    TFPoint FPoint1{};
    float FRotation = 0;
    float FHeight = 0;
    float FWidthFactor = 1;
    std::string FText;
};

}  // namespace ravlin
