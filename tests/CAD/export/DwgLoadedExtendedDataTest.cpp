// Extended data of a DWG file in the drawing that reads it: kept under each entity's handle and
// application, and written again by both writers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CAD/export/CADtoDXF.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ExtendedDataItem.h"
#include "CAD/model/Lines.h"
#include "tests/CAD/export/ClippedInsert.h"
#include "tests/CAD/export/DwgWriterTestSupport.h"
#include "tests/CAD/export/DxfWriterTestSupport.h"
#include "tests/CAD/export/KeptExtendedData.h"
#include "tests/CAD/render/RenderScene.h"

namespace ravlin {
namespace {

using namespace dwgtest;

// An application's block as "APP: code value | code value ...", its items after the first.
using TXDataBlocks = std::vector<std::string>;

std::string XDataNameOfHandle(const TkwDXFConverter& AConv, TConvSection ATable, uint64_t AHandle) {
    const TkwDXFEntity* table = AConv.GetSection(ATable);
    for (int32_t i = 0; table && i < table->Count(); ++i)
        if (table->GetEntity(i)->Handle() == AHandle) return table->GetEntity(i)->Name();
    return "?";
}

std::string XDataItemText(const TkwDXFConverter& AConv, const TkwExtData& AItem) {
    switch (AItem.EType) {
        case edtString:
            return std::string(AItem.Bytes);
        case edtByte:
            return AItem.ECode == 1002 ? (AItem.Byte == 0 ? "{" : "}") : std::to_string(AItem.Byte);
        case edtInt16:
            return std::to_string(AItem.Int16);
        case edtInt:
            return std::to_string(AItem.Int);
        case edtInt64:
            return AItem.ECode == 1003 ? XDataNameOfHandle(AConv, csLayers, uint64_t(AItem.Int64))
                                       : std::to_string(AItem.Int64);
        case edtDouble:
            return std::to_string(AItem.Double);
        case edtF3DPoint:
            return std::to_string(AItem.Point.X) + "," + std::to_string(AItem.Point.Y) + "," +
                   std::to_string(AItem.Point.Z);
        default:
            return "type " + std::to_string(int(AItem.EType));
    }
}

// The blocks the drawing keeps for the entity, by application handle; each block's first item
// must name its application.
TXDataBlocks XDataBlocksOf(const TkwDXFConverter& AConv, const TkwDXFEntity* AEntity) {
    TXDataBlocks blocks;
    for (const uint64_t app : AConv.EEDItemKeys(AEntity->Handle())) {
        const auto* item =
            dynamic_cast<const TkwExtendedDataItem*>(AConv.GetEEDItem(AEntity->Handle(), app));
        if (!item) continue;
        const TkwCADExtendedData& data = item->Data();
        const std::string name = XDataNameOfHandle(AConv, csAppID, app);
        EXPECT_GT(data.DataCount(), 0);
        if (data.DataCount() == 0) continue;
        const TkwExtData& first = data.Item(0);
        EXPECT_EQ(first.ECode, 1001);
        EXPECT_TRUE(first.EType == edtString ? first.Bytes == name : uint64_t(first.Int64) == app)
            << name;
        std::string text = name + ":";
        for (int32_t i = 1; i < data.DataCount(); ++i)
            text +=
                " " + std::to_string(data.Item(i).ECode) + " " + XDataItemText(AConv, data.Item(i));
        blocks.push_back(text);
    }
    return blocks;
}

// The model's entities' blocks, in the model's order.
std::vector<TXDataBlocks> XDataModelBlocks(TkwDXFConverter& AConv) {
    std::vector<TXDataBlocks> out;
    const TkwDXFEntity* model = AConv.GetLayout(0);
    for (int32_t i = 0; model && i < model->Count(); ++i)
        out.push_back(XDataBlocksOf(AConv, model->GetEntity(i)));
    return out;
}

// The extended data of each LINE of a DXF file as "APP: code value ..." per application.
std::vector<TXDataBlocks> XDataDxfLineBlocks(const dxftest::Pairs& APairs) {
    std::vector<TXDataBlocks> out;
    bool inLine = false;
    for (const auto& [code, value] : APairs) {
        if (code == 0) {
            inLine = value == "LINE";
            if (inLine) out.emplace_back();
        } else if (inLine && code == 1001) {
            out.back().push_back(value + ":");
        } else if (inLine && code >= 1000 && !out.back().empty()) {
            // Reals as the drawing's texts give them, whatever digits the file has.
            std::string text = value;
            if (code >= 1010 && code < 1060) text = std::to_string(std::stod(value));
            std::string& block = out.back().back();
            // A point's coordinates come as three groups.
            if (code >= 1020 && code <= 1039)
                block += "," + text;
            else
                block += " " + std::to_string(code) + " " + text;
        }
    }
    return out;
}

class DwgLoadedExtendedDataTest : public rendertest::SceneTest {
protected:
    void SetUp() override {
        rendertest::SceneTest::SetUp();
        RegisterDwgImageFormat();
    }
    uint64_t AppID(std::string_view AName) {
        return Handled(conv->FindOrAddTableEntry(AName, csAppID, true));
    }
    // The object's handle, given one when it has none: the drawing keeps blocks by handle.
    uint64_t Handled(TkwDXFEntity* AObject) {
        if (AObject->Handle() == 0) {
            uint64_t h = 0;
            conv->ProvideHandle(h);
            AObject->SetHandle(h);
        }
        return AObject->Handle();
    }
    void Keep(TkwDXFEntity* AEntity, std::unique_ptr<TkwCADExtendedData> AData) {
        Handled(AEntity);
        const uint64_t app = AppID(AData->Item(0).Bytes);
        conv->SetEntityEEDItem(AEntity, std::make_unique<TkwExtendedDataItem>(std::move(AData)),
                               app);
    }
};

// Lines with blocks of two applications, one with one and one with none: the reader hands each
// block to the drawing under the line's handle and the application's, and the drawing writes
// them again as DXF (the applications by name) and as DWG (read back the same).
TEST_F(DwgLoadedExtendedDataTest, BlocksReachTheDrawingAndBothWritersWriteThem) {
    TkwDXFLine* both = AddLine(model, {0, 0, 0}, {10, 0, 0}, "WALLS");
    TkwDXFLine* one = AddLine(model, {0, 5, 0}, {10, 5, 0}, "0");
    AddLine(model, {0, 9, 0}, {10, 9, 0}, "0");
    auto first = std::make_unique<TkwCADExtendedData>();
    first->AddString(1001, "QELAPP");
    first->AddString(1000, "first");
    first->AddInt16(1070, 7);
    first->AddDouble(1040, 2.5);
    first->AddPoint(1010, {1, 2, 3});
    first->AddString(1003, "WALLS");
    Keep(both, std::move(first));
    auto second = std::make_unique<TkwCADExtendedData>();
    second->AddString(1001, "OTHERAPP");
    second->AddString(1000, "second");
    second->AddInt(1071, 70000);
    Keep(both, std::move(second));
    auto nested = std::make_unique<TkwCADExtendedData>();
    nested->AddString(1001, "OTHERAPP");
    nested->AddString(1002, "{");
    nested->AddString(1000, "inner");
    nested->AddString(1002, "}");
    Keep(one, std::move(nested));
    const std::vector<TXDataBlocks> expected = {
        {"QELAPP: 1000 first 1070 7 1040 2.500000 1010 1.000000,2.000000,3.000000 1003 WALLS",
         "OTHERAPP: 1000 second 1071 70000"},
        {"OTHERAPP: 1002 { 1000 inner 1002 }"},
        {},
    };
    for (const TkwDWGVersion version : {acR2000, acR2004}) {
        SCOPED_TRACE(int(version));
        TkwCADtoDWG writer(image.get());
        writer.SetVersion(version);
        auto loaded = LoadDwgBytes(SaveDwg(writer));
        TkwDXFConverter& read = *loaded->Converter();
        EXPECT_EQ(XDataModelBlocks(read), expected) << "read from the DWG file";

        TkwCADtoDXF dxf(loaded.get());
        dxf.SetVersion(acR2000);
        platform::TMemoryStream stream;
        dxf.SaveToStream(stream);
        const std::string file(reinterpret_cast<const char*>(stream.Memory()),
                               size_t(stream.Size()));
        EXPECT_EQ(XDataDxfLineBlocks(dxftest::PairsOf(file)), expected) << "written as DXF";

        TkwCADtoDWG again(loaded.get());
        again.SetVersion(version);
        auto reloaded = LoadDwgBytes(SaveDwg(again));
        EXPECT_EQ(XDataModelBlocks(*reloaded->Converter()), expected) << "written as DWG again";
    }
}

// Non-graphical objects keep their blocks too: table entries, the dictionaries of a clipped
// reference, the layouts and an application's own entry, each with blocks of one or two
// applications, come back from a DWG file under their handles with the same items.
TEST_F(DwgLoadedExtendedDataTest, ObjectsBesideEntitiesKeepTheirBlocks) {
    auto reference = MakeEntity<TkwDXFInsert>();
    reference->SetBlock(LineBlock("DOOR"));
    TkwDXFInsert* insert = Add(model, std::move(reference), "0", 256);
    exporttest::AddClip(*conv, *insert, {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}});
    // Handles given from here on lie above the clip's.
    uint64_t clipEnd = 0x303;
    conv->ProvideHandle(clipEnd);
    AddLine(sheet, {0, 0, 0}, {10, 0, 0}, "0");
    TkwDXFEntity* extension = conv->GetDictionary(insert->Handle());
    ASSERT_NE(extension, nullptr);
    struct TCase {
        const char* Name;
        TkwDXFEntity* Object;
    };
    const TCase cases[] = {
        {"layer", conv->LayerByName("WALLS")},
        {"text style", conv->FindOrAddTableEntry("NOTES", csStyles, true)},
        {"extension dictionary", extension},
        {"filter dictionary", extension->FindEntByName("ACAD_FILTER")},
        {"model layout", model},
        // An application's entry with a block of one that comes after it in the table.
        {"application", conv->FindOrAddTableEntry("QELAPP", csAppID, true)},
        {"sheet layout", sheet},
    };
    int32_t n = 0;
    for (const TCase& c : cases) {
        ASSERT_NE(c.Object, nullptr) << c.Name;
        auto data = std::make_unique<TkwCADExtendedData>();
        data->AddString(1001, "QELAPP");
        data->AddString(1000, c.Name);
        data->AddInt16(1070, int16_t(++n));
        data->AddString(1002, "{");
        data->AddDouble(1040, n + 0.25);
        data->AddPoint(1010, {1, 2, double(n)});
        data->AddString(1003, "WALLS");
        data->AddString(1002, "}");
        Keep(c.Object, std::move(data));
        // Every other one a second application.
        if (n % 2) continue;
        auto second = std::make_unique<TkwCADExtendedData>();
        second->AddString(1001, "OTHERAPP");
        second->AddInt(1071, 70000 + n);
        Keep(c.Object, std::move(second));
    }
    const exporttest::TKeptBlocks kept = exporttest::KeptBlocksAsDwg(*conv);
    ASSERT_EQ(kept.size(), std::size(cases) + std::size(cases) / 2);
    for (const TkwDWGVersion version : {acR2000, acR2004}) {
        SCOPED_TRACE(int(version));
        TkwCADtoDWG writer(image.get());
        writer.SetVersion(version);
        auto loaded = LoadDwgBytes(SaveDwg(writer));
        EXPECT_EQ(exporttest::KeptBlocksAsDwg(*loaded->Converter()), kept);
    }
}

// R2000 and R2004 files hold an attribute's lock position only in the attribute's own block of
// extended data: a locked and an unlocked attribute read back as they were written.
TEST_F(DwgLoadedExtendedDataTest, AttributesTakeTheirLockPositionFromTheirBlock) {
    auto add = [&](std::string_view tag, bool locked, double y) {
        auto attdef = MakeEntity<TkwDXFAttdef>();
        attdef->SetTag(tag);
        attdef->SetValue("value");
        attdef->SetPoint({0, y, 0});
        attdef->SetHeight(1);
        attdef->SetLockPosition(locked);
        Handled(Add(model, std::move(attdef), "0", 256));
    };
    add("LOCKED", true, 0);
    add("FREE", false, 5);
    auto locks = [](TkwDXFConverter& AConv) {
        std::vector<std::pair<std::string, bool>> out;
        const TkwDXFEntity* layout = AConv.GetLayout(0);
        for (int32_t i = 0; layout && i < layout->Count(); ++i)
            if (auto* a = dynamic_cast<const TkwDXFAttdef*>(layout->GetEntity(i)))
                out.emplace_back(a->Tag(), a->LockPosition());
        return out;
    };
    const std::vector<std::pair<std::string, bool>> expected = {{"LOCKED", true}, {"FREE", false}};
    for (const TkwDWGVersion version : {acR2000, acR2004}) {
        SCOPED_TRACE(int(version));
        TkwCADtoDWG writer(image.get());
        writer.SetVersion(version);
        auto loaded = LoadDwgBytes(SaveDwg(writer));
        EXPECT_EQ(locks(*loaded->Converter()), expected) << "read from the DWG file";
    }
}

}  // namespace
}  // namespace ravlin
