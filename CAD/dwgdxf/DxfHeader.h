#pragma once
// The HEADER section of a DXF file: the variables the drawing keeps as typed fields are copied
// into the database's header record as their values are read, by the rows of the header
// variable table; the others are read and ignored.
#include <cstdint>

#include "CAD/base/HeaderVars.h"
#include "CAD/dwgdxf/DxfObject.h"
#include "CAD/model/DimensionVariables.h"
#include "CAD/model/HeaderVariables.h"

namespace ravlin {

class TdxfHeader : public TdxfEntity {
public:
    TdxfHeader() { FComplex = true; }

    void ReadProperty(TdxfReader& AReader) override;
    bool IsTerminator(const TdxfObject* AChild) const override;

    void SetHeadVars(TkwHeadVarStruct* AHeadVars) { FHeadVars = AHeadVars; }

    // Whether a variable (with its "$", in any case) is kept.
    static bool Keeps(std::string_view AName);

private:
    void CopyVariable(TdxfReader& AReader);
    void CopyDimVariable(const TkwHeadVarRow& AHeadRow);

    int32_t FFlag_290 = 0;
    const TkwHeadVarRow* FHeadVar = nullptr;
    TkwHeadVarStruct* FHeadVars = nullptr;
};

}  // namespace ravlin
