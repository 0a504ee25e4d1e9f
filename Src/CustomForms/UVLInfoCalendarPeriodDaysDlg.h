#pragma once
// The dialog that asks a calendar module for the length of its own period.

#include "UKCoatedDataSet.h"
#include "UKCoatedObject.h"
#include "UKGenericDialog.h"

#include <memory>

class QLabel;
class TDBEditorNumeric;

class TDays : public TCoatedObject
{
    K_COATED(TDays, TCoatedObject)
public:
    qint32 Days = 0;
    static void Published(TPublisher<TDays> &p) { p.Field("Days", &TDays::Days); }
};

class TfrmInfoCalendarPeriodDaysDlg : public TfrmGenericDialog
{
    Q_OBJECT
public:
    explicit TfrmInfoCalendarPeriodDaysDlg(QWidget *parent = nullptr);
    ~TfrmInfoCalendarPeriodDaysDlg() override;

    QLabel *lblDays;
    TDBEditorNumeric *edDays;
    TCoatedObjDataSet *codDays;
    TDataSource *dsDays;

    TDays *Days() const { return m_days.get(); }
    // Starts from Days; true and the days chosen on OK.
    static bool Execute(qint32 &days);

protected:
    void DoOK() override;

private:
    std::unique_ptr<TDays> m_days;
};
