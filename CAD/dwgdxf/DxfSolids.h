#pragma once
// The reader of ACIS entities (REGION, 3DSOLID, BODY and the surfaces): their SAT text lines,
// group 1 beginning a line and group 3 continuing one. The model parses the lines after loading.
#include <string>
#include <vector>

#include "CAD/dwgdxf/DxfEntities.h"

namespace ravlin {

class TdxfACIS : public TdxfPenLine {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    std::vector<std::string> FData;
};

}  // namespace ravlin
