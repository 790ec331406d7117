#pragma once
// An insert that names a drawing file: once loaded it loads that file and places it in a
// layout as an external reference of its own.
#include <string>
#include <string_view>

#include "CAD/model/Inserts.h"

namespace ravlin {

class TkwDXFInsertXRef : public TkwDXFInsert {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFInsertXRef() = default;

    // Loads the named file with the image class of its extension and places it through AddXRef
    // with this insert's point, scale and angle. Only a local regular file is opened, and a file
    // already loading up the chain (one that places itself) is not loaded again.
    void AfterLoad(TkwDXFConverter* converter) override;

    const std::string& NameFile() const { return FNameFile; }
    void SetNameFile(std::string_view value) { FNameFile = value; }
    // The layout the drawing is placed in. Not the entity's owner, which holds the insert.
    TkwDXFEntity* OwnerLayout() const { return FOwner; }
    void SetOwnerLayout(TkwDXFEntity* value) { FOwner = value; }
    // The insert made for the loaded drawing; null until it is placed.
    TkwDXFInsert* RealInsert() const { return FRealInsert; }

private:
    std::string FNameFile;
    TkwDXFEntity* FOwner = nullptr;
    TkwDXFInsert* FRealInsert = nullptr;
};

}  // namespace ravlin
