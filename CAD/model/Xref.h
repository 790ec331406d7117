#pragma once
// External references: the drawing of another file, loaded into an image of its own and drawn
// as the content of the block that holds the reference.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/Tolerance.h"
#include "CAD/model/ConverterOwner.h"
#include "CAD/model/OwneredItem.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFBlock;
class TkwDXFInsert;
class TkwImageClass;
class TkwStringList;

class TkwDXFXref : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFXref() = default;

    // "FileName": the path of the referenced file. Reading a different path loads that file.
    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 1> XmlFields();
    bool IsGeometric() const override { return true; }
    TFRect Box() const override { return FBox; }
    // Final: AsXref goes by it.
    TkwCADEntities EntType() const final { return ceXRef; }
    // The layer of the block that holds the reference.
    TkwDXFEntity* Layer() const override;
    // Draws the referenced drawing's model space once, its texts with its own fonts; a drawing
    // met again inside itself (a cycle of references) is not entered again.
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override;
    void BeforeFree() override;
    void ReleaseItems() override;
    void AfterLoad(TkwDXFConverter* converter) override;

    TkwDXFBlock* OwnerBlock() const;
    const std::string& Path() const { return FPath; }
    TkwConverterOwner* CADImage() const { return FCADImage.get(); }
    // Finds the file (as given, in the search folders or the current folder, then through the
    // databases' resolvers) and loads it with the image class of its extension. True when the
    // file was found and did not fail to read (a file no class reads is found, without image).
    // The name becomes the file's name without folder and extension.
    bool LoadFromPath(TkwDXFConverter* converter, std::string_view path,
                      const TkwStringList* searchPaths);
    // Takes the path, box and name of another reference and an image sharing its drawing.
    void ShareFrom(const TkwDXFXref& source);
    // Takes an image loaded elsewhere, chaining its database to the given one.
    void AttachImage(std::unique_ptr<TkwConverterOwner> image, const TkwImageClass* imageClass,
                     TkwDXFConverter* converter);
    // Where the reference is registered in a database's list of references.
    void SetRegisteredIn(TkwDXFConverter* converter) { FRegisteredIn = converter; }
    void Unregister();

private:
    bool FindFile(TkwDXFConverter* converter, std::string_view path,
                  const TkwStringList* searchPaths);
    // False only when the file was read and failed.
    bool LoadImage(TkwDXFConverter* converter);

    std::vector<const TkwDXFConverter*> FInvokeConverters;
    std::unique_ptr<TkwConverterOwner> FCADImage;
    const TkwImageClass* FImageClass = nullptr;
    TFRect FBox = EmptyFRect();
    std::string FPath;
    TkwDXFConverter* FRegisteredIn = nullptr;
};

// The file name part of a path, "\\" or "/" separated.
std::string XrefFileNamePart(std::string_view path);

// Whether the file (by file name) is one being loaded up the chain of databases. Each load
// keeps this set in its own chain, so no lock is held while files are read.
bool IsXrefFileInLoad(const TkwDXFConverter* converter, std::string_view path);
// A reference to the same file already loaded into a database on the chain.
TkwDXFXref* FindXrefInLoad(TkwDXFConverter* converter, std::string_view path);

// Registers the external reference and the insert that names a file by class name.
void RegisterXrefClasses();

// The entity as an external reference, or null; by its kind first, as AsViewport.
inline TkwDXFXref* AsXref(TkwDXFEntity* AEntity) {
    return AEntity && AEntity->EntType() == ceXRef ? dynamic_cast<TkwDXFXref*>(AEntity) : nullptr;
}

// Places another drawing, already loaded into an image, as an external reference: a new block
// holding the reference, and an insert of it in the model space or the given layout.
TkwDXFInsert* AddXRef(TkwDXFConverter& converter, std::unique_ptr<TkwConverterOwner> image,
                      const TkwImageClass* imageClass, std::string_view name, const TFPoint& pos,
                      const TFPoint& scale, float rotation, TkwDXFEntity* layout);

}  // namespace ravlin
