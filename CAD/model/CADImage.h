#pragma once
// The renderer's image class as far as the model needs it: an image owns the drawing database
// it was loaded into.
namespace ravlin {

class TkwDXFConverter;

class TkwCADImage {
public:
    TkwCADImage() = default;
    TkwCADImage(const TkwCADImage&) = delete;
    TkwCADImage& operator=(const TkwCADImage&) = delete;
    virtual ~TkwCADImage() = default;

    virtual TkwDXFConverter* Converter() const = 0;
};

}  // namespace ravlin
