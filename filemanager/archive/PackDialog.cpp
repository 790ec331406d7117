/*
 * Builds the pack dialog's controls and keeps the archive path, the packer and the self-extracting
 * option in step. Recompute is the centre of it: it derives the extension from the choices and
 * rewrites the path field, and it runs after a click on a packer or on the self-extracting box,
 * when SetArchivePath puts in a path, and when the dialog is shown. The settings methods move
 * choices and history between the controls and the ini section, and OK adds the path to that
 * history before accepting.
 */
#include "filemanager/archive/PackDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "filemanager/window/QtText.h"
#include "platform/core/FileNames.h"
#include "platform/core/IniFile.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace {

constexpr const char* kSection = "pack";

}  // namespace

TfrmPack::TfrmPack(QWidget* parent) : QDialog(parent) {
    setObjectName("frmPack");
    setWindowTitle("Pack files");
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel("Pack files", this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    layout->addWidget(Label1);
    auto* pathRow = new QHBoxLayout;
    cbxzipfile = new QComboBox(this);
    cbxzipfile->setObjectName("cbxzipfile");
    cbxzipfile->setEditable(true);
    // Without this, Enter in the field would add its text to the list, past the limit and the
    // duplicate check in OKBtnClick.
    cbxzipfile->setInsertPolicy(QComboBox::NoInsert);
    pathRow->addWidget(cbxzipfile, 1);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText("...");
    pathRow->addWidget(SpeedButton1);
    layout->addLayout(pathRow);
    auto* options = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    cbxMove = new QCheckBox("Move to archive", this);
    cbxMove->hide();
    cbxSfx = new QCheckBox("Create selfextracting archive", this);
    cbxMf = new QCheckBox("Multiply disk archive", this);
    auto* sizeRow = new QHBoxLayout;
    Edit1 = new QLineEdit("1440", this);
    Edit1->setObjectName("Edit1");
    sizeRow->addWidget(Edit1);
    sizeRow->addWidget(new QLabel("kb", this));
    sizeRow->addStretch();
    checks->addWidget(cbxMove);
    checks->addWidget(cbxSfx);
    checks->addWidget(cbxMf);
    checks->addLayout(sizeRow);
    checks->addStretch();
    options->addLayout(checks, 1);
    auto* group = new QGroupBox("Packer", this);
    group->setObjectName("rg");
    auto* grid = new QGridLayout(group);
    rg = new QButtonGroup(this);
    int index = 0;
    for (const char* packer : kPackers) {
        auto* button = new QRadioButton(packer, group);
        // The button's id is its index in kPackers, which PackerCaption and the saved settings
        // rely on; index 3, JAR, lands in row 1, column 1.
        rg->addButton(button, index);
        grid->addWidget(button, index / 2, index % 2);
        ++index;
    }
    rg->button(0)->setChecked(true);
    options->addWidget(group, 1);
    layout->addLayout(options);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton("OK", this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    resize(555, 216);
    // These signals come from clicks, not from setChecked, so code that sets the choices must call
    // Recompute or leave it to showEvent.
    connect(rg, &QButtonGroup::idClicked, this, &TfrmPack::Recompute);
    connect(cbxSfx, &QCheckBox::clicked, this, &TfrmPack::Recompute);
    connect(cbxMf, &QCheckBox::toggled, Edit1, &QWidget::setEnabled);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmPack::SpeedButton1Click);
    connect(OKBtn, &QPushButton::clicked, this, &TfrmPack::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPack::ReadSettings(const platform::TIniFile& ini) {
    cbxMove->setChecked(ini.ReadBool(kSection, "Move", false));
    cbxSfx->setChecked(ini.ReadBool(kSection, "Sfx", false));
    SetPacker(ini.ReadInteger(kSection, "Packer", 0));
    cbxzipfile->clear();
    // The cap holds whatever the settings say: a Count of 40 loads 11 items, a negative one none.
    const int count = std::min(ini.ReadInteger(kSection, "Count", 0), kMaxHistory);
    for (int i = 0; i < count; ++i)
        cbxzipfile->addItem(Q(ini.ReadString(kSection, "Item" + std::to_string(i), "")));
}

void TfrmPack::WriteSettings(platform::TIniFile& ini) const {
    ini.WriteBool(kSection, "Move", cbxMove->isChecked());
    ini.WriteBool(kSection, "Sfx", cbxSfx->isChecked());
    ini.WriteInteger(kSection, "Packer", rg->checkedId());
    ini.WriteInteger(kSection, "Count", cbxzipfile->count());
    for (int i = 0; i < cbxzipfile->count(); ++i)
        ini.WriteString(kSection, "Item" + std::to_string(i), S(cbxzipfile->itemText(i)));
}

// An index without a button, such as 6 or -1 from the settings, is ignored and the current packer
// stays checked.
void TfrmPack::SetPacker(int index) {
    if (QAbstractButton* button = rg->button(index)) button->setChecked(true);
}

std::string TfrmPack::PackerCaption() const {
    const int id = rg->checkedId();
    // checkedId is -1 with no button checked; the first packer stands in then.
    return id >= 0 ? kPackers[id] : kPackers[0];
}

std::string TfrmPack::Extension() const {
    return cbxSfx->isChecked() ? "exe" : PackerCaption();
}

void TfrmPack::SetArchivePath(const std::string& path) {
    cbxzipfile->setEditText(Q(path));
    Recompute();
}

std::string TfrmPack::ArchivePath() const {
    return S(cbxzipfile->currentText());
}

void TfrmPack::Recompute() {
    const bool sfx = cbxSfx->isChecked();
    // The packer has no say in the extension of a self-extracting archive, so its buttons are off;
    // splitting is offered only for that kind.
    for (QAbstractButton* button : rg->buttons()) button->setEnabled(!sfx);
    cbxMf->setEnabled(sfx);
    Edit1->setEnabled(sfx && cbxMf->isChecked());
    const std::string path = ArchivePath();
    std::string ext = ".";
    ext += Extension();
    // With /work/plans.ZIP in the field, checking self-extracting gives /work/plans.exe. An empty
    // field stays empty rather than becoming a bare extension.
    if (!path.empty()) cbxzipfile->setEditText(Q(platform::ChangeFileExt(path, ext)));
}

void TfrmPack::showEvent(QShowEvent* event) {
    Recompute();
    QDialog::showEvent(event);
}

void TfrmPack::SpeedButton1Click() {
    const std::string ext = Extension();
    std::string filter = ext;
    filter.append("|*.").append(ext);
    std::string path = ArchivePath();
    if (!platform::SaveFileDialog(this, "Pack files", filter, path)) return;
    std::string packerExt = ".";
    packerExt.append(PackerCaption());
    cbxzipfile->setEditText(Q(platform::ChangeFileExt(path, packerExt)));
}

void TfrmPack::OKBtnClick() {
    const QString text = cbxzipfile->currentText();
    // Only a path not yet listed is added, on top; a full list of 11 first drops its last entry.
    // The match is case-sensitive.
    if (cbxzipfile->findText(text) < 0) {
        if (cbxzipfile->count() >= kMaxHistory) cbxzipfile->removeItem(cbxzipfile->count() - 1);
        cbxzipfile->insertItem(0, text);
        // Changing the list can change the field, so the typed text is put back.
        cbxzipfile->setEditText(text);
    }
    accept();
}

}  // namespace qeldesk

#include "moc_PackDialog.cpp"
