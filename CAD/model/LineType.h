#pragma once
// The LTYPE table record: a named line type owning the dash pattern entities on it are drawn
// with.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "CAD/model/EntryLinks.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/PenEntity.h"

namespace ravlin {

class TkwDXFLineType : public TkwDXFPenTableItem, public IkwLineTypeLink {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFLineType();

    TkwLines* Lines() const override { return FLines.get(); }
    // The pattern's scale; its sign carries nothing.
    void SetLineTypeScale(double value) override;
    // BYLAYER, BYBLOCK and CONTINUOUS are kept in upper case, other names as given.
    void SetName(std::string_view value) override;
    void ReleaseItems() override;
    // Prepares the pattern; CONTINUOUS loses any elements, so it is always solid.
    void AfterLoad(TkwDXFConverter* converter) override;
    // Text styles of the elements that a reader left as links.
    void ResolveReferences(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    // The database's standard line types: plain elements of these lengths.
    void SetDashPattern(std::span<const double> parts, bool uniform) override;

    // Appends a plain element of dash * scaleFactor.
    void AddDashElement(double dash, double scaleFactor);
    // Appends a text or shape element; lengths are scaled, the rotation is not.
    void AddComplexElement(uint8_t complexType, double dash, double rotation, double scale,
                           double xOffset, double yOffset, TkwDXFEntity* style, uint8_t shapeNumber,
                           std::string_view text, double scaleFactor);

private:
    std::unique_ptr<TkwLines> FLines;
};

}  // namespace ravlin
