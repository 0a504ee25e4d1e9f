#pragma once
// The account card: name, group, money type and notes, the balance as it will
// be after the corrections typed since the last save, and the account's
// operations one key away.

#include "UDBEditor.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKCard.h"
#include "UVLAccount.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class TParentGroupLookup;

// The balance shown on an account card: the stored one and the corrections
// not booked yet.
class TBalance : public TCoatedObject
{
    K_COATED(TBalance, TCoatedObject)
public:
    TCurrency Balance;
    TCurrency Correction; // Null: none

    TCurrency EndBal() const;

    static void Published(TPublisher<TBalance> &p)
    {
        p.Field<pt::TSum>("Balance", &TBalance::Balance);
        p.Field<pt::TSum>("Correction", &TBalance::Correction);
        p.Property<pt::TSum>("EndBal", &TBalance::EndBal);
    }
    void AttrChanged(int index) override;
    bool IsCalcAttrNull(const QString &name) const override;
};

class TfrmAccountCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmAccountCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmAccountCard() override;

    QLabel *lblName;
    TDBEditor *edName;
    QLabel *lblEndBal;
    TDBEditorNumeric *edEndBal;
    TDBCustomEditorButton *btnCorrectBalance;
    QLabel *lblNotes;
    TDBEditor *edNotes;
    QLabel *lblMoneyType;
    TDBEditorLookup *edMoneyType;
    QLabel *lblParent;
    TDBEditorLookup *edParent;
    QPushButton *btnOperations;
    TCoatedObjDataSet *codBalance;
    TDataSource *dsBalance;

    TAccount *GetAccount() const { return static_cast<TAccount *>(Object()); }
    TBalance *Balance() const { return m_balance.get(); }
    // A correction was typed and waits for the account's next save.
    bool HasPendingCorrection() const;
    // The correction dialog's OK: the balance shows it until the save books it.
    void AddCorrection(TCurrency diff);

    const TStoredRecordClass *ObjectClass() const override { return TAccount::StoredClass(); }

    void btnOperationsClick();
    void edEndBalButtonClick();
    void FormKeyDown(QKeyEvent *event);

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void AfterLoad() override;
    void AfterSave() override;
    void InitNewObject() override;
    // An account holds money of one type.
    QStringList RequiredFields() const override { return {QStringLiteral("MoneyType")}; }
    bool IsModified() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<TBalance> m_balance;
    TParentGroupLookup *m_parentLookup = nullptr;
};
