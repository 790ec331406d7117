#pragma once
// The proxy entity: an entity of a class the engine does not know, shown by the ordinary
// entities its stored graphics decode to. Those are its children; it is boxed and iterated
// through them.
#include <cstdint>
#include <memory>

#include "CAD/base/ObjectLists.h"
#include "CAD/base/Tolerance.h"
#include "CAD/model/LooseObjects.h"
#include "CAD/model/Vertices.h"

namespace ravlin {

class TkwDXFProxy : public TkwDXFPenLine {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFProxy();

    TFRect Box() const override { return FBox; }
    int32_t Count() const override { return FEntities->Count(); }
    TkwDXFEntity* GetEntity(int32_t index) const override;
    void SetEntity(int32_t index, TkwDXFEntity* entity) override;
    TkwCADEntities EntType() const override { return ceProxy; }
    bool UsesGeneratedGroup() const override { return true; }
    // The start procedure sees the proxy, then each child iterates; the finish procedure sees
    // the proxy last, also when a child raised.
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override;
    void ReleaseItems() override;
    // The children are loaded, then the box is that of the visible ones.
    void AfterLoad(TkwDXFConverter* converter) override;
    void Clear(bool doFree) override;
    bool InsertEntity(int32_t index, TkwDXFEntity* entity) override;
    TkwDXFEntity* DeleteEntity(int32_t index) override;
    TkwLooseObjects* LooseObjects(bool make) override;

private:
    TFRect FBox = EmptyFRect();
    std::unique_ptr<TListNotify> FEntities;
    std::unique_ptr<TkwLooseObjects> FLoose;
};

}  // namespace ravlin
