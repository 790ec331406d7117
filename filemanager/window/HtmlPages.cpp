/*
 * Writes a folder with an HTML page of drawings and a JPEG for each drawing that has a picture.
 * PictureNames settles the file names, HtmlPageLines builds the page around them and WriteHtmlPage
 * asks, then writes. The last two call PictureNames separately, so it must give the same names for
 * the same drawings, or the page would point at missing pictures.
 */
#include "filemanager/window/HtmlPages.h"

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <map>
#include <set>
#include <span>

#include "platform/core/FileNames.h"
#include "platform/core/Streams.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

std::string JpegName(const std::string& name) {
    return NameWithoutExtension(name) + ".jpg";
}

// Gives one name for each drawing, in the same order, and an empty one where there is no picture,
// so callers can use the same index for both lists. If a.dwg and a.dxf would both become a.jpg,
// they become a.dwg.jpg and a.dxf.jpg.
std::vector<std::string> PictureNames(const std::vector<THtmlDrawing>& drawings) {
    std::map<std::string, int32_t> plainUses;
    for (const THtmlDrawing& d : drawings)
        if (!d.Jpeg.empty()) ++plainUses[JpegName(d.Name)];
    // Names used once are reserved first, so a renamed picture cannot take the name of a drawing
    // further down the list.
    std::set<std::string> taken;
    for (const auto& [name, uses] : plainUses)
        if (uses == 1) taken.insert(name);
    std::vector<std::string> names;
    for (const THtmlDrawing& d : drawings) {
        std::string name;
        if (!d.Jpeg.empty()) name = JpegName(d.Name);
        if (!name.empty() && plainUses[name] > 1) {
            name = d.Name + ".jpg";
            // A second a.dwg finds a.dwg.jpg taken and becomes a.dwg-2.jpg.
            for (int32_t n = 2; taken.count(name); ++n)
                name = d.Name + "-" + std::to_string(n) + ".jpg";
            taken.insert(name);
        }
        names.push_back(std::move(name));
    }
    return names;
}

// Works on single characters in one pass, so the ampersand of an entity just written is not
// escaped again. Bytes of UTF-8 sequences pass unchanged.
std::string HtmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Returns no bytes for a null picture or a failed save, which PictureNames and the page take as a
// drawing without a picture. JPEG has no transparency, hence the format without alpha.
std::vector<uint8_t> EncodeJpeg(const QImage& picture, int32_t quality) {
    if (picture.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", quality)) return {};
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> HtmlPageLines(const std::vector<THtmlDrawing>& drawings,
                                       const THtmlPage& page) {
    const std::vector<std::string> pictures = PictureNames(drawings);
    std::vector<std::string> lines;
    if (!page.Detailed) lines.push_back("<font face = \"Rod Transparent\">");
    lines.insert(lines.end(),
                 {"<TABLE WIDTH = \"100%\" BORDER=\"4\">", "<HTML>", "<TITLE>DWG Thumbnail</TITLE>",
                  "<HEAD>", "</HEAD>", "<BODY> ", "<TABLE WIDTH = \"100%\" BORDER=\"1\">"});
    auto pictureCell = [&lines](const THtmlDrawing& d, const std::string& picture) {
        lines.push_back("<TD width=33% ALIGN=Center  >");
        if (!d.Jpeg.empty())
            lines.push_back("<IMG SRC=\"" + platform::PercentEncoded(picture) + "\"  ><br>");
        lines.push_back(HtmlText(NameWithoutExtension(d.Name) + ".DWG"));
        lines.push_back("</TD>");
    };
    for (size_t k = 0; k < drawings.size(); ++k) {
        const THtmlDrawing& d = drawings[k];
        if (!page.Detailed) {
            // Three drawings a row.
            if (k > 0 && k % 3 == 0) lines.push_back("</TR>");
            // Seven drawings open rows at 0, 3 and 6; the rows end at 3 and 6, and the closing
            // lines after the loop end the last.
            if (k % 3 == 0) lines.push_back("<TR>");
            pictureCell(d, pictures[k]);
            continue;
        }
        lines.push_back("<TR>");
        pictureCell(d, pictures[k]);
        lines.push_back(page.RightToLeft ? "<TD  ALIGN=right  >" : "<TD  ALIGN=left  >");
        for (size_t c = 1; c <= page.FieldCount; ++c) {
            // A left-out column keeps its break.
            if (c > 1) lines.push_back("<br>");
            if (page.Columns.Skips(c)) continue;
            // Columns count from 1 and Fields from 0. A drawing with fewer fields gets empty text,
            // so its lines still match the others.
            lines.push_back(HtmlText(c - 1 < d.Fields.size() ? d.Fields[c - 1] : ""));
        }
        lines.push_back("</TD>");
        lines.push_back("</TR>");
    }
    lines.insert(lines.end(), {"</TR>", "</TABLE>", "</BODY>", "</HTML>"});
    return lines;
}

namespace {

void WriteBytes(const std::string& path, std::string_view bytes) {
    platform::WriteFileBytes(
        path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

// Names are appended directly to folder, so it must end in a separator. Returns false only when
// the user declines.
bool WriteHtmlPage(const std::string& folder, const std::vector<THtmlDrawing>& drawings,
                   const THtmlPage& page, QWidget* parent) {
    const std::vector<std::string> pictures = PictureNames(drawings);
    std::vector<std::string> names;
    for (const std::string& picture : pictures)
        if (!picture.empty()) names.push_back(picture);
    names.push_back(HtmlPageName);
    std::string existing;
    std::error_code ec;
    for (const std::string& name : names)
        if (std::filesystem::exists(folder + name, ec)) existing += "\n" + name;
    // One question covers all the files and comes before the first write, so declining leaves the
    // folder as it was.
    if (!existing.empty() &&
        platform::MessageDlg("These files exist in " + folder +
                                 " and will be replaced:" + existing + "\n\nReplace them?",
                             platform::mtConfirmation, {platform::mbYes, platform::mbNo},
                             parent) != platform::mrYes)
        return false;
    for (size_t k = 0; k < drawings.size(); ++k)
        if (!pictures[k].empty()) platform::WriteFileBytes(folder + pictures[k], drawings[k].Jpeg);
    std::string text;
    for (const std::string& line : HtmlPageLines(drawings, page)) text += line + "\r\n";
    WriteBytes(folder + HtmlPageName, text);
    return true;
}

}  // namespace qeldesk
