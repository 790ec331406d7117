/*
 * Settles the properties of one decoded child against the drawing's tables, with the proxy as
 * fallback. ApplyProxyChildProps copies what the proxy dictates, picks the colour, then has
 * ProxyChildLayer and ProxyChildLineType turn the record's indexes into table entries. A text
 * child also gets a style, searched for by the font that the text itself names.
 */
#include "CAD/dwgdxf/ProxyChildProps.h"

#include "CAD/model/Converter.h"
#include "CAD/model/Text.h"

namespace ravlin {

namespace {

// The line-type table leads with BYBLOCK and BYLAYER.
constexpr int32_t kByBlockLineType = -2;
constexpr int32_t kByLayerLineType = -1;
constexpr int32_t kStandardLineTypes = 2;

TkwDXFEntity* ProxyChildTextStyle(TkwDXFConverter* conv, const TkwDXFText& text,
                                  const TkwStyleByFont& styleByFont, TkwDXFEntity** standard) {
    const std::string font = text.IsSHXFont() ? text.GetSHXFont() : text.PropertiesFontName();
    if (!font.empty() && styleByFont) {
        // The full name goes first, so a style registered with its extension wins over one
        // without.
        if (TkwDXFEntity* style = styleByFont(font)) return style;
        // Only the last extension is cut: "arial.ttf" is retried as "arial". A leading dot is no
        // extension, so ".shx" is not retried as an empty name.
        if (const size_t dot = font.find_last_of('.'); dot != std::string::npos && dot > 0)
            if (TkwDXFEntity* style = styleByFont(font.substr(0, dot))) return style;
    }
    if (!conv) return nullptr;
    if (!standard) return conv->StyleByName("STANDARD");
    // A null result is not remembered: the next text looks STANDARD up again.
    if (!*standard) *standard = conv->StyleByName("STANDARD");
    return *standard;
}

}  // namespace

TkwDXFEntity* ProxyChildLayer(TkwDXFConverter* conv, const TkwDXFEntity& proxy, int32_t index) {
    TkwDXFEntity* layer = conv && index >= 0 ? conv->GetLayer(index) : nullptr;
    return layer ? layer : proxy.Layer();
}

TkwDXFEntity* ProxyChildLineType(TkwDXFConverter* conv, const TkwDXFEntity& proxy, int32_t index) {
    TkwDXFEntity* lineType = nullptr;
    if (conv && index >= kByBlockLineType) {
        // Index -2 gives place 0, -1 gives 1, 0 gives 2 and 3 gives 5.
        const int32_t place = index == kByBlockLineType   ? 0
                              : index == kByLayerLineType ? 1
                                                          : index + kStandardLineTypes;
        lineType = conv->GetLType(place);
    }
    return lineType ? lineType : proxy.LineType();
}

void ApplyProxyChildProps(TkwDXFConverter* conv, const TkwDXFEntity& proxy, TkwDXFEntity& child,
                          const TkwProxyProps& props, const TkwStyleByFont& styleByFont,
                          TkwDXFEntity** standard) {
    child.SetVisibility(proxy.Visibility());
    child.SetLineTypeScale(proxy.LineTypeScale());
    // A true colour wins over an index; zero or a negative index leaves the proxy's colour.
    if (props.HasTrueColor)
        child.SetColorCAD({acRGBColor, props.TrueColor, {}});
    else if (props.Color > 0)
        child.SetColorCAD({acIndexColor, uint32_t(props.Color), {}});
    else
        child.SetColorCAD(proxy.ColorCAD());
    child.SetLayer(ProxyChildLayer(conv, proxy, props.Layer));
    child.SetLineType(ProxyChildLineType(conv, proxy, props.LineType));
    if (auto* text = ObjectAs<TkwDXFText>(&child))
        text->SetStyleQuiet(ProxyChildTextStyle(conv, *text, styleByFont, standard));
}

}  // namespace ravlin
