/*
 * Asks for the target of a copy or move and splits it into a folder and a mask. The constructor
 * restores placement, check box and target history from the settings; Execute runs the dialog, OK
 * does the split and updates the history, and the destructor writes everything back. FUsed and
 * FShown decide what is written: a dialog that was never run saves nothing, and one that never
 * appeared saves no placement.
 */
#include "filemanager/window/CopyDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "filemanager/common/ProgramFolders.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/QtText.h"
#include "platform/core/IniFile.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace {

// Loading and saving share this section, so their key names must match.
constexpr const char* kSection = "Copy";

}  // namespace

TfdlgCopy::TfdlgCopy(QWidget* parent) : QDialog(parent) {
    setObjectName("dlgCopy");
    setWindowTitle("QEL Copy/Move");
    auto* layout = new QVBoxLayout(this);
    // The combo box takes the form's width less 10 pixels a side; the layout keeps it so, and
    // nothing else may set its width, or the form and the box push each other wider for ever.
    layout->setContentsMargins(10, 10, 10, 10);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    hcmb = new QComboBox(this);
    hcmb->setObjectName("hcmb");
    hcmb->setEditable(true);
    // The list is the dialog's history; what is typed joins it only on OK.
    hcmb->setInsertPolicy(QComboBox::NoInsert);
    hcmb->setMaxVisibleItems(MaxTargets);
    // A long path in the list must not make the form wider than the screen.
    hcmb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    hcmb->setMinimumContentsLength(40);
    hcmb->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(hcmb);
    CheckBox1 = new QCheckBox("With description", this);
    CheckBox1->setObjectName("CheckBox1");
    layout->addWidget(CheckBox1);
    auto* buttons = new QHBoxLayout;
    btnBrowse = new QPushButton("&Browse", this);
    btnBrowse->setObjectName("btnBrowse");
    buttons->addWidget(btnBrowse);
    buttons->addStretch();
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TfdlgCopy::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBrowse, &QPushButton::clicked, this, &TfdlgCopy::btnBrowseClick);
    // Must come last, since it fills the combo box and check box and measures the form.
    LoadStorage();
}

TfdlgCopy::~TfdlgCopy() {
    // The child widgets are still alive here; the base class destructor deletes them afterwards.
    SaveStorage();
}

bool TfdlgCopy::Execute() {
    FUsed = true;
    // A handler in OnExecute stands in for the modal loop and must return a QDialog result code;
    // anything but Accepted counts as cancelled.
    int result = OnExecute ? OnExecute(*this) : exec();
    return result == QDialog::Accepted;
}

QString TfdlgCopy::TargetText() const {
    return hcmb->currentText();
}

void TfdlgCopy::SetTargetText(const std::string& text) {
    hcmb->setEditText(Q(text));
}

bool TfdlgCopy::WithDescription() const {
    return CheckBox1->isChecked();
}

void TfdlgCopy::OKBtnClick() {
    FUsed = true;
    std::string text = S(hcmb->currentText());
    size_t slash = text.rfind('/');
    FTargetDir = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    FMask = slash == std::string::npos ? text : text.substr(slash + 1);
    QString entry = hcmb->currentText();
    // A target already in the history keeps its place. A new one goes to the top, after entries at
    // the bottom have made room for it within MaxTargets.
    if (hcmb->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        while (hcmb->count() >= MaxTargets) hcmb->removeItem(hcmb->count() - 1);
        hcmb->insertItem(0, entry);
        hcmb->setEditText(entry);  // removing and inserting items must not change the target
    }
    setResult(QDialog::Accepted);
    accept();
}

void TfdlgCopy::btnBrowseClick() {
    std::string folder = FTargetDir;
    if (!platform::SelectDirectory(this, "Browse", folder)) return;
    // FMask is appended directly, so the folder must end in its separator first. Cancelling the
    // folder choice has already returned, leaving folder and text as they were.
    FTargetDir = AddTrailingBackslash(folder);
    SetTargetText(FTargetDir + FMask);
}

void TfdlgCopy::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FShown = true;
    hcmb->setFocus();
    // With the whole text selected, typing replaces the proposed target at once.
    hcmb->lineEdit()->selectAll();
}

void TfdlgCopy::LoadStorage() {
    platform::TIniFile ini(SettingsFileName());
    int32_t w = ini.ReadInteger(kSection, "Width", 0), h = ini.ReadInteger(kSection, "Height", 0);
    // A placement kept from a larger screen, or from a form that grew out of bounds, is cut
    // down to the screen, so OK and Cancel stay in sight.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    // The size is set before the position, because the limits below use width() and height().
    // Without a stored size the form keeps the one its layout gives.
    if (w > 0 && h > 0) resize(std::min(w, screen.width()), std::min(h, screen.height()));
    // Tests for the key rather than a value, since 0 is a valid position.
    if (ini.ValueExists(kSection, "Left")) {
        QPoint at(ini.ReadInteger(kSection, "Left", 0), ini.ReadInteger(kSection, "Top", 0));
        // On a screen from 0 to 1919 with a form 500 wide, a stored 1800 becomes 1419. The inner
        // max keeps the upper limit from falling below the lower one, which std::clamp does not
        // allow.
        at.setX(
            std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - width())));
        at.setY(
            std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() - height())));
        move(at);
    }
    CheckBox1->setChecked(ini.ReadBool(kSection, "CheckBox1.Checked", false));
    int32_t count = ini.ReadInteger(kSection, "hcmb.Items.Count", 0);
    for (int32_t i = 0; i < count && hcmb->count() < MaxTargets; ++i) {
        std::string item = ini.ReadString(kSection, "hcmb.Items.Item" + std::to_string(i), "");
        // Skips blank, missing and repeated entries, so a damaged list loads as far as it makes
        // sense.
        if (!item.empty() && hcmb->findText(Q(item), Qt::MatchExactly) < 0) hcmb->addItem(Q(item));
    }
    // The first item added to an empty combo box becomes current and fills the edit field, so the
    // field is cleared again.
    hcmb->setEditText(QString());
}

void TfdlgCopy::SaveStorage() {
    if (!FUsed) return;
    platform::TIniFile ini(SettingsFileName());
    if (FShown) {
        ini.WriteInteger(kSection, "Left", x());
        ini.WriteInteger(kSection, "Top", y());
        ini.WriteInteger(kSection, "Width", width());
        ini.WriteInteger(kSection, "Height", height());
    }
    ini.WriteBool(kSection, "CheckBox1.Checked", CheckBox1->isChecked());
    // Old items go first: if five were stored and three remain, Item3 and Item4 would otherwise
    // stay behind. The count key does not match this prefix.
    for (const std::string& key : ini.ReadSection(kSection))
        if (key.rfind("hcmb.Items.Item", 0) == 0) ini.DeleteKey(kSection, key);
    ini.WriteInteger(kSection, "hcmb.Items.Count", hcmb->count());
    for (int i = 0; i < hcmb->count(); ++i)
        ini.WriteString(kSection, "hcmb.Items.Item" + std::to_string(i), S(hcmb->itemText(i)));
}

}  // namespace qeldesk

#include "moc_CopyDialog.cpp"
