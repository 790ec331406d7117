#pragma once
// The layouts of a drawing just read: every space block has its layout, the model layout comes
// first and the others follow by handle, the current layout follows TILEMODE, and empty sheets
// at the back are dropped. The DXF and the DWG readers both finish their reads with it.
#include <functional>

namespace ravlin {

class TkwDXFConverter;
class TkwDXFEntity;

// Sees each layout and each block the fix-up frees, just before it goes.
using TkwLayoutFreeHook = std::function<void(TkwDXFEntity* freed)>;

// A block without a layout takes a layout that has none, else a new one ("Model" for the model
// block, "Layout1" for the paper block). Empty layouts are removed from the back down to the
// second; from the third on their blocks go with them, except the two given. The drawing's
// default layout becomes the current one when it is still there.
void SetupReadLayouts(TkwDXFConverter& conv, TkwDXFEntity* model, TkwDXFEntity* paper,
                      const TkwLayoutFreeHook& beforeFree = {});

}  // namespace ravlin
