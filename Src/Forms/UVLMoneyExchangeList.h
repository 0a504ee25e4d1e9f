/*
 * Declares the exchange list, its filter, totals and details display. The form creates the filter,
 * which tells the general operation list which fields of an exchange hold its accounts and its
 * date.
 */
#pragma once
// The list of money exchanges ("MoneyExchangeList"): given, received and the
// net of both per money type.

#include "UVLHidingFrame.h"
#include "UVLOperationList.h"
#include "UVLTransferDetailsDisplay.h"

class TCoatedCollection;

class TMoneyExchangeListFilter : public TOperationListFilter
{
    K_COATED(TMoneyExchangeListFilter, TOperationListFilter)
public:
    // Empty because the filter adds no fields of its own to those of its base class.
    static void Published(TPublisher<TMoneyExchangeListFilter> &) {}
    // An exchange touches two accounts, so both fields are named, the giving one first.
    QStringList GetAccountFields() const override { return {QStringLiteral("Source"), QStringLiteral("Dest")}; }
    QString GetDateField() const override { return QStringLiteral("ExchangeDate"); }
};

class TfrMoneyExchangeTotals : public TfrHiding
{
    Q_OBJECT
public:
    explicit TfrMoneyExchangeTotals(QWidget *parent = nullptr);
    TfrMoneyTypeTotalsGrid *frSource;
    TfrMoneyTypeTotalsGrid *frDest;
    TfrMoneyTypeTotalsGrid *frTotals;
    // Binds all three grids to one collection; frTotals combines the amounts that the other two
    // show separately.
    void SetSource(TCoatedCollection *collection);
};

class TfrmMoneyExchangeList : public TfrmOperationList
{
    Q_OBJECT
public:
    using TfrmOperationList::TfrmOperationList;
    std::unique_ptr<TListFilter> CreateFilter() override { return std::make_unique<TMoneyExchangeListFilter>(); }

protected:
    TfrHiding *CreateTotals() override;
};

class TMoneyExchangeDetailsDisplay : public TTransferDetailsDisplay
{
public:
    void FillDetails(TCoatedObject *object, TTransferDetails &details) override;
};

void RegisterMoneyExchangeList(TFormManager &manager);
