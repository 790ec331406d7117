#pragma once
// The APPID table entry: the application name that extended data is registered under.
#include "CAD/model/PenEntity.h"

namespace ravlin {

class TkwDXFAppID : public TkwDXFPenTableItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    // The entry keeps its drawing: it purges the drawing's extended data even after it has
    // left its table.
    TkwDXFConverter* Converter() const override;
    void AttachConverter(TkwDXFConverter* converter) override { FConverter = converter; }
    // The extended data every entity keeps under this application goes with it.
    void BeforeFree() override;

private:
    TkwDXFConverter* FConverter = nullptr;
};

}  // namespace ravlin
