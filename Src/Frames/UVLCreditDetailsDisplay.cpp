/*
 * Paints the details of a credit or of a credit payment as rows of caption and value. On each
 * paint the box takes the display's current object, GetDetailsData copies its fields into a
 * TCreditDetailsData, MakeRows turns that into text pairs and paintEvent draws them in two
 * columns. Captions come from registry attributes and names from the reference types. The static
 * initializer at the end ties borrowings and lendings to one kind of box and their payments to the
 * other.
 */
#include "UVLCreditDetailsDisplay.h"

#include "UKGUIUtils.h"
#include "UKRegistry.h"
#include "UKRegistryBinding.h"
#include "UKRegistryItemDM.h"
#include "UKStorage.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLCredit.h"
#include "UVLRefBookRegistry.h"
#include "UVLTransferDetailsDisplay.h"

#include <QPainter>

namespace {

const TRegistryAttr *UVLCreditDetailsAttr(const TRegistryItem *item, const char *name)
{
    return item ? item->FindAttr(QLatin1String(name)) : nullptr;
}

// Falls back to the attribute's own name when the class has no registry item or the item lacks the
// attribute.
QString UVLCreditDetailsCaption(const TRegistryItem *item, const char *name)
{
    const TRegistryAttr *attr = UVLCreditDetailsAttr(item, name);
    return attr ? attr->Caption : QLatin1String(name);
}

// An id of 0 means no reference and gives an empty text without a lookup.
QString UVLCreditDetailsName(const std::shared_ptr<TRegistryReferenceType> &type, TId id)
{
    return id ? type->DisplayText(TVariant(id)) : QString();
}

} // namespace

TCreditBaseDetailsBox::TCreditBaseDetailsBox(TTransactionDetailsDisplay *display, QWidget *parent)
    : QWidget(parent)
    , m_display(display)
{
}

// The account and organization rows are always there and each money item adds one: a retirement
// payment gives four rows, any other payment three.
QList<QPair<QString, QString>> TCreditBaseDetailsBox::MakeRows(const TCreditDetailsData &data)
{
    const auto colon = [](const QString &caption) { return caption + QStringLiteral(":"); };
    QList<QPair<QString, QString>> rows;
    rows.append({colon(data.AccountCaption),
                 UVLCreditDetailsName(DataModule<TdmAccountRegistry>()->rrtAccount, data.Account)});
    rows.append({colon(data.OrganizationCaption),
                 UVLCreditDetailsName(DataModule<TdmOrganizationRegistry>()->rrtOrganization, data.Organization)});
    // The sign follows the account's money type, so the sums in one box share it.
    const QString sign = MoneyTypeSignText(DetailsBoxMoneyTypeOfAccount(data.Account));
    // Each value reads as amount, sign and the article in parentheses; an item with Comm 0 ends in
    // "()".
    for (const TCreditDetailsMoneyItem &item : data.Items)
        rows.append({colon(item.Caption),
                     Format(u"%0:s %1:s (%2:s)",
                            {MoneyDisplayText(item.Amount), sign,
                             UVLCreditDetailsName(DataModule<TdmCommodityRegistry>()->rrtCommodityName, item.Comm)})});
    return rows;
}

void TCreditBaseDetailsBox::paintEvent(QPaintEvent *)
{
    // The data is gathered anew on each paint, so the box holds no copy of the object that could
    // go stale, but GetDetailsData has to stay cheap.
    TCreditDetailsData data;
    GetDetailsData(data);
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(DetailsBoxFontColor());
    p.setFont(font());
    const QFontMetrics fm(font());
    // A row is at least 17 scaled pixels high and grows with a larger font.
    const int h = qMax(fm.height(), ScaleToScreenDPI(17));
    const int m = ScaleToScreenDPI(4);
    // The caption column is 18 digits wide: with a margin of 4 and digits of 7 pixels the values
    // start at 4 + 126 = 130.
    const int split = m + 18 * fm.horizontalAdvance(QLatin1Char('0'));
    const int right = width() - m;
    const auto cell = [&](int left, int edge, int row, const QString &text) {
        // In a narrow box the value column would get a negative width: at 100 pixels wide, 96 -
        // 130 = -34 becomes 0.
        const int w = qMax(edge - left, 0);
        p.drawText(QRect(left, m + row * h, w, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(text, Qt::ElideRight, w));
    };
    const QList<QPair<QString, QString>> rows = MakeRows(data);
    for (int i = 0; i < rows.size(); ++i)
    {
        cell(m, split, i, rows.at(i).first);
        cell(split, right, i, rows.at(i).second);
    }
}

void TCreditDetailsBox::GetDetailsData(TCreditDetailsData &data)
{
    // No display, no object and an object of another class all end as null here, and the data is
    // left untouched.
    auto *credit = dynamic_cast<TCredit *>(Display() ? Display()->GetObject() : nullptr);
    if (!credit)
        return;
    const TRegistryItem *item = GetRegistryItemOfClass(credit->GetStoredClass());
    data.Account = credit->Account();
    data.AccountCaption = UVLCreditDetailsCaption(item, "Account");
    data.Organization = credit->Organization;
    data.OrganizationCaption = UVLCreditDetailsCaption(item, "Organization");
    data.Items.append({UVLCreditDetailsCaption(item, "CreditSum"), credit->CreditSum().ToDouble(), credit->Comm});
}

// A payment holds only the id of its credit, so the organization is read from the credit's table.
// The table name comes from the metadata of the Credit field, which lets one method serve both
// payment classes.
void TCreditPaymentDetailsBox::GetDetailsData(TCreditDetailsData &data)
{
    auto *payment = dynamic_cast<TCreditPayment *>(Display() ? Display()->GetObject() : nullptr);
    if (!payment)
        return;
    const TStoredRecordClass *cls = payment->GetStoredClass();
    const TRegistryItem *item = GetRegistryItemOfClass(cls);
    data.Account = payment->Account;
    data.AccountCaption = UVLCreditDetailsCaption(item, "Account");

    const IStoragePtr storage = GetStorage(payment->Storage());
    const QString creditTable =
        storage->GetMetaData(cls->GetTableName())->FieldInfo(QStringLiteral("Credit")).ReferenceTable;
    if (creditTable.isEmpty())
        m_organization = 0; // no credit table known: nothing to read
    else if (payment->Credit != m_creditId)
    {
        // A table name cannot be a bound parameter, so it is put into the text; the id is bound.
        IQueryPtr q = storage->CreateQuery(
            QStringLiteral("SELECT Organization FROM %1 WHERE Id = :Id").arg(creditTable));
        q->SetParamValueByName(QStringLiteral("Id"), TVariant(payment->Credit));
        q->Execute();
        // A credit that is not found gives 0, which is shown as an empty name.
        m_organization = q->Next() ? q->GetValue(0).AsInt64() : 0;
        // Set only after the read, so a query that throws is tried again on the next call.
        m_creditId = payment->Credit;
        ++m_reads;
    }
    data.Organization = m_organization;
    // The caption belongs to the credit's registry item, not to the payment's.
    data.OrganizationCaption = UVLCreditDetailsCaption(GetRegistry().FindItem(creditTable), "Organization");

    // A retirement splits into principal and interest, each with its own article; any other type
    // has the one increase.
    if (payment->PaymentType != cptRetirement)
        data.Items.append(
            {UVLCreditDetailsCaption(item, "Increase"), payment->Increase().ToDouble(), payment->IncreaseComm});
    else
    {
        data.Items.append(
            {UVLCreditDetailsCaption(item, "Principal"), payment->Principal().ToDouble(), payment->PrincipalComm});
        data.Items.append(
            {UVLCreditDetailsCaption(item, "Interest"), payment->Interest().ToDouble(), payment->InterestComm});
    }
}

QWidget *TCreditDetailsDisplay::CreateControl(TTransactionDetailsDisplay *display)
{
    // The panel is the Qt parent and so deletes the box.
    auto *box = new TCreditDetailsBox(display, display->Panel());
    box->setObjectName(QStringLiteral("CreditDetailsBox"));
    return box;
}

QWidget *TCreditPaymentDetailsDisplay::CreateControl(TTransactionDetailsDisplay *display)
{
    auto *box = new TCreditPaymentDetailsBox(display, display->Panel());
    box->setObjectName(QStringLiteral("CreditPaymentDetailsBox"));
    return box;
}

namespace {
// The constant exists to run the lambda during static initialization, so the registry and the
// StoredClass functions must not rely on anything set up in main.
const bool UVLCreditDetailsDisplayRegistered = [] {
    TTransactionDisplayRegistry &registry = GetTransactionDisplayRegistry();
    registry.Register(TBorrowing::StoredClass(), std::make_shared<TCreditDetailsDisplay>());
    registry.Register(TLending::StoredClass(), std::make_shared<TCreditDetailsDisplay>());
    registry.Register(TBorrowingPayment::StoredClass(), std::make_shared<TCreditPaymentDetailsDisplay>());
    registry.Register(TLendingPayment::StoredClass(), std::make_shared<TCreditPaymentDetailsDisplay>());
    return true;
}();
} // namespace

#include "moc_UVLCreditDetailsDisplay.cpp"
