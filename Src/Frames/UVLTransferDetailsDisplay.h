#pragma once
// The details of a transfer or an exchange: from which account, how much,
// the fee, to which account and how much arrived.

#include "UKType.h"
#include "UVLRefBookRegistry.h"
#include "UVLTransactionDetailsDisplay.h"

#include <QColor>
#include <QWidget>
#include <functional>

class TCoatedObject;

// The look and texts every details box shares: dark grey writing and the
// money type of an account through the account lookup (its sign and amounts:
// MoneyTypeSignText, MoneyDisplayText).
QColor DetailsBoxFontColor();
TId DetailsBoxMoneyTypeOfAccount(TId account);

struct TTransferDetails
{
    TId Source = 0;
    TId Dest = 0;
    double Amount = 0;
    double Fee = 0;
    double DestAmount = 0;
};

class TTransferDetailsBox : public QWidget
{
    Q_OBJECT
public:
    explicit TTransferDetailsBox(QWidget *parent = nullptr);

    std::function<void(TTransferDetailsBox *, TTransferDetails &)> OnGetDetails;
    TTransactionDetailsDisplay *Display = nullptr;

    // The texts the box shows: the account names, "Снято", "Комиссия" and "Начислено" values.
    struct TTexts
    {
        QString Source, Amount, Fee, Dest, DestAmount;
    };
    static TTexts MakeTexts(const TTransferDetails &details);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TTransferDetailsDisplay : public IDetailsDisplay
{
public:
    QWidget *CreateControl(TTransactionDetailsDisplay *display) override;
    virtual void FillDetails(TCoatedObject *object, TTransferDetails &details) = 0;
};
