#pragma once
// The current list as documents: "Export  to file" writes it as delimited text, "Print..."
// prints it as a previewed report with a title box and page numbers, and "Simple Html" and
// "Detailed Html" write "DWGs.htm" with a JPEG picture of each selected drawing.
#include <QObject>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qeldesk {

class Tfrv;
class TMWPrintObject;
struct TFileObject;

// The list as the reports read it: the column captions, the name first, and one row an item.
struct TListRow {
    std::string Name;
    bool IsFolder = false;
    std::vector<std::string> Fields;  // the texts of the columns after the name
};
struct TListTable {
    std::vector<std::string> Captions;
    std::vector<TListRow> Rows;
};

// The size and date columns are the list's columns 1 and 2; the options leave them out, and
// the name's extension.
inline constexpr size_t SizeColumn = 1, DateColumn = 2;
struct TListColumns {
    bool Ext = true, Size = true, Date = true;
    bool Skips(size_t column) const {
        return (column == SizeColumn && !Size) || (column == DateColumn && !Date);
    }
};

enum TListDelimiter : uint8_t { ldBlank, ldComma, ldTab };

struct TListExport {
    TListColumns Columns;
    bool Quote = false;
    TListDelimiter Delimiter = ldBlank;
};

// The name without its extension ("a.dwg" -> "a"; a name without a dot stays).
std::string NameWithoutExtension(const std::string& name);

// The delimited text of the list with CR LF line ends: the captions, then a line a file;
// folders give none. A quoted field doubles the quotes inside it.
std::string ExportListText(const TListTable& list, const TListExport& options);

// Lays the files of the list out as a report and ends it: a title box on every page, the
// captions over the columns on the first, excluded columns taking no room, and "Page n of m"
// at the foot of each page.
void PrintFileList(TMWPrintObject& prn, const TListTable& list, const TListColumns& columns,
                   const std::string& title, bool rightToLeft);

// Made with the window, which owns it.
class TListReports : public QObject {
public:
    explicit TListReports(Tfrv& window);
    ~TListReports() override;

    void Exporttofile1Click();
    void Print1Click();
    void CreateHTML1Click();
    void DetailedHtml1Click();

    // The window's report printer: previewed, on A4, with page numbers.
    TMWPrintObject& prn() { return *FPrn; }

private:
    // All rows of the list in its order, or only those of the records given.
    TListTable ReadList(const std::vector<TFileObject*>* records = nullptr) const;
    bool Checked(const char* name, bool byDefault = true) const;
    bool RightToLeftText() const;
    void WriteHtml(bool detailed);

    Tfrv& FWindow;
    std::unique_ptr<TMWPrintObject> FPrn;
};

}  // namespace qeldesk
