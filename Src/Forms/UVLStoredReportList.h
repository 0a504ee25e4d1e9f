#pragma once
// The stored reports in their folders: each reopens its report dialog with
// the stored filter; new ones start from an empty dialog of a chosen type.

#include "UKListClassified.h"

class QLabel;
class QMenu;
class TDBEditorFixedStates;

class TStoredReportListFilter : public TListFilter
{
    K_COATED(TStoredReportListFilter, TListFilter)
public:
    QString ReportType; // empty: all types

    static void Published(TPublisher<TStoredReportListFilter> &p)
    {
        p.Field("ReportType", &TStoredReportListFilter::ReportType);
    }
    void GetCondition(QString &condition) const override;
    void SetParams(IQuery &query) const override;
};

class TfrmStoredReportList : public TfrmNamedObjectListClassified
{
    Q_OBJECT
public:
    explicit TfrmStoredReportList(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmStoredReportList() override;

    QLabel *lblReportType;
    TDBEditorFixedStates *edReportType;
    QMenu *pmAdd;

    std::unique_ptr<TListFilter> CreateFilter() override;
    // Editing opens the row's dialog with its id as key; new rows and copies come from pmAdd.
    void OpenCard(int mode) override;
    // Drops the "New" button's menu down, or pops it up at the mouse from a menu.
    void AddExecute(bool fromMenu);

protected:
    void InitForm() override;
    void AfterConstruction() override;
};
