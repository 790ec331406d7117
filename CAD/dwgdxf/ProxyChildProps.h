#pragma once
// What a child decoded from proxy graphics takes from its property record and from the proxy
// itself, shared by the DXF and DWG readers. Indexes into the layer and line-type tables come
// from the file: each is checked, and one that names nothing gives the proxy's own.
#include <functional>
#include <string>

#include "CAD/model/ProxyGraphics.h"

namespace ravlin {

class TkwDXFConverter;

// The text style of a font file name; null when none.
using TkwStyleByFont = std::function<TkwDXFEntity*(const std::string& font)>;

// The layer at that index of the drawing's layers; the proxy's for a negative index or one past
// the table.
TkwDXFEntity* ProxyChildLayer(TkwDXFConverter* conv, const TkwDXFEntity& proxy, int32_t index);
// -2 by block and -1 by layer (the table's first two places), else the line type after them;
// the proxy's for any other index or a drawing without that line type.
TkwDXFEntity* ProxyChildLineType(TkwDXFConverter* conv, const TkwDXFEntity& proxy, int32_t index);

// Visibility, line-type scale, colour, layer, line type and, for texts, the text style found by
// font (the font file, then the name without its extension, then STANDARD). A caller that
// changes no styles between its children passes where to keep STANDARD once it is looked up.
void ApplyProxyChildProps(TkwDXFConverter* conv, const TkwDXFEntity& proxy, TkwDXFEntity& child,
                          const TkwProxyProps& props, const TkwStyleByFont& styleByFont,
                          TkwDXFEntity** standard = nullptr);

}  // namespace ravlin
