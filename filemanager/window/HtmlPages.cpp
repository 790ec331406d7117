#include "filemanager/window/HtmlPages.h"

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <span>

#include "platform/core/FileNames.h"
#include "platform/core/Streams.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

std::string JpegName(const std::string& name) {
    return NameWithoutExtension(name) + ".jpg";
}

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
    std::vector<std::string> lines;
    if (!page.Detailed) lines.push_back("<font face = \"Rod Transparent\">");
    lines.insert(lines.end(),
                 {"<TABLE WIDTH = \"100%\" BORDER=\"4\">", "<HTML>", "<TITLE>DWG Thumbnail</TITLE>",
                  "<HEAD>", "</HEAD>", "<BODY> ", "<TABLE WIDTH = \"100%\" BORDER=\"1\">"});
    auto pictureCell = [&lines](const THtmlDrawing& d) {
        lines.push_back("<TD width=33% ALIGN=Center  >");
        if (!d.Jpeg.empty())
            lines.push_back("<IMG SRC=\"" + platform::PercentEncoded(JpegName(d.Name)) +
                            "\"  ><br>");
        lines.push_back(HtmlText(NameWithoutExtension(d.Name) + ".DWG"));
        lines.push_back("</TD>");
    };
    for (size_t k = 0; k < drawings.size(); ++k) {
        const THtmlDrawing& d = drawings[k];
        if (!page.Detailed) {
            // Three drawings a row.
            if (k > 0 && k % 3 == 0) lines.push_back("</TR>");
            if (k % 3 == 0) lines.push_back("<TR>");
            pictureCell(d);
            continue;
        }
        lines.push_back("<TR>");
        pictureCell(d);
        lines.push_back(page.RightToLeft ? "<TD  ALIGN=right  >" : "<TD  ALIGN=left  >");
        for (size_t c = 1; c <= page.FieldCount; ++c) {
            // A left-out column keeps its break.
            if (c > 1) lines.push_back("<br>");
            if (page.Columns.Skips(c)) continue;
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

bool WriteHtmlPage(const std::string& folder, const std::vector<THtmlDrawing>& drawings,
                   const THtmlPage& page, QWidget* parent) {
    std::vector<std::string> names;
    for (const THtmlDrawing& d : drawings)
        if (!d.Jpeg.empty()) names.push_back(JpegName(d.Name));
    names.push_back(HtmlPageName);
    std::string existing;
    std::error_code ec;
    for (const std::string& name : names)
        if (std::filesystem::exists(folder + name, ec)) existing += "\n" + name;
    if (!existing.empty() &&
        platform::MessageDlg("These files exist in " + folder +
                                 " and will be replaced:" + existing + "\n\nReplace them?",
                             platform::mtConfirmation, {platform::mbYes, platform::mbNo},
                             parent) != platform::mrYes)
        return false;
    for (const THtmlDrawing& d : drawings)
        if (!d.Jpeg.empty()) platform::WriteFileBytes(folder + JpegName(d.Name), d.Jpeg);
    std::string text;
    for (const std::string& line : HtmlPageLines(drawings, page)) text += line + "\r\n";
    WriteBytes(folder + HtmlPageName, text);
    return true;
}

}  // namespace qeldesk
