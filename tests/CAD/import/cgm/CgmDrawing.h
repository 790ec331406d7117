#pragma once
// A fixture that loads a CGM, binary or clear text, into a new drawing and lists what the first
// layout holds.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ModelClasses.h"
#include "platform/core/Streams.h"

namespace ravlin {

class CgmDrawingTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { RegisterModelClasses(); }
    // The entities one clear-text file makes, in order.
    std::vector<TkwDXFEntity*> Load(std::string_view text) {
        SCOPED_TRACE(text);
        const std::string file = "BEGMF 't'; " + std::string(text) + " ENDMF;";
        return LoadBytes({reinterpret_cast<const uint8_t*>(file.data()), file.size()});
    }
    std::vector<TkwDXFEntity*> LoadBytes(std::span<const uint8_t> bytes) {
        Conv = MakeConverter<TkwDXFConverter>();
        TkwCGMLoader::PrepareDrawing(*Conv);
        TkwCGMLoader loader(*Conv);
        platform::TMemoryViewStream stream(bytes);
        loader.LoadFromStream(stream);
        EXPECT_FALSE(loader.Error());
        std::vector<TkwDXFEntity*> result;
        auto* layout = dynamic_cast<TkwDXFLayout*>(Conv->GetLayout(0));
        TkwDXFEntity* block = layout->PaperSpaceBlock();
        for (int32_t i = 0; i < block->Count(); ++i) result.push_back(block->GetEntity(i));
        return result;
    }
    TkwConverterRef<> Conv;
};

}  // namespace ravlin
