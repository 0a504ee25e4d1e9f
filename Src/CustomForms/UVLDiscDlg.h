#pragma once
// The discount of an expense: a percent or a sum, and whether the prices
// already hold it. OK keeps what was typed in the expense, Cancel puts back
// what it had before the dialog.

#include "UKCoatedDataSet.h"
#include "UKGenericDialog.h"

#include <memory>

class QCheckBox;
class QGroupBox;
class QRadioButton;
class TDBEditorCheckBox;
class TDBEditorLookup;
class TDBEditorNumeric;
class TEventDataLink;
class TExpense;

class TfrmDiscDlg : public TfrmGenericDialog
{
    Q_OBJECT
public:
    TfrmDiscDlg(QWidget *owner, TExpense *expense);
    ~TfrmDiscDlg() override;

    QGroupBox *gbFee;
    QRadioButton *rbDiscPercent;
    TDBEditorNumeric *edDiscPercent;
    QRadioButton *rbDisc;
    TDBEditorNumeric *edDisc;
    TDBEditorLookup *edMoneyTypeFee;
    TDBEditorCheckBox *edDiscInPrice;
    TCoatedObjDataSet *codTransfer;
    TDataSource *dsTransfer;

protected:
    void DoOK() override;
    void DoCancel() override;

private:
    void DiscTypeClick(int discType);
    void DataChange();

    std::unique_ptr<TEventDataLink> m_link;
    int m_updating = 0;
};
