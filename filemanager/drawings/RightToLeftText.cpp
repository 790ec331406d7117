/*
 * Converts text to visual order through the platform; the canvas variant does so only when asked,
 * returning other text unchanged.
 */
#include "filemanager/drawings/RightToLeftText.h"

#include "platform/core/BiDiText.h"

namespace qeldesk {

std::string ReorderBiDiText(std::string_view text) {
    return platform::VisualOrder(text);
}

std::string ReorderBiDiTextOnCanvas(bool rightToLeftText, std::string_view text) {
    if (!rightToLeftText || text.empty()) return std::string(text);
    return platform::VisualOrder(text);
}

}  // namespace qeldesk
