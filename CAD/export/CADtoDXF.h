#pragma once
// The ASCII DXF writer: the drawing database written section by section in the order of the
// format (HEADER, CLASSES, TABLES, BLOCKS, ENTITIES) through one group writer. Handles of the
// drawing are kept, objects that exist only in the file get new ones, and $HANDSEED is written
// last, over a placeholder, as the first handle the file does not use. The header variables
// are written by the rows of the header-variable table, the table entries by the field tables
// the readers use.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "CAD/export/DirectExport.h"

namespace ravlin {

class TkwDxfGroupWriter;
struct TkwHeadVarRow;
struct TkwHeadVarStruct;

class TkwCADtoDXF : public TkwCADDirectExport {
public:
    explicit TkwCADtoDXF(TkwConverterOwner* ACADImage);
    ~TkwCADtoDXF() override;

    // $INSUNITS written as centimetres.
    bool isCm = false;

protected:
    void WriteFile(platform::TStream& S) override;
    // Weights of 0 and less rounded and kept (by layer, by block, default); the others as the
    // standard weight at or below them, in hundredths of a millimetre.
    int32_t LineWeightToCode(bool AFlag, double AWeight) override;

    // ----- group primitives every section uses
    void WriteCode(int32_t ACode);
    void WriteFloat(int32_t ACode, double AValue);
    void WriteInt(int32_t ACode, int32_t AValue);
    void WriteStr(int32_t ACode, std::string_view AValue);
    void WritePoint(int32_t ACode, const TFPoint& P);
    void WritePoint2D(int32_t ACode, const TFPoint& P);
    // Upper-case hexadecimal without leading zeros.
    void WriteHandleValue(int32_t ACode, uint64_t AHandle);
    // Nothing before R14; the object's handle (a new one when it has none) under the handle
    // code, and from R2000 the owner's under 330 when there is one.
    void WriteHandle(const TkwDXFEntity* AObject, uint64_t AOwner);
    // "AcDb" and the name, from R14.
    void WriteSubclass(std::string_view AName);
    void WriteLineWeight(double AWeight);
    // ASign -1 writes the index of a layer that is off negative; an RGB colour adds 420.
    void WriteColor(const TkwColorCAD& AColor, int32_t ASign);
    void WriteSectionStart(std::string_view AName);
    void WriteSectionEnd();
    // "AC" and the version's number.
    std::string GetVersionString() const;

private:
    // The header's variables; answers where the handle seed goes, -1 when it has none.
    int64_t WriteHeaderSection();
    void WriteHeaderVariable(const TkwHeadVarRow& ARow, const TkwHeadVarStruct& AVars,
                             int64_t& ASeedAt);
    void WriteDimHeaderVariable(const TkwHeadVarRow& ARow, const TkwHeadVarStruct& AVars);
    // The variables a writer takes from the drawing rather than the header record.
    void WriteDrawingVariable(const TkwHeadVarRow& ARow);

    std::unique_ptr<TkwDxfGroupWriter> FOut;
    int32_t FHandleCode = 5;
};

}  // namespace ravlin
