#pragma once
// The small modal dialog that asks for one date.

#include "UDBDateEdit.h"
#include "UKCoatedDataSet.h"
#include "UKCoatedObject.h"
#include "UKGenericDialog.h"
#include "UVLType.h"

#include <functional>
#include <memory>

class QLabel;

class TSelectedDate : public TCoatedObject
{
    K_COATED(TSelectedDate, TCoatedObject)
public:
    TDateTime SelectedDate;
    static void Published(TPublisher<TSelectedDate> &p) { p.Field<pt::TDate>("SelectedDate", &TSelectedDate::SelectedDate); }
};

class TfrmSelectDateDlg;
// Which dialog Execute shows (tests and descendants may give their own).
using TSelectDateDlgClass = std::function<TfrmSelectDateDlg *()>;

class TfrmSelectDateDlg : public TfrmGenericDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectDateDlg(QWidget *parent = nullptr);
    ~TfrmSelectDateDlg() override;

    QWidget *pnlDate;
    QLabel *lblDate;
    TDBDateEdit *edDate;
    TCoatedObjDataSet *codSelectedDate;
    TDataSource *dsSelectedDate;

    bool AllowEmpty = false;
    TSelectedDate *Selected() const { return m_selected.get(); }

    // Caption and LabelText change nothing when empty; Cancel ends in the silent abort.
    static TVariant Execute(const TSelectDateDlgClass &dialogClass, const TVariant &initialDate, bool allowEmpty,
                            const QString &caption, const QString &labelText);

protected:
    void DoOK() override;

private:
    void ArrangeOnGrid();
    std::unique_ptr<TSelectedDate> m_selected;
};
