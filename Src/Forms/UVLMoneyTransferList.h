/*
 * Fits money transfers into the shared operation list. The filter names the two account columns
 * and the date column from which the base class builds its SQL. The form hands over that filter
 * and a totals frame through virtual methods.
 */
#pragma once
// The list of money transfers ("MoneyTransferList"): an account in the filter
// finds the transfers from it and to it.

#include "UVLHidingFrame.h"
#include "UVLOperationList.h"
#include "UVLTransferDetailsDisplay.h"

class TCoatedCollection;

class TMoneyTransferListFilter : public TOperationListFilter
{
    K_COATED(TMoneyTransferListFilter, TOperationListFilter)
public:
    static void Published(TPublisher<TMoneyTransferListFilter> &) {}
    // The base joins the columns with OR. Ids 3 and 5 give "(Source IN (:FilterSource0,
    // :FilterSource1) OR Dest IN (:FilterDest0, :FilterDest1))".
    QStringList GetAccountFields() const override { return {QStringLiteral("Source"), QStringLiteral("Dest")}; }
    QString GetDateField() const override { return QStringLiteral("TransferDate"); }
};

class TfrMoneyTransferTotals : public TfrHiding
{
    Q_OBJECT
public:
    explicit TfrMoneyTransferTotals(QWidget *parent = nullptr);
    TfrMoneyTypeTotalsGrid *frAmount;
    TfrMoneyTypeTotalsGrid *frFee;
    void SetSource(TCoatedCollection *collection);
};

class TfrmMoneyTransferList : public TfrmOperationList
{
    Q_OBJECT
public:
    using TfrmOperationList::TfrmOperationList;
    std::unique_ptr<TListFilter> CreateFilter() override { return std::make_unique<TMoneyTransferListFilter>(); }

protected:
    // The base's InitForm calls this and adds the result to the layout of the grid area.
    TfrHiding *CreateTotals() override;
};

class TMoneyTransferDetailsDisplay : public TTransferDetailsDisplay
{
public:
    void FillDetails(TCoatedObject *object, TTransferDetails &details) override;
};

void RegisterMoneyTransferList(TFormManager &manager);
