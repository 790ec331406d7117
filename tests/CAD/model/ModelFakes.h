/*
 * Stands in for the drawing database: FakeConverter answers the converter's virtual calls from
 * public members that a test can fill beforehand and inspect afterwards. Its layers and line types
 * sit in two TestContainers, and AddLayer fills the first with TestEntry objects. The raw pointers
 * in its lists and maps are borrowed, so a test keeps those objects alive itself. TestEntry::Frees
 * is shared by the whole test program and needs a reset before a test counts with it.
 */
#pragma once
// Small stand-ins for the drawing database and containers, enough to drive the entity model.
#include <map>
#include <string>
#include <vector>

#include "CAD/model/Converter.h"
#include "CAD/model/Group.h"
#include "CAD/model/LooseObjects.h"
#include "CAD/model/ObjectEntity.h"
#include "CAD/model/OwneredItem.h"

namespace ravlin::testing {

// A container that owns its children.
class TestContainer : public TkwDXFObjectEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    int32_t Count() const override { return static_cast<int32_t>(FChildren.size()); }
    TkwDXFEntity* GetEntity(int32_t i) const override {
        return (i >= 0 && i < Count()) ? FChildren[size_t(i)] : nullptr;
    }
    // Overwrites the slot without freeing the child that was there; an index out of range does
    // nothing.
    void SetEntity(int32_t i, TkwDXFEntity* e) override {
        if (i >= 0 && i < Count()) FChildren[size_t(i)] = e;
    }
    // An index equal to Count() appends. On false the entity was not taken into the list.
    bool InsertEntity(int32_t i, TkwDXFEntity* e) override {
        if (i < 0 || i > Count()) return false;
        FChildren.insert(FChildren.begin() + i, e);
        return true;
    }
    // Only takes the child out of the list and hands it back; nothing is freed here.
    TkwDXFEntity* DeleteEntity(int32_t i) override {
        if (i < 0 || i >= Count()) return nullptr;
        TkwDXFEntity* e = FChildren[size_t(i)];
        FChildren.erase(FChildren.begin() + i);
        return e;
    }
    void Clear(bool doFree) override {
        // The list is swapped out first, so a child whose freeing reaches back into the container
        // finds it empty, and the loop runs over a vector nobody else can change.
        std::vector<TkwDXFEntity*> old;
        old.swap(FChildren);
        if (doFree)
            for (TkwDXFEntity* e : old) FreeChild(*this, e);
    }
    TkwLooseObjects* LooseObjects(bool make) override { return LooseObjectsIn(FLoose, make); }
    void ReleaseItems() override {
        // The base class releases its items while the loose store still exists; only then is the
        // store destroyed.
        TkwDXFObjectEntity::ReleaseItems();
        FLoose.reset();
    }

private:
    std::vector<TkwDXFEntity*> FChildren;
    std::unique_ptr<TkwLooseObjects> FLoose;
};

// The database's group of generated entities, installed for one test.
class GeneratedGroups {
public:
    GeneratedGroups() { SetGeneratedGroupFactory(&MakeGeneratedGroup); }
    // Sets the factory to null and does not restore an earlier one, so two of these should not be
    // nested: the end of the inner one would leave the outer one without a factory.
    ~GeneratedGroups() { SetGeneratedGroupFactory(nullptr); }
    GeneratedGroups(const GeneratedGroups&) = delete;
    GeneratedGroups& operator=(const GeneratedGroups&) = delete;
};

// A table entry that counts its frees.
class TestEntry : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    static int Frees;
    int32_t RefCount() const { return FNamedItem.RefCount(); }
    ~TestEntry() override { ++Frees; }
    bool Visible() const override { return FOn; }
    void SetVisible(bool v) override { FOn = v; }
    int32_t Flags() const override { return FFlags; }
    void SetFlags(int32_t v) override { FFlags = v; }

private:
    bool FOn = true;
    int32_t FFlags = 0;
};

class FakeConverter : public TkwDXFConverter {
public:
    FakeConverter() {
        Layers = MakeEntity<TestContainer>();
        LineTypes = MakeEntity<TestContainer>();
    }

    TkwOwned<TestContainer> Layers;
    TkwOwned<TestContainer> LineTypes;
    std::vector<TkwDXFEntity*> Queued;
    std::vector<TkwDXFEntity*> Registered;
    std::map<std::pair<uint64_t, uint64_t>, TkwObject*> EED;
    std::map<uint64_t, TkwDXFEntity*> Dictionaries;
    std::vector<std::pair<std::string, TkwDXFEntity*>> Aliases;
    int UnActivated = 0;
    uint64_t MaxHandle = 0x100;
    TkwImportMode Mode = imView;
    bool HasCut = false;
    TFRect Cut{};
    TFMatrix CutMatrix{};

    TestEntry* AddLayer(std::string_view name) {
        auto layer = MakeEntity<TestEntry>();
        layer->SetName(name);
        layer->SetHandle(++MaxHandle);
        layer->SetOwner(Layers.get());
        // Taken before the move, which leaves the owning pointer empty.
        TestEntry* raw = layer.get();
        AddOwnedEntity(Layers.get(), std::move(layer));
        return raw;
    }

    void RegisterHandle(TkwDXFEntity* e) override {
        // Handle 0 means none yet. The counter is raised before use, so the first handle given out
        // is 0x101; a handle already set is kept, but the entity is recorded either way.
        if (e->Handle() == 0) e->SetHandle(++MaxHandle);
        Registered.push_back(e);
    }
    void UnActivateRegister() override { ++UnActivated; }
    void QueueGeneratedHandle(TkwDXFEntity* e) override { Queued.push_back(e); }
    void ForgetGeneratedHandle(TkwDXFEntity* e) override { std::erase(Queued, e); }
    TkwObject* GetEEDItem(uint64_t h, uint64_t k) const override {
        auto it = EED.find({h, k});
        return it == EED.end() ? nullptr : it->second;
    }
    // A null object removes the entry. The result is 1 in both cases.
    int32_t SetEEDItem(uint64_t h, uint64_t k, TkwObject* o) override {
        if (o)
            EED[{h, k}] = o;
        else
            EED.erase({h, k});
        return 1;
    }
    void DropEEDItems(uint64_t h) override {
        // The first half of the key is the handle, so this drops the items under all second keys
        // of that handle.
        std::erase_if(EED, [h](const auto& kv) { return kv.first.first == h; });
    }
    TkwDXFEntity* GetDictionary(uint64_t h) const override {
        auto it = Dictionaries.find(h);
        return it == Dictionaries.end() ? nullptr : it->second;
    }
    void SetDictionary(uint64_t h, TkwDXFEntity* d) override {
        if (d)
            Dictionaries[h] = d;
        else
            Dictionaries.erase(h);
    }
    TkwImportMode ImportMode() const override { return Mode; }
    bool GetViewportCut(TFRect& cut, TFMatrix& m) const override {
        // Both outputs are filled even when there is no cut; only the returned flag tells whether
        // they count.
        cut = Cut;
        m = CutMatrix;
        return HasCut;
    }
    TkwDXFEntity* LayersSection() const override { return Layers.get(); }
    TkwDXFEntity* LayerByName(std::string_view name) override {
        if (TkwDXFEntity* l = Layers->FindEntByName(name)) return l;
        // An unknown name adds a layer, so a mere look-up can change the layer container.
        return AddLayer(name);
    }
    TkwDXFEntity* LayerFromXMLValue(std::string_view v) override {
        // A value starting with '$' gives no layer, and none is made for it; an empty value still
        // goes on to the look-up by name.
        if (!v.empty() && v[0] == '$') return nullptr;
        return LayerByName(v);
    }
    std::string CurrentLayerName() const override { return "0"; }
    TkwDXFEntity* LineTypesSection() const override { return LineTypes.get(); }
    TkwDXFEntity* LineTypeFromXMLValue(std::string_view) override { return nullptr; }
    void SaveHandleAlias(std::string_view text, TkwDXFEntity* e) override {
        Aliases.emplace_back(std::string(text), e);
    }
};

}  // namespace ravlin::testing
