#pragma once
// What the model asks of the renderer's image: an image owns the drawing database it was loaded
// into. The renderer's image class implements this, so the model never depends on the renderer.
#include <string>

namespace ravlin {

class TkwDXFConverter;

class TkwConverterOwner {
public:
    TkwConverterOwner() = default;
    TkwConverterOwner(const TkwConverterOwner&) = delete;
    TkwConverterOwner& operator=(const TkwConverterOwner&) = delete;
    virtual ~TkwConverterOwner() = default;

    virtual TkwDXFConverter* Converter() const = 0;
    // Reads a drawing file into the database (an external reference's file).
    virtual void LoadFromFile(const std::string& fileName) { (void)fileName; }
    // Shows the drawing of another image: both then share one database.
    virtual void ShareDrawing(const TkwConverterOwner& source) { (void)source; }
};

}  // namespace ravlin
