#pragma once
// The LAYOUT object: the model layout ("Model") or a paper-space sheet. It names the block that
// holds its entities, carries its own plot settings, UCS and extents, and is the unit the
// renderer draws. Its child operations are those of its paper-space block.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CAD/base/Tolerance.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/OwneredItem.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/model/Views.h"

namespace ravlin {

struct TkwXmlField;
enum class TkwXmlTaken : uint8_t;
class TkwData;

class TkwDXFBlockRecord;
class TkwDXFGroup;

class TkwDXFLayout : public TkwDXFOwneredItem, public IkwLayoutLink {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFLayout();

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 4> XmlFields();
    TFRect Box() const override { return FBox; }
    int32_t Count() const override;
    TkwDXFEntity* GetEntity(int32_t index) const override;
    void BeforeFree() override;
    void ReleaseItems() override;
    // Takes the values of the page setup named by the plot settings, then the extents.
    void AfterLoad(TkwDXFConverter* converter) override;
    void SetEntity(int32_t index, TkwDXFEntity* entity) override;
    void SubEntitiesToXML(TkwNode*, TkwXMLModes) override {}
    // The view and the plot settings; box, UCS, rotation and block stay.
    void AssignEntity(const TkwDXFEntity* source) override;
    void Clear(bool doFree) override;
    int32_t AddEntity(TkwDXFEntity* entity) override;
    TkwDXFEntity* DeleteEntity(int32_t index) override;
    int32_t IndexOfEntity(const TkwDXFEntity* entity) const override;
    int32_t IndexOfName(std::string_view name) const override;
    bool InsertEntity(int32_t index, TkwDXFEntity* entity) override;
    TkwLooseObjects* LooseObjects(bool make) override;

    // The paper-space block, created in BLOCKS when the layout belongs to a drawing and has
    // none; its loaded mark is cleared so that its next load recomputes it.
    TkwDXFEntity* PaperSpaceBlock() override;
    TkwDXFEntity* AssignedPaperSpaceBlock() const override { return FPaperSpaceBlock; }
    // A block record stands for its block; the block learns its layout.
    void SetPaperSpaceBlock(TkwDXFEntity* value) override;
    bool IsEmpty() const override { return Count() == 0; }

    int32_t Iterate(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                    const TkwCADEntityProc& finishProc);
    // Walks only these entities of the layout's block, in this order, as Iterate walks them.
    int32_t IterateEntities(TkwDXFConverter* converter, const std::vector<TkwDXFEntity*>& entities,
                            const TkwCADEntityProc& proc, const TkwCADEntityProc& finishProc);
    // The walk's parameters set as for the layout's own block, then AWalk over it.
    int32_t WalkBlock(TkwDXFConverter* converter,
                      const std::function<int32_t(TkwDXFGroup&)>& AWalk);
    // The extents of the visible children; rays and construction lines count where they meet
    // the rest.
    void CalcBox(TkwDXFConverter* converter);
    // *MODEL_SPACE, *PAPER_SPACE, *PAPER_SPACE0, ... by position in the layouts dictionary; a
    // negative index takes the layout's own, and a layout outside one gives "*[name]".
    std::string BlockNameForIndex(int32_t index) const;
    TkwDXFBlockRecord* GetBlockRecord() const;
    TkwView* GetView();
    // Stores the box and gives it to the paper-space block.
    void SetBox(const TFRect& box);

    TkwCADSpace CADSpace() const { return FCADSpace; }
    void SetCADSpace(TkwCADSpace value) { FCADSpace = value; }
    TFPoint ExtMin() const { return {FBox.Left, FBox.Top, FBox.Z1}; }
    TFPoint ExtMax() const { return {FBox.Right, FBox.Bottom, FBox.Z2}; }
    TFPoint LinMin() const { return ExtMin(); }
    TFPoint LinMax() const { return ExtMax(); }
    // Position in the layouts dictionary; -1 outside one.
    int32_t Index() const;
    bool IsModel() const;
    TkwDXFPlotSettings* PlotSettings() const { return FPlotSettings.get(); }
    // Takes the values of the given settings.
    void SetPlotSettings(const TkwDXFPlotSettings* value);
    TkwPlotPaperUnits PlotPaperUnits() const { return FPlotSettings->PlotPaperUnits(); }
    void SetPlotPaperUnits(TkwPlotPaperUnits value) { FPlotSettings->SetPlotPaperUnits(value); }
    const TFMatrix& RotMatrix() const { return FRotMatrix; }
    void SetRotMatrix(const TFMatrix& value) { FRotMatrix = value; }
    double RotZAngle() const { return FRotZAngle; }
    void SetRotZAngle(double value) { FRotZAngle = value; }
    const TFPoint& UCSOrigin() const { return FUCSOrigin; }
    void SetUCSOrigin(const TFPoint& value) { FUCSOrigin = value; }
    const TFPoint& UCSXDir() const { return FUCSXDir; }
    void SetUCSXDir(const TFPoint& value) { FUCSXDir = value; }
    const TFPoint& UCSYDir() const { return FUCSYDir; }
    void SetUCSYDir(const TFPoint& value) { FUCSYDir = value; }

private:
    TkwXmlTaken TakeXmlPaperSpaceBlock(TkwData& value);
    bool ExcludedFromBox(TkwDXFEntity* child, TkwDXFConverter* converter) const;
    void AddRaysToBox(const std::vector<TkwDXFEntity*>& rays);

    TFRect FBox = EmptyFRect();
    TkwCADSpace FCADSpace = cs3D;
    TkwDXFEntity* FPaperSpaceBlock = nullptr;
    TkwOwned<TkwDXFPlotSettings> FPlotSettings;
    TFMatrix FRotMatrix;
    double FRotZAngle = 0;
    TFPoint FUCSOrigin, FUCSXDir, FUCSYDir;
    TkwOwned<TkwView> FView;
};

}  // namespace ravlin
