#include "CAD/model/XrefInsert.h"

#include "CAD/base/TextCompare.h"
#include "CAD/model/Converter.h"
#include "CAD/model/FileExtensionRegistry.h"
#include "CAD/model/Xref.h"
#include "CAD/model/XrefFiles.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFInsertXRef, TkwDXFInsert, {})

namespace {

// A file that is this drawing, or one loading further up, would place itself for ever.
bool PlacesItself(const TkwDXFConverter* converter, std::string_view file) {
    const std::string name = XrefFileNamePart(file);
    for (const TkwDXFConverter* conv = converter; conv; conv = conv->OwnerConverter)
        if (IsEqualText(XrefFileNamePart(conv->FileName()), name)) return true;
    return IsXrefFileInLoad(converter, file);
}

}  // namespace

void TkwDXFInsertXRef::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFInsert::AfterLoad(converter);
    if (!FOwner || !converter || FRealInsert) return;
    if (!IsLocalExistingFile(FNameFile) || PlacesItself(converter, FNameFile)) return;
    const TkwImageClass* imageClass = FileExtensionClass(FNameFile);
    if (!imageClass) return;
    std::unique_ptr<TkwConverterOwner> loaded = imageClass->Create();
    std::unique_ptr<TkwConverterOwner> image = imageClass->Create();
    if (!loaded || !image) return;
    // Chained while it loads, so that an insert of the same file inside it stops there.
    converter->SetContainerXref(loaded->Converter(), this);
    {
        const TkwXrefLoadScope scope;
        loaded->LoadFromFile(FNameFile);
    }
    image->ShareDrawing(*loaded);
    FRealInsert = AddXRef(*converter, std::move(image), imageClass, FNameFile, Point(), Scale(),
                          Angle(), FOwner);
}

}  // namespace ravlin
