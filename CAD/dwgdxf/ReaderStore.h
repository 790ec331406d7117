#pragma once
// Where a reader keeps the model objects it makes: the store of the database it reads into, or
// of a private one when it reads without a database. A reader never owns a model object; it
// keeps the object here, places it in the drawing, or drops it.
#include "CAD/model/Converter.h"
#include "CAD/model/Entity.h"

namespace ravlin {

class TkwReaderStore {
public:
    explicit TkwReaderStore(TkwDXFConverter* converter) : FConverter(converter) {}
    TkwReaderStore(const TkwReaderStore&) = delete;
    TkwReaderStore& operator=(const TkwReaderStore&) = delete;

    // The database that keeps what the reader makes.
    TkwDXFConverter* Store();
    // Hands a new object to the store; answers it.
    template <class T>
    T* Keep(TkwOwned<T> object) {
        T* raw = object.get();
        if (raw) Store()->Keep(std::move(object));
        return raw;
    }
    // Detaches the object from all that names it and frees it (null does nothing).
    void Drop(TkwDXFEntity* object);

private:
    TkwDXFConverter* FConverter;
    TkwConverterRef<TkwDXFConverter> FPrivate;
};

}  // namespace ravlin
