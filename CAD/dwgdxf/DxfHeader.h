#pragma once
// The HEADER section of a DXF file: the variables the drawing keeps as typed fields are copied
// into the database's header record as their values are read; the others are read and ignored.
#include <cstdint>

#include "CAD/base/HeaderVars.h"
#include "CAD/dwgdxf/DxfObject.h"

namespace ravlin {

class TdxfHeader : public TdxfEntity {
public:
    TdxfHeader() { FComplex = true; }

    void ReadProperty(TdxfReader& AReader) override;
    bool IsTerminator(const TdxfObject* AChild) const override;

    void SetHeadVars(TkwHeadVarStruct* AHeadVars) { FHeadVars = AHeadVars; }

    // The index of a variable name (upper case, with its "$"); -1 when it is not kept.
    static int32_t HeadVarIndex(std::string_view AName);

private:
    void CopyVariable(TdxfReader& AReader);

    int32_t FFlag_290 = 0;
    int32_t FHeadVarIndex = 0;
    TkwHeadVarStruct* FHeadVars = nullptr;
};

}  // namespace ravlin
