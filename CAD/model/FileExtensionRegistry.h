#pragma once
// Which image class loads a file of a given extension. The format units register their
// extensions when the library starts and take them back when it ends; external references are
// loaded through the class found here.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/model/ConverterOwner.h"

namespace ravlin {

// A class reference for images: its name, the class it extends, and how to make one.
class TkwImageClass {
public:
    using TFactory = std::function<std::unique_ptr<TkwConverterOwner>()>;

    TkwImageClass(std::string name, const TkwImageClass* parent, TFactory create)
        : FName(std::move(name)), FParent(parent), FCreate(std::move(create)) {}
    TkwImageClass(const TkwImageClass&) = delete;
    TkwImageClass& operator=(const TkwImageClass&) = delete;

    const std::string& Name() const { return FName; }
    const TkwImageClass* Parent() const { return FParent; }
    // True for the class itself and for every class that extends it.
    bool InheritsFrom(const TkwImageClass& other) const;
    // A new image; null for a class that cannot be made (an abstract base).
    std::unique_ptr<TkwConverterOwner> Create() const { return FCreate ? FCreate() : nullptr; }

private:
    std::string FName;
    const TkwImageClass* FParent;
    TFactory FCreate;
};

// Adds the pair; a leading dot is supplied when missing. Extensions are compared without
// regard to case, and an extension keeps the class it was first registered with.
void RegisterFileExtension(std::string_view AExt, const TkwImageClass& AClass);
// Removes every extension whose class is AClass or extends it.
void UnregisterFileExtensions(const TkwImageClass& AClass);
// The class registered for a file name's extension, or for a bare extension with or without
// its dot (a name without a dot counts as one); null when none is.
const TkwImageClass* FileExtensionClass(std::string_view AFileNameOrExt);
// The registered extensions as registered (with their dots), sorted without regard to case.
std::vector<std::string> RegisteredFileExtensions();

}  // namespace ravlin
