#pragma once
// The main window's description commands and its Descriptions and Keywords tabs: describing
// the focused file and the folder, keeping an edit of the Descriptions tab, choosing the visible
// fields, importing descriptions and .DSR files, and the keywords of drawings. Plugged into
// every main window by RegisterDescriptions().
#include <QObject>
#include <memory>
#include <string>

#include "filemanager/common/DescriptionPort.h"

namespace qeldesk {

class TdlgDesc;

// The field configuration in use: the one in the config folder, else the one beside the program.
std::string FieldConfigFile(const std::string& programFolder);
// Where the visible fields are written: always the config folder.
std::string WritableFieldConfigFile();
std::string KeywordsFile(const std::string& programFolder);

class TDescriptionCommands : public QObject, public TDescriptionPort {
    Q_OBJECT
public:
    explicit TDescriptionCommands(TDescriptionHost& window);
    ~TDescriptionCommands() override;

    TdlgDesc& Dialog() { return *FDialog; }

    // The port.
    void OpenFolder(const std::string& folder) override;
    std::string GetDescription(const std::string& name) override;
    void Flush() override;
    void PurgeMissingEntries(const std::string& folder, const TFileListing& files) override;
    std::string GetFolderAnnotation() override;
    void SetupFieldGrid() override;
    void FillDescriptionColumns(const std::string& text, QTreeWidgetItem* item) override;
    void LoadDsrFile(const std::string& name) override;
    void ShowFileDescription(TFileObject* record) override;
    void CopyEntriesToFolder(const std::string& folder, const TNamePairs& names) override;
    void CopyEntriesHere(const TNamePairs& names) override;
    void RenameEntry(const std::string& oldName, const std::string& newName) override;
    std::unique_ptr<TFolderDescriptions> FolderDescriptions(const std::string& folder) override;
    int32_t VisibleFieldCount() const override;
    bool RightToLeftText() const override;

    // The status-bar panels of a description: one per visible field, else the first panel.
    void ShowDescriptionInStatus(const std::string& text);

public slots:
    void Describe1Click();
    void DescribeDirectory1Click();
    void Descri1Click();
    void ImportDescriptions1Click();
    void Button1Click();  // "Keep Change"
    void btnNewkeyClick();
    void btnAddkeytolistClick();
    void btnSavekeysnowClick();

private:
    void AddDescriptionColumns();
    void Connect();
    void DialogFinished(int result);
    void EnableKeywordSaving();

    TDescriptionHost& FWindow;
    const TDescriptionControls FControls;
    std::unique_ptr<TdlgDesc> FDialog;
};

// Every main window made after this call has the description feature.
void RegisterDescriptions();

}  // namespace qeldesk
