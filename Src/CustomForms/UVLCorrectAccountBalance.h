#pragma once
// Correcting an account's balance to the real one: the difference becomes an
// income or an expense of one line, booked when the account card is saved.

#include "UDBDateEdit.h"
#include "UDBEditor.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKGenericMDIDlg.h"
#include "UKStoredObjectSaveAttachment.h"
#include "UVLType.h"

class QGroupBox;
class QLabel;
class TBalance;
class TfrmAccountCard;

// What the dialog edits; the difference follows the card's end balance.
class TCorrectAccountBalance : public TCoatedObject
{
    K_COATED(TCorrectAccountBalance, TCoatedObject)
public:
    TCorrectAccountBalance();
    explicit TCorrectAccountBalance(TBalance *balance);

    TId Comm = 0;
    TCurrency NewBalance; // Null: not typed yet
    QString Remarks;
    TId TradePlace = 0;
    TDateTime TransferDate;
    TId UserVL = 0;

    TCurrency Diff() const;
    void SetDiff(TCurrency value);

    static void Published(TPublisher<TCorrectAccountBalance> &p)
    {
        p.Field<pt::TCommodityId>("Comm", &TCorrectAccountBalance::Comm);
        p.Property<pt::TSum>("Diff", &TCorrectAccountBalance::Diff, &TCorrectAccountBalance::SetDiff);
        p.Field<pt::TSum>("NewBalance", &TCorrectAccountBalance::NewBalance);
        p.Field("Remarks", &TCorrectAccountBalance::Remarks);
        p.Field<pt::TOrganizationId>("TradePlace", &TCorrectAccountBalance::TradePlace);
        p.Field<pt::TDate>("TransferDate", &TCorrectAccountBalance::TransferDate);
        p.Field<pt::TUserVLId>("UserVL", &TCorrectAccountBalance::UserVL);
    }
    void GetAttrValueByIndex(int index, TVariant &value) const override;
    void AttrChanged(int index) override;
    void AttrEdited(int index) override;

private:
    TCurrency EndBal() const;
    TBalance *m_balance = nullptr;
};

// Books one correction inside the save of its account, once: a rolled-back
// save leaves it to the next one, unless the database kept it all the same
// (the save's commit answer was lost).
class TAccountBalanceCorrector : public IAttachedObjectAction,
                                 public std::enable_shared_from_this<TAccountBalanceCorrector>
{
public:
    TId Comm = 0;
    TCurrency Diff;
    QString Remarks;
    TId UserVL = 0;
    TId TradePlace = 0;
    TDateTime TransferDate;

    void Execute(TStoredObject *account, bool wasNew) override;
    bool Booked() const { return m_booked; }

private:
    friend class TCorrectorBookedAction;
    bool m_booked = false;
    // The document of the last booking, whether kept or rolled back.
    const TStoredRecordClass *m_documentClass = nullptr;
    TId m_document = 0;
};

class TfrmCorrectAccountBalance : public TfrmGenericMDIDlg
{
    Q_OBJECT
public:
    explicit TfrmCorrectAccountBalance(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmCorrectAccountBalance() override;

    QLabel *lblEndBal;
    TDBEditorNumeric *edEndBal;
    QLabel *lblNewBalance;
    TDBEditorNumeric *edNewBalance;
    QLabel *lblDiff;
    TDBEditorNumeric *edDiff;
    QGroupBox *gbParams;
    QLabel *lblComm;
    TDBEditorLookup *edComm;
    QLabel *lblTransferDate;
    TDBDateEdit *edTransferDate;
    QLabel *lblUserVL;
    TDBEditorLookup *edUserVL;
    QLabel *lblRemarks;
    TDBEditor *edRemarks;
    QLabel *lblTradePlace;
    TDBEditorLookup *edTradePlace;
    QLabel *lblHint;
    TCoatedObjDataSet *codCorrect;
    TDataSource *dsCorrect;
    TDataSource *dsAccount;
    TDataSource *dsBalance;

    TfrmAccountCard *GetAccountCard() const;
    TCorrectAccountBalance *Correct() const { return m_correct.get(); }
    void dsAccountDataChange(TField *field);

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void DoOK() override;
    void UpdateCaption() override;

private:
    std::unique_ptr<TCorrectAccountBalance> m_correct;
    std::unique_ptr<TEventDataLink> m_accountLink;
};
