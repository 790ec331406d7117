#pragma once
// Readers of multilines: the MLINESTYLE object with its elements, and the MLINE entity whose
// vertices repeat their groups, each vertex closed when the next one's point comes.
#include <string>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/dwgdxf/DxfDictionaries.h"

namespace ravlin {

class TkwDXFEntity;
class TkwMVertex;

class TdxfMLStyle : public TdxfCustomDictionaryItem {
public:
    // From group 71 on the elements follow.
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    struct TMLineStyleEntry {
        double Offset = 0;
        TkwColorCAD Color{acIndexColor, 256, {}};
        TkwDXFEntity* LineType = nullptr;
        // The name, for a line type the tables do not hold yet.
        std::string LineTypeName;
    };
    void ReadStyleProperty(TdxfReader& AReader);
    void ReadElementProperty(TdxfReader& AReader);
    TMLineStyleEntry& LastEntry();

    std::vector<TMLineStyleEntry> FEntries;
    bool FInElements = false;
};

class TdxfMLine : public TdxfEntity {
public:
    ~TdxfMLine() override;

    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    // Adds the open vertex, with the point, direction and miter read for it.
    void FlushVertex();

    TkwOwned<TkwMVertex> FVertex;
};

}  // namespace ravlin
