/*
 * Shows drawing texts converted from the encoding of their Hebrew font, and lets the user step
 * through the font types until the text reads properly. One dialog handles a single text, the
 * other the attributes of a block reference, one row each. Both keep the raw text and convert it
 * afresh for display, so the conversion depends only on the current type. A chosen type belongs to
 * the font name, not to the text: it goes into the shared font type dictionary, which is then
 * saved to its file. The first dialog stores on OK, the second when it is destroyed.
 */
#include "engine/TextDialogs.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "CAD/base/TextUtils.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"

namespace ravlin {

namespace {

// Indexed by the numeric value of fntType, so the order must follow that enum. Stepped wraps at
// the same length, 5.
constexpr const char* kTypeNames[] = {"Dos Hebrew", "Dos English", "Dos English Reversed",
                                      "Windows", "True Type"};

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The next font type downwards (the first after the last) or upwards.
fntType Stepped(fntType AType, int32_t AStep) {
    // Adding 5 keeps the dividend from going negative: stepping up from 0 gives (0 - 1 + 5) % 5 =
    // 4, and stepping down from 4 gives 10 % 5 = 0.
    return fntType((int32_t(AType) + AStep + 5) % 5);
}

// A face that writes Hebrew letters, as the system's font configuration offers one.
QFont HebrewFont() {
    QFont font;
    const QStringList families = QFontDatabase::families(QFontDatabase::Hebrew);
    // Without a Hebrew family the default font stays, still at the size set below.
    if (!families.isEmpty()) font.setFamily(families.first());
    font.setPixelSize(19);
    return font;
}

// The font-type spin button, copy button and type box of both dialogs.
QWidget* TypeBar(QWidget* AParent, QLineEdit*& AType, const std::function<void()>& ADown,
                 const std::function<void()>& AUp, const std::function<void()>& ACopy) {
    // The bar owns the widgets made here and is the context of the connections, so they end with
    // it. AType hands the type box back to the dialog, which must not delete it.
    auto* bar = new QWidget(AParent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    AType = new QLineEdit(bar);
    AType->setReadOnly(true);
    AType->setFixedWidth(177);
    AType->setToolTip("Font Type");
    AType->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(AType);
    for (const auto& [arrow, action] :
         {std::pair{Qt::UpArrow, AUp}, std::pair{Qt::DownArrow, ADown}}) {
        auto* spin = new QToolButton(bar);
        spin->setArrowType(arrow);
        QObject::connect(spin, &QToolButton::clicked, bar, action);
        row->addWidget(spin);
    }
    auto* copy = new QToolButton(bar);
    copy->setText("Copy");
    QObject::connect(copy, &QToolButton::clicked, bar, ACopy);
    row->addWidget(copy);
    row->addStretch();
    return bar;
}

// On the clipboard as text, and once more from the Hebrew ANSI form for the programs that read
// that.
void PutOnClipboard(const QString& AText) {
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(AText);
    CopyTextToClipboard(AText.toStdString());
}

// The type goes in before the save, so that the file written holds it. Without a dictionary no
// file is written.
void StoreFontType(const std::string& AFont, fntType AType) {
    SetHebFontType(AFont, AType);
    if (TkwFontTypeDictionary* d = FontTypeDictionary()) SaveHebFonts(HebFontsPath(), *d);
}

}  // namespace

const char* FontTypeName(fntType AType) {
    return kTypeNames[AType <= TrueType ? AType : TrueType];
}

// The name is the upper-case file name without folder and extension, the form OpeningFontType
// looks up: "arial.ttf" gives ARIAL and no SHX font. A name without extension counts as SHX, and
// so does the "txt" used when there is no style.
TkwTextFont TextFontOf(const TkwDXFText& AText) {
    TkwTextFont font;
    const auto* style = dynamic_cast<const TkwDXFStyle*>(AText.GetTextStyle());
    const std::string file = style ? style->PrimaryFont() : "txt";
    const std::filesystem::path path(file);
    const std::string ext = UpperCaseAscii(path.extension().string());
    font.Name = UpperCaseAscii(path.stem().string());
    font.IsSHX = ext != ".TTF" && ext != ".TTC" && ext != ".OTF";
    font.Backward = style && style->Backward();
    return font;
}

fntType OpeningFontType(const TkwTextFont& AFont) {
    if (!AFont.IsSHX) return TrueType;
    const TkwFontTypeDictionary* d = FontTypeDictionary();
    const auto it = d ? d->find(AFont.Name) : TkwFontTypeDictionary::const_iterator();
    // The default iterator for a missing dictionary is not compared, because d is tested first. An
    // SHX font with no entry opens as DosHebrew.
    return d && it != d->end() ? it->second : DosHebrew;
}

// ----- "Selected Text"

TfrmText::TfrmText(QWidget* AParent) : QDialog(AParent) {
    setWindowTitle("Selected Text");
    resize(711, 65);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* bar = TypeBar(
        this, edt1, [this] { SpinDown(); }, [this] { SpinUp(); }, [this] { CopyText(); });
    auto* ok = new QPushButton("OK", bar);
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
    bar->layout()->addWidget(ok);
    column->addWidget(bar);
    edt2 = new QLineEdit(this);
    edt2->setLayoutDirection(Qt::RightToLeft);
    // In a right-to-left widget Qt mirrors AlignRight to the left side; AlignAbsolute prevents
    // that.
    edt2->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    edt2->setFont(HebrewFont());
    edt2->setMinimumHeight(27);
    column->addWidget(edt2);
}

void TfrmText::SetText(const std::string& ATxt, const std::string& AFname, fntType ATf,
                       bool ABack) {
    cFntName = AFname;
    // cFntold keeps the opening type, against which Confirm decides whether there is anything to
    // store.
    cFntType = cFntold = ATf;
    cBack = ABack;
    btxt = ATxt;
    ShowConverted();
}

// Converts from btxt rather than from the box, so stepping does not convert a text twice. Anything
// typed into the box is replaced.
void TfrmText::ShowConverted() {
    edt1->setText(FontTypeName(cFntType));
    edt2->setText(Q(ConvertHebText(btxt, cFntType, cBack)));
}

QString TfrmText::TypeText() const {
    return edt1->text();
}

QString TfrmText::ShownText() const {
    return edt2->text();
}

void TfrmText::SpinDown() {
    cFntType = Stepped(cFntType, 1);
    ShowConverted();
}

void TfrmText::SpinUp() {
    cFntType = Stepped(cFntType, -1);
    ShowConverted();
}

void TfrmText::CopyText() {
    PutOnClipboard(edt2->text());
}

void TfrmText::Confirm() {
    // Stepping full circle back to the opening type stores nothing.
    if (cFntType != cFntold) StoreFontType(cFntName, cFntType);
    accept();
}

// ----- "Block with  Attributes"

TfrmGrid::TfrmGrid(QWidget* AParent) : QDialog(AParent) {
    setWindowTitle("Block with  Attributes");
    setLayoutDirection(Qt::RightToLeft);
    resize(526, 591);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(TypeBar(
        this, edt1, [this] { SpinDown(); }, [this] { SpinUp(); }, [this] { CopyText(); }));
    grid = new QTableWidget(0, 2, this);
    grid->setHorizontalHeaderLabels({"Name", "Value"});
    grid->setColumnWidth(0, 150);
    grid->setColumnWidth(1, 370);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(grid, &QTableWidget::currentCellChanged, this, [this] { RowChosen(); });
    column->addWidget(grid);
    auto* panel = new QWidget(this);
    panel->setFixedHeight(30);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 2, 6, 2);
    btnH = new QPushButton("&English", panel);
    btnH->setFixedSize(65, 20);
    connect(btnH, &QPushButton::clicked, this, [this] { SwitchLanguage(); });
    auto* ok = new QPushButton("OK", panel);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(btnH);
    row->addWidget(ok);
    row->addStretch();
    column->addWidget(panel);
}

// Runs however the dialog was closed, so the types are stored without OK too. One changed row is
// enough for the types of all rows to be handed over; the file is written once, after the loop.
TfrmGrid::~TfrmGrid() {
    const bool changed =
        std::any_of(datr.begin(), datr.end(), [](const tat& a) { return a.ft != a.oldft; });
    if (!changed) return;
    for (const tat& a : datr) SetHebFontType(a.font, a.ft);
    if (TkwFontTypeDictionary* d = FontTypeDictionary()) SaveHebFonts(HebFontsPath(), *d);
}

void TfrmGrid::ClearGrid() {
    grid->setRowCount(0);
    datr.clear();
}

// Fills one row per attribute and returns false when there is none to show. The old rows are gone
// and the title is set in that case as well.
bool TfrmGrid::SetBlock(const TkwDXFEntity* AEnt) {
    ClearGrid();
    const auto* insert = dynamic_cast<const TkwDXFInsert*>(AEnt);
    const TkwDXFBlock* block = insert ? insert->Block() : nullptr;
    setWindowTitle(Q(" Block:   " + (block ? block->Name() : std::string())));
    if (!insert || insert->Count() == 0) return false;
    for (int32_t i = 0; i < insert->Count(); ++i) {
        const auto* attrib = dynamic_cast<const TkwDXFAttdef*>(insert->GetEntity(i));
        if (!attrib) continue;
        const TkwTextFont font = TextFontOf(*attrib);
        tat& a = datr.emplace_back();
        a.tag = attrib->Tag();
        // The attribute's value stands in when its text is empty.
        a.text = attrib->Text().empty() ? attrib->Value() : attrib->Text();
        a.font = font.Name;
        a.bak = font.IsSHX && font.Backward;
        // Both start equal, so the destructor sees a change only after a spin.
        a.ft = a.oldft = OpeningFontType(font);
        // The row number comes from the grid, not from i, so skipped entities leave no gap and row
        // r matches datr[r]. The other methods index datr by grid row and rely on this.
        const int32_t r = grid->rowCount();
        grid->insertRow(r);
        auto* name = new QTableWidgetItem(Q(a.tag));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        grid->setItem(r, 0, name);
        // UpdateValues writes to this item without a null check, so it has to exist by then.
        grid->setItem(r, 1, new QTableWidgetItem());
    }
    if (datr.empty()) return false;
    UpdateValues();
    edt1->setText(FontTypeName(datr.front().ft));
    return true;
}

void TfrmGrid::UpdateValues() {
    for (size_t r = 0; r < datr.size(); ++r)
        grid->item(int(r), 1)->setText(Q(ConvertHebText(datr[r].text, datr[r].ft, datr[r].bak)));
}

QString TfrmGrid::TypeText() const {
    return edt1->text();
}

QString TfrmGrid::ValueText(int32_t ARow) const {
    const QTableWidgetItem* item = grid->item(ARow, 1);
    return item ? item->text() : QString();
}

void TfrmGrid::RowChosen() {
    const int r = grid->currentRow();
    // The current row is -1 when no cell is current, hence the lower bound.
    if (r >= 0 && size_t(r) < datr.size()) edt1->setText(FontTypeName(datr[size_t(r)].ft));
}

// Works out the new type from the current row and gives it to each row with the same font name.
// With two HEB rows and one TXT row, spinning down from Windows on a HEB row sets both HEB rows to
// True Type and leaves TXT alone.
void TfrmGrid::Spin(int32_t AStep) {
    // Only a row that holds an attribute has a type to spin.
    const int r = grid->currentRow();
    if (r < 0 || size_t(r) >= datr.size()) return;
    const std::string font = datr[size_t(r)].font;
    const fntType type = Stepped(datr[size_t(r)].ft, AStep);
    for (tat& a : datr)
        if (a.font == font) a.ft = type;
    UpdateValues();
    edt1->setText(FontTypeName(type));
}

void TfrmGrid::SpinDown() {
    Spin(1);
}

void TfrmGrid::SpinUp() {
    Spin(-1);
}

void TfrmGrid::CopyText() {
    const int r = grid->currentRow();
    if (r >= 0) PutOnClipboard(ValueText(r));
}

// The button's label is the state: it names the language a click switches to. While it reads
// "&English" the grid runs right to left, and the click turns it left to right and relabels it
// "&Hebrew".
void TfrmGrid::SwitchLanguage() {
    // The keyboard layout is the desktop's to choose; only the grid's direction follows.
    const bool toHebrew = btnH->text().toUpper() != "&ENGLISH";
    grid->setLayoutDirection(toHebrew ? Qt::RightToLeft : Qt::LeftToRight);
    btnH->setText(toHebrew ? "&English" : "&Hebrew");
}

void TfrmGrid::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    grid->setFocus();
    // Makes the first value current, which gives Spin and CopyText a row to work on without a
    // click.
    if (grid->rowCount() > 0) grid->setCurrentCell(0, 1);
    // Takes the label from the grid's real direction, since SwitchLanguage trusts it.
    btnH->setText(grid->layoutDirection() == Qt::RightToLeft ? "&English" : "&Hebrew");
}

// Both accept and reject end here, so ValueText gives the converted text after either.
void TfrmGrid::done(int AResult) {
    // What was typed into the grid is not kept.
    UpdateValues();
    QDialog::done(AResult);
}

}  // namespace ravlin

#include "moc_TextDialogs.cpp"
