#pragma once
// A drawing database an SVG document is read into by the real reader, with helpers that find
// the elements it made.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgGroups.h"
#include "CAD/import/svg/SvgReader.h"
#include "CAD/import/svg/SvgShapes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ModelClasses.h"
#include "platform/core/Streams.h"

namespace ravlin::testing {

class SvgDocument : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
        RegisterSvgEntityClasses();
    }
    void TearDown() override {
        conv.reset();
        FreeEntityClassRegistry();
    }

    // A new database each time; the reader's errors pass on.
    void Read(std::string_view document) {
        conv = MakeConverter<TkwSVGConverter>();
        platform::TMemoryStream stream;
        stream.WriteString(document);
        stream.SetPosition(0);
        TsvgReader reader(*conv, &stream);
        reader.ReadFile();
    }
    // The children of the outermost svg element.
    std::vector<TkwSVGContainer*> Elements() const {
        TkwDXFEntity* model = conv->ModelSpaceBlock();
        if (!model || model->Count() == 0) return {};
        return Children(dynamic_cast<TkwSVGContainer*>(model->GetEntity(0)));
    }
    static std::vector<TkwSVGContainer*> Children(const TkwSVGContainer* e) {
        std::vector<TkwSVGContainer*> list;
        const TkwDXFBlock* block = e ? e->OwnBlock() : nullptr;
        for (int32_t i = 0; block && i < block->Count(); ++i)
            if (auto* c = dynamic_cast<TkwSVGContainer*>(block->GetEntity(i))) list.push_back(c);
        return list;
    }
    // The only element of the document's svg, of class T; null otherwise.
    template <class T>
    T* Only() const {
        const auto list = Elements();
        return list.size() == 1 ? dynamic_cast<T*>(list[0]) : nullptr;
    }

    TkwConverterRef<TkwSVGConverter> conv;
};

}  // namespace ravlin::testing
