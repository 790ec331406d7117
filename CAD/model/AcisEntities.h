#pragma once
// The REGION, BODY and 3DSOLID entities: the SAT text of an ACIS solid, parsed after loading into
// a B-rep tree. With a mesher every face becomes a mesh segment (a block with an insert, see the
// creator); without one the edges are drawn as lines, ellipses and splines inside the entity,
// one empty marker entity before every loop. Regions are never meshed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CAD/acis/BrepModel.h"
#include "CAD/acis/SatParser.h"
#include "CAD/model/BrepCreator.h"

namespace ravlin {

class TkwDXFACISEntity : public TkwBrepEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFACISEntity() = default;

    bool UsesGeneratedGroup() const override { return true; }
    void BeforeFree() override;
    void ReleaseItems() override;
    // Parses the SAT lines when there is no tree yet.
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // Also drops the tree and the face list.
    void Clear(bool doFree) override;
    // The whole model, one segment a face, or one face again from its kept context.
    void BuildMesh(TkwBrepMeshParams& params) override;

    // Binary ACIS data becomes SAT text (nothing when it does not convert); anything else is
    // taken as SAT text. Binary data is kept and its text made when first asked: the parse
    // reads records of its own.
    void LoadFromMemory(const uint8_t* mem, size_t size, bool satDirect);

    bool Encoded() const { return FEncoded; }
    void SetEncoded(bool value) { FEncoded = value; }
    const std::vector<std::string>& ProprietaryData() const;
    // New lines: the next AfterLoad parses again.
    void SetProprietaryData(std::vector<std::string> lines);
    // New lines as one text, split at CR, LF or CRLF when first asked; the parse reads them
    // where they lie.
    void SetProprietaryText(std::string text);
    bool ProprietaryDataDecoded() const { return FProprietaryDataDecoded; }
    void SetProprietaryDataDecoded(bool value) { FProprietaryDataDecoded = value; }
    bool IncorrectAttribsChecked() const { return FIncorrectAttribsChecked; }
    void SetIncorrectAttribsChecked(bool value) { FIncorrectAttribsChecked = value; }
    char Delimiter() const { return FDelimiter; }
    void SetDelimiter(char value) { FDelimiter = value; }
    char EofStr() const { return FEofStr; }
    void SetEofStr(char value) { FEofStr = value; }
    bool SATDirect() const { return FSATDirect; }
    void SetSATDirect(bool value) { FSATDirect = value; }
    // Null until parsed.
    const TkwBrepRoot* Brep() const { return FBrepRoot.get(); }
    // The faces the mesher took, in segment order.
    const std::vector<TkwBrepFace*>& IndexFaceMap() const { return FIndexFaceMap; }

private:
    void ParseSat(TkwDXFConverter* converter);
    void MeshFace(const TkwBody& body, TkwBrepFace& face, TkwBrepMeshParams& params,
                  TkwCreatorEntityBase& creator);
    void DropTree();

    bool FEncoded = true;
    // Made from FText or FBinary when first asked, if there is either.
    mutable std::vector<std::string> FProprietaryData;
    std::string FText;
    // Binary data and the delimiter and end mark it was loaded with.
    struct TBinarySat {
        std::vector<uint8_t> Bytes;
        char Delimiter = ' ';
        char EofStr = '#';
    };
    TBinarySat FBinary;
    // Binary data's records for the parse, made at the load; the parse drops them.
    std::unique_ptr<TkwSatMarkedRecords> FMarked;
    bool FProprietaryDataDecoded = false;
    bool FIncorrectAttribsChecked = false;
    char FDelimiter = ' ';
    char FEofStr = '#';
    bool FSATDirect = false;
    std::unique_ptr<TkwBrepRoot> FBrepRoot;
    TkwDXFConverter* FParcingConverter = nullptr;
    std::vector<TkwBrepFace*> FIndexFaceMap;
};

class TkwDXFRegion : public TkwDXFACISEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADEntities EntType() const override { return ceRegion; }
    // Parsed with the mesher switched off on this thread.
    void AfterLoad(TkwDXFConverter* converter) override;
};

class TkwDXFBody : public TkwDXFACISEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADEntities EntType() const override { return ceBody; }
};

class TkwDXF3dSolid : public TkwDXFACISEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADEntities EntType() const override { return ce3DSolid; }
};

// One mesh face of an ACIS entity, meshed again on its own from the context the face kept.
class TkwDXFACISIndexFace : public TkwBrepEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFACISIndexFace() = default;

    TkwCADEntities EntType() const override { return ce3DSolid; }
    bool UsesGeneratedGroup() const override { return true; }
    bool OwnsGeneratedEntities() const override { return true; }
    void AssignEntity(const TkwDXFEntity* source) override;
    bool FillGeneratedGroup() override;

    TkwDXFACISEntity* BrepOwner() const { return FOwner; }
    void SetBrepOwner(TkwDXFACISEntity* value) { FOwner = value; }
    int32_t IndexFaceMap() const { return FIndexFaceMap; }
    void SetIndexFaceMap(int32_t value) { FIndexFaceMap = value; }
    double Area() const { return FArea; }
    void SetArea(double value) { FArea = value; }

private:
    TkwDXFACISEntity* FOwner = nullptr;
    int32_t FIndexFaceMap = 0;
    double FArea = 0.0;
};

// The creator while a SAT parser works: it also draws the parser's wire pictures.
class TkwSatCreatorEntity : public TkwCreatorEntityBase, public TkwSatWireSink {
public:
    TkwSatCreatorEntity(TkwSATParser* owner, TkwDXFConverter* conv, TkwDXFACISEntity* base);

    // TkwSatWireSink
    void AddLoopMarker() override;
    void AddLine(const TFPoint& point1, const TFPoint& point2) override;
    void AddEllipse(const TkwSatWireEllipse& ellipse) override;
    void AddSpline(const TkwSatWireSpline& spline) override;

protected:
    TkwBrepEntity* CreateIndexFace(int32_t indexFaceMap) override;
    void SetCurrentFaceArea(double area) override;
    bool IndexFaceArea(const TkwDXFEntity* entity, double& area) const override;

private:
    TkwSATParser* FOwner;
};

// Registers the solid and B-rep entity classes by class name.
void RegisterAcisClasses();

}  // namespace ravlin
