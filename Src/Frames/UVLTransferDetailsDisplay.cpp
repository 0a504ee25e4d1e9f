/*
 * Paints a transfer as two columns, the source account on the left and the destination on the
 * right. The box stores no figures: each paint asks OnGetDetails, which takes the display's
 * current object and lets the concrete display's FillDetails copy its values. MakeTexts then turns
 * them into strings. Updating the box is therefore enough to show another operation.
 */
#include "UVLTransferDetailsDisplay.h"

#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKRegistryItemDM.h"
#include "UKRegistryTypes.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAccount.h"
#include "UVLRefBookRegistry.h"
#include "UVLRegistryTypes.h"

#include <QPainter>

QColor DetailsBoxFontColor()
{
    return QColor(0x44, 0x44, 0x44);
}

TId DetailsBoxMoneyTypeOfAccount(TId account)
{
    if (account == 0)
        return 0;
    // When the account registry has a lookup its answer is final, and a failed lookup gives 0.
    // GetAccountMoneyType serves only when there is no such item or lookup.
    if (TRegistryItem *item = GetRegistryItemOfClass(TAccount::StoredClass()))
        if (const IRepositoryLookupPtr &lookup = item->RepositoryLookup())
        {
            TVariant value;
            if (lookup->LookupValue(TVariant(account), QStringLiteral("MoneyType"), value))
                return value.IsNull() ? 0 : value.AsInt64();
            return 0;
        }
    return GetAccountMoneyType(account);
}

TTransferDetailsBox::TTransferDetailsBox(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TransferDetailsBox"));
}

// Amount and fee carry the source account's money sign, the arrived amount that of the
// destination, since an exchange may join two currencies. A fee of 5 on 200 gives 5 / 200 * 100 =
// 2.5 percent.
TTransferDetailsBox::TTexts TTransferDetailsBox::MakeTexts(const TTransferDetails &d)
{
    TTexts t;
    const auto name = [](TId account) {
        return account ? DataModule<TdmAccountRegistry>()->rrtAccount->DisplayText(TVariant(account)) : QString();
    };
    const QString sourceSign = MoneyTypeSignText(DetailsBoxMoneyTypeOfAccount(d.Source));
    t.Source = name(d.Source);
    t.Amount = Format(u"%s %s", {MoneyDisplayText(d.Amount), sourceSign});
    const QString percent =
        DataModule<TdmVLRegistryTypes>()->Percentage->DisplayText(TVariant(SafeDivide(d.Fee, d.Amount) * 100));
    t.Fee = Format(KTr("%s %s (%s от снято)"), {MoneyDisplayText(d.Fee), sourceSign, percent});
    t.Dest = name(d.Dest);
    t.DestAmount =
        Format(u"%s %s", {MoneyDisplayText(d.DestAmount), MoneyTypeSignText(DetailsBoxMoneyTypeOfAccount(d.Dest))});
    return t;
}

void TTransferDetailsBox::paintEvent(QPaintEvent *)
{
    // Without a handler, or without an object, the details keep their zero defaults and the
    // account names stay empty.
    TTransferDetails details;
    if (OnGetDetails)
        OnGetDetails(this, details);
    const TTexts t = MakeTexts(details);
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(DetailsBoxFontColor());
    p.setFont(font());
    const QFontMetrics fm(font());
    const int margin = 4;
    // Rows are at least 17 pixels high even with a small font; row 1 then starts at 4 + 17 = 21.
    const int h = qMax(fm.height(), 17);
    const int w = 40 * fm.horizontalAdvance(QLatin1Char('0'));
    const QString lSource = KTr("Со счета: "), lAmount = KTr("Снято: "), lFee = KTr("Комиссия: ");
    const QString lDest = KTr("На счет: "), lDestAmount = KTr("Начислено: ");
    const int l = qMax(fm.horizontalAdvance(lSource), qMax(fm.horizontalAdvance(lAmount), fm.horizontalAdvance(lFee)));
    // The right column starts 64 pixels after the left one ends. With digits 7 pixels wide, w is
    // 280 and r is 4 + 280 + 64 = 348.
    const int r = margin + w + 64;
    const int rl = qMax(fm.horizontalAdvance(lDest), fm.horizontalAdvance(lDestAmount));
    const auto line = [&](int x, int row, int right, const QString &text, bool elide = false) {
        // A caption wider than its column would make the width negative, so it is held at 0.
        const int width = qMax(right - x, 0);
        p.drawText(QRect(x, margin + row * h, width, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   elide ? fm.elidedText(text, Qt::ElideRight, width) : text);
    };
    line(margin, 0, margin + l, lSource);
    line(margin + l, 0, margin + w, t.Source, true);
    line(margin, 1, margin + l, lAmount);
    line(margin + l, 1, margin + w, t.Amount);
    line(margin, 2, margin + l, lFee);
    // The fee text starts right after its own caption, not at the common offset l, and may run to
    // the right edge because the right column has no third row.
    line(margin + fm.horizontalAdvance(lFee), 2, r + w, t.Fee);
    line(r, 0, r + rl, lDest);
    line(r + rl, 0, r + w, t.Dest, true);
    line(r, 1, r + rl, lDestAmount);
    line(r + rl, 1, r + w, t.DestAmount);
}

QWidget *TTransferDetailsDisplay::CreateControl(TTransactionDetailsDisplay *display)
{
    auto *box = new TTransferDetailsBox(display->Panel());
    box->Display = display;
    // The lambda keeps plain pointers to both displays, so they must outlive the box;
    // TTransactionDetailsDisplay deletes its controls in its destructor.
    box->OnGetDetails = [this, display](TTransferDetailsBox *, TTransferDetails &details) {
        if (TStoredObject *obj = display->GetObject())
            FillDetails(obj, details);
    };
    return box;
}

#include "moc_UVLTransferDetailsDisplay.cpp"
