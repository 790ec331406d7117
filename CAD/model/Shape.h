#pragma once
// The SHAPE entity: one shape of an SHX shape file placed with a size, rotation, width factor
// and slant. Its text is the one character of the shape's number; its size scales the shape
// file's units directly.
#include <cstdint>
#include <string>
#include <string_view>

#include "CAD/model/Text.h"

namespace ravlin {

class TkwDXFShape : public TkwDXFText {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFShape();

    TkwCADEntities EntType() const override { return ceShape; }
    // Finds the shape in the drawing's loaded shape files and places it; no justification.
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // With a named style, its shape file upper-cased.
    std::string GetSHXFont() const override;
    bool GetIsEmpty() const override { return Text().empty(); }

    const std::string& ShapeName() const { return FShapeName; }
    void SetShapeName(std::string_view value) { FShapeName = value; }
    uint16_t ShapeNumber() const { return FShapeNumber; }
    void SetShapeNumber(uint16_t value) { FShapeNumber = value; }

protected:
    bool CharByCharAnsi() const override { return true; }

private:
    std::string FShapeName;
    uint16_t FShapeNumber = 0;
};

}  // namespace ravlin
