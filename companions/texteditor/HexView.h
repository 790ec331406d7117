#pragma once
// The hex viewer: a read-only view of a file, 16 bytes a row under a ruler, with the offset of
// each row in front and the bytes as characters behind. The file is mapped into memory, so only
// the rows shown are ever read, however large it is; and its window, which loads the file named
// on the command line each time it is activated.
#include <QAbstractScrollArea>
#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QFile;

namespace qeltedit {

inline constexpr const char* HexerTitle = "QEL Hexer";

class THexView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int BytesPerRow = 16;

    explicit THexView(QWidget* parent = nullptr);
    ~THexView() override;

    // Maps the file and shows it from its first byte; false with the reason when it cannot be
    // opened, the view left as it was.
    bool LoadFromFile(const std::string& path, std::string& error);
    void Clear();

    int64_t DataSize() const { return FSize; }
    // The bytes that may be read now: the file may have been cut short since it was mapped.
    int64_t Readable() const;
    int64_t RowCount() const { return (FSize + BytesPerRow - 1) / BytesPerRow; }
    int64_t TopRow() const;
    void ScrollToRow(int64_t row);
    // A row as shown: offset, the bytes in hex, the bytes as characters.
    QString RowText(int64_t row) const;
    QString OffsetText(int64_t offset) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void UpdateScrollBar();
    int RowHeight() const;
    int VisibleRows() const;

    std::unique_ptr<QFile> FFile;
    const uint8_t* FData = nullptr;
    int64_t FSize = 0;
    int64_t FScale = 1;  // rows a scroll-bar step, for files with more rows than the bar counts
    int64_t FCursor = 0;
};

class Tfhex : public QMainWindow {
    Q_OBJECT
public:
    // args: the program's parameters, the switch first; settingsFile keeps the placement.
    Tfhex(std::vector<std::string> args, std::string settingsFile);
    ~Tfhex() override;

    THexView* View() const { return FView; }
    // Loads the named file from its start, when the parameters name one that exists.
    void FormActivate();

protected:
    bool event(QEvent* event) override;

private:
    std::vector<std::string> FArgs;
    std::string FSettingsFile;
    THexView* FView = nullptr;
};

}  // namespace qeltedit
