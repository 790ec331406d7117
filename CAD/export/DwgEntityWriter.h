#pragma once
// One entity of the DWG writer on its way into the objects section. ExportEntity decides the
// entity's DWG type code, then hands it to the family writer of that code (the table in
// DwgEntities.cpp). A framed family writes the data fields between the common data and the
// handle references and adds its own references to Handles; a whole family writes everything
// itself (through Framed, ExportEntity or the generated group). A family that answers false
// wrote nothing: the entity becomes an invisible POINT.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgEntityFields.h"
#include "CAD/export/DwgCreatedElements.h"

namespace ravlin {

class TkwCADtoDWG;

class TkwDWGEntityWriter {
public:
    using TFamily = bool (TkwDWGEntityWriter::*)();

    TkwDWGEntityWriter(TkwCADtoDWG& AOut, TkwDXFEntity* AEntity, const TkwDirectExportData& AData)
        : Out(AOut), Entity(AEntity), Data(AData) {}

    // Writes the entity and what belongs to it.
    void Export();
    // The entity as an object of that code: common data, AFamily's fields, the handle
    // references, under the entity's handle (one it lacks is given for this export only).
    bool Framed(uint16_t ACode, TFamily AFamily);
    // The invisible POINT that stands for an entity the file cannot hold, under its handle.
    void WriteAsPoint();
    bool R2004() const;
    // The fields of D's description into Bits.
    template <class TData>
    bool WriteFields(TData& d) {
        TdwgFieldOut out(*Bits, Version(), CodePage());
        DwgFields(out, d);
        return true;
    }

    TkwCADtoDWG& Out;
    TkwDXFEntity* Entity;
    const TkwDirectExportData& Data;
    uint16_t Code = 0;
    TkwDWGBits* Bits = nullptr;
    // The type-specific handle references, written after the common ones.
    TkwDWGHandleArray Handles;

    // ----- the families (framed unless said otherwise)
    bool WriteTextData();        // 1 to 3
    bool WriteInsertData();      // 7, 8
    bool WriteVertexData();      // 10 to 14
    bool WritePolylineData();    // 15, 16, 29, 30
    bool WriteCircleArcData();   // 17, 18
    bool WriteLineData();        // 19
    bool WriteDimensionData();   // 20 to 26
    bool WritePointData();       // 27
    bool Write3DFaceData();      // 28
    bool WriteSolidData();       // 31, 32
    bool WriteShapeData();       // 33
    bool WriteViewportData();    // 34
    bool WriteEllipseData();     // 35
    bool WriteSplineData();      // 36
    bool WriteRayData();         // 40, 41
    bool WriteMTextData();       // 44
    bool WriteLeaderData();      // 45
    bool WriteToleranceData();   // 46
    bool WriteMLineData();       // 47
    bool WriteOle2FrameData();   // 74
    bool WriteLWPolylineData();  // 77
    bool WriteHatchData();       // 78, 3001
    bool WriteImageData();       // 3002, 3003: whole
    bool WriteAsGroup();         // whole: the entities of the generated group
    // The code of a dimension, by its kind.
    uint16_t DimensionCode() const;
    // The hatch framed, a gradient in its first colour where the file has no gradients.
    bool WriteHatch();  // 78, 3001: whole

private:
    TkwDWGVersion Version() const;
    uint32_t CodePage() const;
    uint64_t DimStyleHandle(TkwDXFEntity* AStyle);
    bool WriteImageFields();
    // The image or wipeout framed, then the image's definition.
    bool WriteImageEntity();
    void WriteImageDefinition(const TkwDXFImageEnt& AImage);
    bool WriteImageAsOle(TkwDXFImageEnt& AImage);

private:
    uint16_t EntityCode() const;
    // The attributes of an insert or the vertices of a polyline that go into the file.
    std::vector<TkwDXFEntity*> WrittenChildren() const;
    // The entity's SEQEND and then its children, each owned by the entity; the entity's
    // references to them go into Handles.
    void WriteOwned(const std::vector<TkwDXFEntity*>& AChildren);
    // The text style's handle; STANDARD's for none.
    uint64_t StyleHandle(const TkwDXFEntity* AStyle) const;
};

}  // namespace ravlin
