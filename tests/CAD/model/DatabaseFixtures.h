#pragma once
// Small stand-ins for the entry classes other units write, registered by class name so that
// the database can make them.
#include <vector>

#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/OwneredItem.h"

namespace ravlin::testing {

class StubEntry : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFEntity* LineType() const override { return FLineType; }
    void SetLineType(TkwDXFEntity* value) override { FLineType = value; }
    TkwDXFEntity* GetTextStyle() const override { return FTextStyle; }
    TkwDXFConverter* Converter() const override { return FConverter; }
    void AttachConverter(TkwDXFConverter* c) override { FConverter = c; }

protected:
    TkwDXFEntity* FLineType = nullptr;
    TkwDXFEntity* FTextStyle = nullptr;
    TkwDXFConverter* FConverter = nullptr;
};

class StubLineType : public StubEntry, public IkwLineTypeLink {
    KW_DECLARE_OBJECT_CLASS()
public:
    std::vector<double> Parts;
    bool Uniform = false;
    void SetDashPattern(std::span<const double> parts, bool uniform) override {
        Parts.assign(parts.begin(), parts.end());
        Uniform = uniform;
    }
};

class StubDimStyle : public StubEntry, public IkwDimStyleLink {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDimStyle Props;
    void SetTextStyle(TkwDXFEntity* style) override { FTextStyle = style; }
    TkwDimStyle DimProps() const override { return Props; }
    void SetDimProps(const TkwDimStyle& props) override { Props = props; }
};

class StubLayout : public StubEntry, public IkwLayoutLink {
    KW_DECLARE_OBJECT_CLASS()
public:
    StubLayout() { SetName("Model"); }
    TkwDXFEntity* PaperSpaceBlock() override;
    TkwDXFEntity* AssignedPaperSpaceBlock() const override { return FBlock; }
    void SetPaperSpaceBlock(TkwDXFEntity* block) override { FBlock = block; }
    bool IsEmpty() const override { return !FBlock || FBlock->Count() == 0; }

private:
    TkwDXFEntity* FBlock = nullptr;
};

// The stand-ins registered under the entry class names of the database for a test's life: in
// place of whatever an earlier test of the process registered, and gone again after it.
class StubEntries {
public:
    StubEntries();
    ~StubEntries();
    StubEntries(const StubEntries&) = delete;
    StubEntries& operator=(const StubEntries&) = delete;
};

}  // namespace ravlin::testing
