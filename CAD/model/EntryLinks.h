#pragma once
// What the database asks of entry classes that other units write (layouts, blocks, styles,
// line types). Each such class also derives from the link of its kind; the database finds it
// with a dynamic cast and passes over an object that offers none.
#include <span>
#include <string>

#include "CAD/base/HeaderVars.h"

namespace ravlin {

class TkwDXFEntity;

class IkwLayoutLink {
public:
    virtual ~IkwLayoutLink() = default;
    // The block holding the layout's entities, created in BLOCKS when there is none.
    virtual TkwDXFEntity* PaperSpaceBlock() = 0;
    // The block set, null when none (nothing is created).
    virtual TkwDXFEntity* AssignedPaperSpaceBlock() const = 0;
    virtual void SetPaperSpaceBlock(TkwDXFEntity* block) = 0;
    virtual bool IsEmpty() const = 0;
};

class IkwBlockLink {
public:
    virtual ~IkwBlockLink() = default;
    virtual TkwDXFEntity* BlockRecord() const = 0;
};

class IkwTextStyleLink {
public:
    virtual ~IkwTextStyleLink() = default;
    virtual std::string PrimaryFont() const = 0;
};

class IkwDimStyleLink {
public:
    virtual ~IkwDimStyleLink() = default;
    // The text style is read through the entity's GetTextStyle.
    virtual void SetTextStyle(TkwDXFEntity* style) = 0;
    virtual TkwDimStyle DimProps() const = 0;
    virtual void SetDimProps(const TkwDimStyle& props) = 0;
};

class IkwLineTypeLink {
public:
    virtual ~IkwLineTypeLink() = default;
    // Dash lengths (negative for gaps) and the pattern's uniform flag.
    virtual void SetDashPattern(std::span<const double> parts, bool uniform) = 0;
};

}  // namespace ravlin
