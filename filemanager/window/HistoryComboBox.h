#pragma once
// A combo box whose drop-down list is a history of the texts entered, newest first, kept in a
// section of the settings file as "H0", "H1", ...
#include <QComboBox>
#include <cstdint>
#include <string>

namespace platform {
class TIniFile;
}

namespace qeldesk {

enum TRootKey : uint8_t {
    hkClassesRoot,
    hkCurrentConfig,
    hkCurrentUser,
    hkDynData,
    hkLocalMachine,
    hkUsers
};

class THistoryComboBox : public QComboBox {
public:
    explicit THistoryComboBox(QWidget* parent = nullptr);

    platform::TIniFile* HIni() const { return FHIni; }
    void SetHIni(platform::TIniFile* ini) { FHIni = ini; }
    const std::string& Key() const { return FKey; }
    void SetKey(std::string key) { FKey = std::move(key); }
    int32_t MaxHistoryLength() const { return FMaxHistoryLength; }
    void SetMaxHistoryLength(int32_t length) { FMaxHistoryLength = length; }
    TRootKey RootKey() const { return FRootKey; }
    void SetRootKey(TRootKey key) { FRootKey = key; }

    void LoadHistory();
    void SaveHistory();
    void AddToHistory(const QString& text);

private:
    platform::TIniFile* FHIni = nullptr;
    std::string FKey;
    int32_t FMaxHistoryLength = 9;
    TRootKey FRootKey = hkCurrentUser;
};

}  // namespace qeldesk
