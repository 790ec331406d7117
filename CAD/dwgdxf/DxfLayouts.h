#pragma once
// The readers of layouts and their page setups: a LAYOUT carries its plot
// settings in front of its own values, a PLOTSETTINGS object is a named page
// setup of its own.
#include <array>
#include <memory>

#include "CAD/dwgdxf/DxfDictionaries.h"

namespace ravlin {

class TdxfPlotSettings : public TdxfCustomDictionaryItem {
public:
    // Inside a LAYOUT the layout's own marker ends the plot settings and stays
    // current.
    void ReadProperties(TdxfReader& AReader) override;
    void ReadProperty(TdxfReader& AReader) override;
};

class TdxfLayout : public TdxfCustomDictionaryItem {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    void ReadPlotSettings(TdxfReader& AReader);
    // The ACAD_LAYOUT entry of the root dictionary, made a dictionary when it is
    // a placeholder.
    void FindLayoutDictionary(TdxfReader& AReader);
    void ApplyBlockRecord(TdxfReader& AReader);

    std::array<TFPoint, 10> FPoints{};
    std::unique_ptr<TdxfObject> FPlotSettings;
    // Tab order 0 is the model layout's; -1 when the file gives none.
    int32_t FTabOrder = -1;
};

class TdxfViewport : public TdxfEntity {
public:
    TdxfViewport();

    // The view of old files stands in their "ACAD" data.
    void ApplyExtData() override;
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    void ApplyMViewData(TkwCADExtendedData& AData);
    TkwDXFEntity* FrozenLayer(std::string_view AName);

    // Points and reals taken from the "ACAD" data so far.
    int32_t FCount_1010 = 0;
    int32_t FCount_1040 = 0;
    TkwDXFConverter* FConv = nullptr;
};

}  // namespace ravlin
