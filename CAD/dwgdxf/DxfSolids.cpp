#include "CAD/dwgdxf/DxfSolids.h"

#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/AcisEntities.h"

namespace ravlin {

void TdxfACIS::ReadProperty(TdxfReader& AReader) {
    switch (AReader.Code()) {
        case 1:
            FData.emplace_back(AReader.Value());
            break;
        case 3:
            // A line ended by "|" is complete: the value begins the next one.
            if (FData.empty() || FData.back().ends_with('|'))
                FData.emplace_back(AReader.Value());
            else
                FData.back() += AReader.Value();
            break;
        default:
            TdxfPenLine::ReadProperty(AReader);
            break;
    }
}

void TdxfACIS::Apply(TdxfReader& AReader) {
    TdxfPenLine::Apply(AReader);
    if (auto* acis = dynamic_cast<TkwDXFACISEntity*>(FEnt))
        acis->SetProprietaryData(std::move(FData));
    FData.clear();
}

}  // namespace ravlin
