#pragma once
// "Print Preview": the recorded pages of a report one at a time, zoomed from "60 %" to
// "100 %", with first, previous, next and last page, a page number to type, and printing.
#include <QDialog>
#include <cstdint>

#include "filemanager/report/PrintObject.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace qeldesk {

class TPreviewForm : public QDialog {
public:
    TPreviewForm(TMWPrintObject* printObject, QWidget* parent);
    // Opens on this zoom entry at page 1 (what showing the window does).
    void SetStartZoom(Percentages start);
    int32_t GetCurrentPage() const { return FCurrentPage; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void ZoomFactorChange();
    void ShowCurrentPage();
    void PgNumbExit();
    void FirstPageClick();
    void PrevPageClick();
    void NextPageClick();
    void LastPageClick();
    void PrintBtnClick();
    // The page keys, Escape and the scroll keys; true when the key was used.
    bool FormKeyDown(int key);
    // "+" and "-" step the zoom; true when the text was one of them.
    bool FormKeyPress(const QString& text);
    int32_t EditNumber() const;

    TMWPrintObject* FPrintObject;
    int32_t FCurrentPage = 1;
    int32_t FScreenResolution = 96;
    Percentages FStartZoom = P6_Full;
    QComboBox* ZoomFactor;
    QLineEdit* PgNumb;
    QScrollArea* PreviewPane;
    QLabel* PreviewImage;
};

}  // namespace qeldesk
