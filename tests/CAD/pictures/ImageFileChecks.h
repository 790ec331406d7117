#pragma once
// What a loaded drawing must show of the picture files beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "CAD/model/Converter.h"
#include "CAD/model/ImageFiles.h"
#include "CAD/model/RasterImages.h"

namespace qeltest {

// An image definition naming a file found beside the drawing, by the name as stored (a Windows
// name too) or by its bare name, has that file's picture, and its images show it at its size.
// Answers how many definitions found their file.
inline int ExpectImagesShowTheirFiles(const ravlin::TkwDXFConverter& conv,
                                      const std::filesystem::path& drawing) {
    using namespace ravlin;
    int found = 0;
    const TkwDXFEntity* defs = conv.GetSection(csImageDefs);
    for (int32_t i = 0, n = defs ? defs->Count() : 0; i < n; ++i) {
        const auto* def = dynamic_cast<const TkwDXFImageDef*>(defs->GetEntity(i));
        if (!def || FindImageFile(def->FileName(), drawing.parent_path().string(), {}).empty())
            continue;
        SCOPED_TRACE(def->FileName());
        ++found;
        EXPECT_NE(def->Picture(), nullptr) << "the picture beside the drawing is not loaded";
        if (!def->Picture()) continue;
        EXPECT_FALSE(def->Picture()->Empty());
        EXPECT_FALSE(def->References().empty()) << "no image shows the picture";
        for (const TkwDXFImageEnt* image : def->References()) {
            EXPECT_EQ(image->Picture(), def->Picture());
            EXPECT_DOUBLE_EQ(image->Size().X, def->Picture()->Width());
            EXPECT_DOUBLE_EQ(image->Size().Y, def->Picture()->Height());
        }
        std::cout << "[ corpus   ] " << drawing.filename().string() << ": " << def->FileName()
                  << " shown by " << def->References().size() << " image(s)\n";
    }
    return found;
}

}  // namespace qeltest
