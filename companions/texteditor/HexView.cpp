/*
 * Shows a memory-mapped file as rows of hex and characters, and wraps that view in a window that
 * remembers its placement. LoadFromFile swaps in a new mapping, UpdateScrollBar turns its size
 * into a bar range, and painting asks TopRow which row comes first, so the bar's value is the only
 * record of the scroll position. FSize keeps the mapped size and fixes the layout, while Readable
 * limits which bytes may be touched. The window loads its file from the activation event, not from
 * its constructor.
 */
#include "companions/texteditor/HexView.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>
#include <algorithm>
#include <filesystem>

#include "platform/core/FileNames.h"
#include "platform/core/IniFile.h"
#include "platform/ui/Dialogs.h"

namespace qeltedit {

namespace {

// A scroll bar counts in int, so beyond this many rows (16 GiB at 16 bytes a row) one bar step
// stands for FScale rows.
constexpr int kMaxBarRows = 1 << 30;
constexpr int kMargin = 4;
const QColor kNavy(0, 0, 128);
const QColor kChangedBack(255, 255, 168);

QFont HexFont() {
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(15);
    return font;
}

QString Hex2(uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    return QString(QChar(digits[b >> 4])) + QChar(digits[b & 15]);
}

}  // namespace

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(HexFont());
    // RowHeight measures the view's font while painting and clicks measure the viewport's, so both
    // must be given the same one.
    viewport()->setFont(HexFont());
    setFocusPolicy(Qt::StrongFocus);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
}

THexView::~THexView() {
    Clear();
}

void THexView::Clear() {
    // The mapping belongs to the QFile and must go before it; an empty file has no mapping, so
    // FData is null.
    if (FFile && FData) FFile->unmap(const_cast<uchar*>(FData));
    FFile.reset();
    FData = nullptr;
    FSize = 0;
    FCursor = 0;
    UpdateScrollBar();
    viewport()->update();
}

// The new file is opened and mapped in locals first; Clear runs only after both have worked, so an
// error keeps the old file on screen.
bool THexView::LoadFromFile(const std::string& path, std::string& error) {
    auto file = std::make_unique<QFile>(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file->open(QIODevice::ReadOnly)) {
        error = "Cannot open file \"" + path + "\". " + file->errorString().toStdString();
        return false;
    }
    int64_t size = file->size();
    uchar* data = nullptr;
    // Mapping zero bytes fails, so an empty file is loaded with null data and no rows.
    if (size > 0) {
        data = file->map(0, size);
        if (!data) {
            error = "Cannot map file \"" + path + "\". " + file->errorString().toStdString();
            return false;
        }
    }
    Clear();
    FFile = std::move(file);
    FData = data;
    FSize = size;
    UpdateScrollBar();
    ScrollToRow(0);
    viewport()->update();
    return true;
}

void THexView::UpdateScrollBar() {
    int64_t rows = RowCount();
    // Rounded up, so the bar never needs more than kMaxBarRows steps: one row above the limit
    // already gives FScale 2.
    FScale = rows > kMaxBarRows ? (rows + kMaxBarRows - 1) / kMaxBarRows : 1;
    int64_t last = std::max<int64_t>(0, rows - VisibleRows());
    // The last position puts the final row at the bottom: 40 rows with 25 visible give a range of
    // 0 to 15.
    verticalScrollBar()->setRange(0, static_cast<int>((last + FScale - 1) / FScale));
    verticalScrollBar()->setPageStep(
        static_cast<int>(std::max<int64_t>(1, VisibleRows() / FScale)));
}

int64_t THexView::Readable() const {
    // Pages of the map past the file's end fault: a file cut short by another program since it
    // was mapped is shown only as far as it still goes.
    return FFile ? std::min<int64_t>(FSize, FFile->size()) : 0;
}

// With FScale above 1 the last step can point beyond the file, so the result is held to the last
// row, or 0 when there are none.
int64_t THexView::TopRow() const {
    return std::min<int64_t>(static_cast<int64_t>(verticalScrollBar()->value()) * FScale,
                             std::max<int64_t>(0, RowCount() - 1));
}

void THexView::ScrollToRow(int64_t row) {
    verticalScrollBar()->setValue(static_cast<int>(row / FScale));
}

int THexView::RowHeight() const {
    return fontMetrics().height();
}

int THexView::VisibleRows() const {
    return std::max(1, (viewport()->height() - RowHeight() - kMargin) / std::max(1, RowHeight()));
}

// The width depends on the file's size, not on the offset, so the rows line up and OffsetText(0)
// can measure the column. Files up to 4 GiB get 8 digits, one byte more gives 9.
QString THexView::OffsetText(int64_t offset) const {
    // At least eight digits, more for a file that needs them.
    int digits = 8;
    while (digits < 16 && (FSize - 1) >> (4 * digits) > 0) ++digits;
    return "0x" + QString::number(offset, 16).toUpper().rightJustified(digits, '0');
}

QString THexView::RowText(int64_t row) const {
    if (row < 0 || row >= RowCount()) return {};
    int64_t start = row * BytesPerRow;
    // In a 100-byte file cut to 40 since mapping, row 2 starts at 32 and shows 8 bytes; row 3
    // starts at 48, and the clamp turns -8 into 0.
    int count = static_cast<int>(std::clamp<int64_t>(Readable() - start, 0, BytesPerRow));
    QString hex, chars;
    for (int i = 0; i < BytesPerRow; ++i) {
        if (i < count) {
            uint8_t b = FData[start + i];
            hex += Hex2(b) + ' ';
            chars += b >= 32 && b < 127 ? QChar(b) : QChar('.');
        } else {
            // Three blanks stand in for a missing byte, so the characters of a short last row stay
            // in their column.
            hex += "   ";
        }
    }
    return OffsetText(start) + "  " + hex + ' ' + chars;
}

void THexView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QPalette& pal = palette();
    p.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    QFontMetrics fm(viewport()->font());
    int cw = fm.horizontalAdvance('0');
    int rh = RowHeight();
    int offsetWidth = fm.horizontalAdvance(OffsetText(0)) + 2 * kMargin;
    int hexLeft = offsetWidth + kMargin;
    int charLeft = hexLeft + BytesPerRow * 3 * cw + 2 * cw;
    // Ruler and the offsets' column on the button face.
    p.fillRect(0, 0, viewport()->width(), rh, pal.color(QPalette::Button));
    p.fillRect(0, 0, offsetWidth, viewport()->height(), pal.color(QPalette::Button));
    p.setPen(Qt::black);
    for (int i = 0; i < BytesPerRow; ++i)
        p.drawText(hexLeft + i * 3 * cw, fm.ascent(), Hex2(static_cast<uint8_t>(i)));
    int64_t top = TopRow();
    // One row more than fits whole, so a partly visible row at the bottom is drawn too.
    int rows = VisibleRows() + 1;
    const int64_t readable = Readable();
    for (int r = 0; r < rows && top + r < RowCount(); ++r) {
        int64_t row = top + r;
        int y = rh + kMargin + r * rh;
        int64_t start = row * BytesPerRow;
        bool current = FCursor >= start && FCursor < start + BytesPerRow;
        if (current) {
            p.fillRect(0, y, offsetWidth, rh, pal.color(QPalette::Dark));
            p.setPen(pal.color(QPalette::Highlight));
        } else {
            p.setPen(Qt::black);
        }
        p.drawText(kMargin, y + fm.ascent(), OffsetText(start));
        int count = static_cast<int>(std::clamp<int64_t>(readable - start, 0, BytesPerRow));
        for (int i = 0; i < count; ++i) {
            uint8_t b = FData[start + i];
            p.setPen(i % 2 ? QColor(Qt::blue) : kNavy);
            p.drawText(hexLeft + i * 3 * cw, y + fm.ascent(), Hex2(b));
            p.drawText(charLeft + i * cw, y + fm.ascent(),
                       b >= 32 && b < 127 ? QString(QChar(b)) : ".");
        }
        // The box appears only where the cursor's byte is still readable, so a file cut short
        // before the cursor shows none.
        if (start + count > FCursor && FCursor >= start) {
            int i = static_cast<int>(FCursor - start);
            p.setPen(hasFocus() ? kNavy : QColor(Qt::cyan));
            p.drawRect(hexLeft + i * 3 * cw - 1, y, 2 * cw + 1, rh - 1);
        }
        p.setPen(pal.color(QPalette::Button));
        p.drawLine(hexLeft, y + rh - 1, charLeft - cw, y + rh - 1);
    }
}

void THexView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
}

void THexView::mousePressEvent(QMouseEvent* event) {
    QFontMetrics fm(viewport()->font());
    int cw = fm.horizontalAdvance('0');
    // Must equal paintEvent's hexLeft, which is the offset text plus three margins; otherwise
    // clicks land on the wrong byte. Each byte takes three character widths, so the gap after it
    // counts as that byte.
    int hexLeft = fm.horizontalAdvance(OffsetText(0)) + 3 * kMargin;
    int row = (static_cast<int>(event->position().y()) - RowHeight() - kMargin) /
              std::max(1, RowHeight());
    int col = (static_cast<int>(event->position().x()) - hexLeft) / std::max(1, 3 * cw);
    if (row >= 0 && col >= 0 && col < BytesPerRow) {
        int64_t at = (TopRow() + row) * BytesPerRow + col;
        if (at < FSize) FCursor = at;
        viewport()->update();
    }
    QAbstractScrollArea::mousePressEvent(event);
}

Tfhex::Tfhex(std::vector<std::string> args, std::string settingsFile)
    : FArgs(std::move(args)), FSettingsFile(std::move(settingsFile)) {
    setWindowTitle("Calvor Hex Viewer");
    resize(794, 480);
    QToolBar* bar = addToolBar("Tools");
    bar->setObjectName("ToolBar");
    FView = new THexView(this);
    setCentralWidget(FView);
    if (!FSettingsFile.empty()) {
        platform::TIniFile ini(FSettingsFile);
        int w = ini.ReadInteger("HexViewer", "Width", 0),
            h = ini.ReadInteger("HexViewer", "Height", 0);
        if (w > 0 && h > 0)
            setGeometry(ini.ReadInteger("HexViewer", "Left", 0),
                        ini.ReadInteger("HexViewer", "Top", 0), w, h);
    }
}

Tfhex::~Tfhex() {
    if (FSettingsFile.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(platform::ExtractFileDir(FSettingsFile), ec);
    try {
        platform::TIniFile ini(FSettingsFile);
        // A maximized window stores the size it would return to, not the full screen.
        QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
        ini.WriteInteger("HexViewer", "Left", r.left());
        ini.WriteInteger("HexViewer", "Top", r.top());
        ini.WriteInteger("HexViewer", "Width", r.width());
        ini.WriteInteger("HexViewer", "Height", r.height());
    } catch (const platform::Exception&) {
        // The placement is lost, nothing else.
    }
}

void Tfhex::FormActivate() {
    if (FArgs.size() < 2 ||
        (FArgs[0] != "/h" && FArgs[0] != "/H" && FArgs[0] != "-h" && FArgs[0] != "-H"))
        return;
    std::error_code ec;
    // A missing file is passed over silently; the message below is for one that exists but can't
    // be opened or mapped.
    if (!std::filesystem::exists(FArgs[1], ec)) return;
    std::string error;
    if (!FView->LoadFromFile(FArgs[1], error))
        platform::MessageBox(this, error, HexerTitle, platform::MB_OK | platform::MB_ICONERROR);
}

bool Tfhex::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QMainWindow::event(event);
}

}  // namespace qeltedit

#include "moc_HexView.cpp"
