#pragma once
// Types one rate of a money type card's history against its other money type.

#include "UDBDateEdit.h"
#include "UDBEditors.h"
#include "UKGenericMDIDlg.h"
#include "UVLMoneyTypeRate.h"

#include <QPointer>

class QLabel;
class TfrmMoneyTypeCard;

class TfrmMoneyTypeRateDlg : public TfrmGenericMDIDlg
{
    Q_OBJECT
public:
    explicit TfrmMoneyTypeRateDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmMoneyTypeRateDlg() override;

    QLabel *lblRateDate;
    TDBDateEdit *edRateDate;
    QLabel *lblEffRate;
    TDBEditorNumeric *edEffRate;
    QLabel *lblEffInvRate;
    TDBEditorNumeric *edEffInvRate;
    TCoatedObjDataSet *codMoneyTypeRate;
    TDataSource *dsMoneyTypeRate;
    TDataSource *dsMoneyType;

    TfrmMoneyTypeCard *GetMoneyTypeCard() const;
    TMoneyTypeCrossRate *Rate() const { return m_rate.get(); }
    void dsMoneyTypeDataChange(TField *field);

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void DoOK() override;

private:
    std::unique_ptr<TMoneyTypeCrossRate> m_rate;
    // The card waits for the dialog, as for a modal one: it cannot be saved under a rate still being typed.
    QPointer<TfrmMoneyTypeCard> m_heldCard;
    std::unique_ptr<TEventDataLink> m_moneyTypeLink;
};
