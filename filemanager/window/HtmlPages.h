#pragma once
// The "DWGs.htm" pages: a JPEG picture of each selected drawing with its name, three to a table
// row on the simple page, one a row beside its list fields on the detailed page.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filemanager/window/ListReports.h"

class QImage;
class QWidget;

namespace qeldesk {

struct THtmlDrawing {
    std::string Name;
    std::vector<std::string> Fields;  // its list fields after the name
    std::vector<uint8_t> Jpeg;        // its picture; none gives no picture in the page
};

struct THtmlPage {
    bool Detailed = false;
    TListColumns Columns;  // the size and date lines of the detailed page
    bool RightToLeft = false;
    size_t FieldCount = 0;  // the list's columns after the name
};

inline constexpr const char* HtmlPageName = "DWGs.htm";

// "plan.dwg" -> "plan.jpg".
std::string JpegName(const std::string& name);
// The picture file of each drawing with a picture ("" for one without): its JpegName, unless
// other drawings of the page share it ("a.dwg" and "a.DWG"); those get their whole name,
// "a.dwg.jpg", and a number when that too is taken. Pages written before keep their names.
std::vector<std::string> PictureNames(const std::vector<THtmlDrawing>& drawings);
// A text as HTML shows it: "&", "<", ">" and the double quote as entities.
std::string HtmlText(std::string_view text);
// The picture as a JPEG file of that quality (0..100); empty when it cannot be encoded.
std::vector<uint8_t> EncodeJpeg(const QImage& picture, int32_t quality);

// The page's lines, without their line ends.
std::vector<std::string> HtmlPageLines(const std::vector<THtmlDrawing>& drawings,
                                       const THtmlPage& page);
// Writes the pictures and the page into folder (with its "/"). Files of those names that exist
// there are replaced only when the user says so; false when they were kept. A file that
// cannot be written raises the stream error, and the rest is not written.
bool WriteHtmlPage(const std::string& folder, const std::vector<THtmlDrawing>& drawings,
                   const THtmlPage& page, QWidget* parent);

}  // namespace qeldesk
