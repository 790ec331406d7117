#pragma once
// The thumbnail album: pages with a grid of framed, captioned thumbnails under a header with the
// folder, the album's title and the page number. "Print &Album" prints it on a printer from
// bitmap thumbnails or from pictures the engine draws afresh; "Export to Pd&f" writes it as a
// PDF file in points, on a page of 596 x 842.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filemanager/common/FileRecords.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace platform {
class Bitmap;
}

namespace qeldesk {

class Tfrv;

// One file of an album.
struct tprec {
    std::string Folder;  // ending in "/"
    std::string Name;
    TFileKind Kind = fkOther;
    bool operator==(const tprec&) const = default;
};

// Where the thumbnails of a page go: the column width, the picture's box and the row height,
// and how many rows a page holds.
struct TAlbumLayout {
    int32_t Columns = 1;
    int32_t ColumnWidth = 0;
    int32_t PictureWidth = 0;
    int32_t PictureHeight = 0;
    int32_t RowHeight = 0;
    int32_t Rows = 1;
    int32_t PerPage() const { return Rows * Columns; }
};

// On a printer page of that size in its pixels, with fontHeight the height of the caption font.
TAlbumLayout PrintedAlbumLayout(int32_t pageWidth, int32_t pageHeight, int32_t fontHeight,
                                int32_t columns);
// On the PDF page, in points.
TAlbumLayout PdfAlbumLayout(int32_t columns);

// Files of the main list that an album takes: no folders, only DWG, raster, DataCAD, plot and
// ECW files.
bool IsAlbumFile(const TFileObject& record);
// The drawings a list file names, one path a line: a line counts when the four characters from
// its first "." are ".plt", ".dxf" or ".dwg" whatever their case; the path ends there and the
// file must exist.
std::vector<tprec> ReadAlbumList(const std::string& listFile);

// The picture of one entry, fitted into bitmap on white: a DWG's stored preview (the grey cross
// without one), a plot file's picture in "thumbs/" beside it, a DataCAD drawing's ".BMP" beside
// it, any other file itself. False when there is none; the bitmap stays white then.
bool LoadAlbumThumbnail(const tprec& entry, bool monochrome, platform::Bitmap& bitmap);

// The dialog of both commands; without the printer set-up for the PDF album.
class TdlgAlbum : public QDialog {
    Q_OBJECT
public:
    enum TSelection : uint8_t { asSelected, asAll, asList };

    TdlgAlbum(QWidget* owner, const QString& caption, bool withPrinter);
    ~TdlgAlbum() override;

    std::string Title() const;
    int32_t Columns() const;
    TSelection Selection() const;
    bool BlackWhite() const;
    bool VectorThumbnails() const;
    std::string ListFile() const;
    QPrinter& Printer() const { return *FPrinter; }

    // Each slot answers one user action.
    void SpeedButton1Click();
    void rdselectClick();
    void ListFileButtonClick();
    // Kept in the main settings file when the dialog closes with OK.
    void done(int result) override;

    // The three albums; the cursor is the hourglass meanwhile.
    void PrintBitmapAlbum(const std::vector<tprec>& entries);
    void PrintVectorAlbum(const std::vector<tprec>& entries);
    // Asks for the file; false when the user cancelled. A file that cannot be written raises
    // the file error.
    bool WritePdfAlbum(const std::vector<tprec>& entries);
    // The PDF album into that file.
    void WritePdfAlbum(const std::vector<tprec>& entries, const std::string& fileName);

protected:
    // A click on the printer's name opens the printer set-up.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls(bool withPrinter);
    void ReadSettings();
    void WriteSettings();
    void ShowPrinterName();
    void PrintAlbum(const std::vector<tprec>& entries, bool vector);

    std::unique_ptr<QPrinter> FPrinter;
    std::string FPdfFolder;
    QLabel* Label1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QRadioButton* FSelect[3] = {};
    QCheckBox* cbxB_w = nullptr;
    QRadioButton* FBitmapThumb = nullptr;
    QRadioButton* FVectorThumb = nullptr;
    QWidget* FListRow = nullptr;
    QLineEdit* FilenameEdit1 = nullptr;
};

// "Print &Album" and "Export to Pd&f" over the files of the window.
void mnAlbumClick(Tfrv& window);
void mmPdfClick(Tfrv& window);

}  // namespace qeldesk
