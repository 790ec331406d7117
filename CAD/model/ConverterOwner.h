#pragma once
// What the model asks of the renderer's image: an image owns the drawing database it was loaded
// into. The renderer's image class implements this, so the model never depends on the renderer.
namespace ravlin {

class TkwDXFConverter;

class TkwConverterOwner {
public:
    TkwConverterOwner() = default;
    TkwConverterOwner(const TkwConverterOwner&) = delete;
    TkwConverterOwner& operator=(const TkwConverterOwner&) = delete;
    virtual ~TkwConverterOwner() = default;

    virtual TkwDXFConverter* Converter() const = 0;
};

}  // namespace ravlin
