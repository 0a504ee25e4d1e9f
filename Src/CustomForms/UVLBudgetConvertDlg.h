#pragma once
// Converts a budget to another period type or money type, or by a typed
// coefficient: every fixed amount of its constraints is scaled and rounded to
// a step. Works on the budget the budget card shows; the card saves it.

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKCoatedObject.h"
#include "UKGenericMDIDlg.h"
#include "UVLBudget.h"

#include <functional>

class QGroupBox;
class QLabel;
class QRadioButton;
class TCoatedObjDataSet;
class TDataSource;
class TDBEditorFixedStates;

class TBudgetConversion : public TCoatedObject
{
    K_COATED(TBudgetConversion, TCoatedObject)
public:
    double ConversionCoef = 1;
    TId MoneyType = 0;
    qint32 PeriodicityDays = 0;
    qint32 PeriodType = bptMonth;
    TCurrency RoundValue = TCurrency::FromDouble(0.01);

    static void Published(TPublisher<TBudgetConversion> &p)
    {
        p.Field("ConversionCoef", &TBudgetConversion::ConversionCoef);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TBudgetConversion::MoneyType);
        p.Field("PeriodicityDays", &TBudgetConversion::PeriodicityDays);
        p.Field("PeriodType", &TBudgetConversion::PeriodType);
        p.Field<pt::TSum>("RoundValue", &TBudgetConversion::RoundValue);
    }

    // Told of every change of an attribute.
    std::function<void(const QString &name)> OnAttrChanged;
    void AttrChanged(int index) override;
};

enum TBudgetConversionKind { bckPeriodType = 0, bckMoneyType, bckCustom };

// What the dialog needs of the budget card that opens it.
class IBudgetConvertOwner : public virtual IInterface
{
public:
    virtual TBudget *GetConvertedBudget() = 0;
    // The card's data of the budget (its name is shown; its changes recompute the coefficient); may be nil.
    virtual TDataSource *GetBudgetDataSource() = 0;
    // Recomputes and redraws the budget lines after a conversion.
    virtual void BudgetConverted() = 0;
};

// Approximate days of a period: a month is 30.4375 days, a year 365.25.
double BudgetPeriodApproxDays(qint32 periodType, double periodicityDays);
// The coefficient of a period-type or money-type conversion, Days standing for the conversion's period length.
double BudgetConversionCoef(const TBudget &budget, const TBudgetConversion &conversion, TBudgetConversionKind kind,
                            const TVariant &days);
// The amount rounded to cents, then to a multiple of the step (whole cents), halves away from zero.
double RoundBudgetAmount(double value, double step);
// Scales the fixed amounts and takes over the new period or money type.
void ApplyBudgetConversion(TBudget &budget, const TBudgetConversion &conversion, TBudgetConversionKind kind);

class TfrmBudgetConvertDlg : public TfrmGenericMDIDlg
{
    Q_OBJECT
public:
    explicit TfrmBudgetConvertDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmBudgetConvertDlg() override;

    QLabel *lblBudget;
    TDBEditorText *edBudget;
    QGroupBox *gbConversionType;
    QRadioButton *rbChangePeriodType;
    QLabel *lblPeriodType;
    TDBEditorFixedStates *edPeriodType;
    QLabel *lblPeriodicityDays;
    TDBEditorNumeric *edPeriodicityDays;
    QLabel *lblDays;
    QRadioButton *rbChangeMoneyType;
    QLabel *lblMoneyType;
    TDBEditorLookup *edMoneyType;
    QRadioButton *rbCustomConversion;
    QLabel *lblConversionCoef;
    TDBEditorNumeric *edConversionCoef;
    QGroupBox *gbRound;
    QList<QRadioButton *> RoundButtons; // tags -2 .. 3, then rbRoundCustom
    QRadioButton *rbRoundCustom;
    QLabel *lblRoundValue;
    TDBEditorNumeric *edRoundValue;
    TCoatedObjDataSet *codConversion;
    TDataSource *dsConversion;
    // The card's budget dataset (or, from a card that gives none, one of the dialog's own over the budget).
    TDataSource *dsBudget;

    TBudgetConversion *Conversion() const { return m_conversion.get(); }
    TBudgetConversionKind Kind() const;
    void UpdateCoef(const TVariant &days);

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void DoOK() override;

private:
    IBudgetConvertOwner *Owner() const;
    void UpdateEditors();
    void UpdateRounding();
    void ConversionChanged(const QString &name);

    std::unique_ptr<TBudgetConversion> m_conversion;
    std::unique_ptr<class TEventDataLink> m_budgetLink;
    TCoatedObjDataSet *m_ownBudgetData = nullptr;
    bool m_updating = false;
};
