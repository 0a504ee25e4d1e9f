/*
 * Prepares the data of two credit charts: the running debt balance over time, and the principal
 * and interest of the payments. Each chart works on its own copy of the credit, where payments are
 * dropped, added and merged. The constructors shape that copy first and call InitPeriod last,
 * because the default period comes from the payments that remain. GetBaseQuery of each derived
 * class then turns the payments into rows, and GetQuery narrows them to the current period.
 */
#include "UVLCreditGraphData.h"

#include "UKRegistry.h"
#include "UKStorageUtil.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCredit.h"

#include <cmath>
#include <functional>

namespace {

// The new credit has the exact class of the given one and belongs to the same storage. That class
// is known to descend from TCredit, which is what the static_cast relies on.
std::unique_ptr<TCredit> UVLCreditGraphNewCredit(const TCredit &like)
{
    std::unique_ptr<TStoredRecord> record = like.GetStoredClass()->CreateInStorage(GetStorage(like.Storage()));
    return std::unique_ptr<TCredit>(static_cast<TCredit *>(record.release()));
}

// AssignFrom edits the target directly, so the credit's reactions recompute the
// rate and the payment from half-copied terms (the payment count still empty
// when the payment arrives). The terms are then put back as the source has them,
// with the date and the debt's owner that a copy command leaves out.
void UVLCreditGraphAssign(TCredit &target, const TCredit &source)
{
    target.AssignFrom(source);
    const TAttrsInfo &info = target.AttrsInfo();
    // This pass must follow AssignFrom, or the reactions it triggers would overwrite the restored
    // terms.
    for (int i = 0; i < info.Values.Count(); ++i)
        if (const TAttrInfo *attr = info.Values.At(i); !attr->ReadOnly)
            target.SetDerivedAttrValue(attr->Name, source.GetAttrValue(attr->Name));
}

std::unique_ptr<TCredit> UVLCreditGraphCopy(const TCredit &source)
{
    // Loading comes before copying, since the later steps count and read only loaded payments.
    source.Payments()->LoadAll();
    std::unique_ptr<TCredit> copy = UVLCreditGraphNewCredit(source);
    UVLCreditGraphAssign(*copy, source);
    return copy;
}

void UVLCreditGraphRemoveIf(TCredit &credit, const std::function<bool(const TCreditPayment *)> &drop)
{
    TCreditPayments *list = credit.Payments();
    // Runs backwards because a deletion moves the later items down by one; a forward loop would
    // skip the item after each deleted one.
    for (int i = list->LoadedCount() - 1; i >= 0; --i)
        if (drop(list->Payment(i)))
            list->Delete(i);
}

// Takes the last item as the latest, so it relies on the list being in date order. Without
// payments it returns false and leaves the date untouched.
bool UVLCreditGraphLastDate(const TCredit &credit, TDateTime &date)
{
    TCreditPayments *list = credit.Payments();
    if (list->LoadedCount() == 0)
        return false;
    date = list->Payment(list->LoadedCount() - 1)->PaymentDate();
    return true;
}

// A payment that only moves the line to a date: the last one's status, no sums.
void UVLCreditGraphAppendClosing(TCredit &credit, TDateTime endDate)
{
    TCreditPayments *list = credit.Payments();
    const int n = list->LoadedCount();
    if (n == 0)
        return;
    const qint32 status = list->Payment(n - 1)->Status();
    // If the last payment already falls on endDate, this makes a second one on that day, which
    // MergeSameDayPayments later folds into the first.
    auto *p = static_cast<TCreditPayment *>(list->Add());
    p->SetAttrValue(QStringLiteral("PaymentDate"), endDate);
    p->SetAttrValue(QStringLiteral("Status"), status);
    p->SetAttrValue(QStringLiteral("Increase"), 0.0);
}

// The sum given becomes a payment on the credit date, so the line starts at 0 and rises there.
void UVLCreditGraphInsertOpening(TCredit &credit)
{
    // An amount below 0.00001 counts as zero, and then there is nothing to open with.
    if (std::fabs(credit.CreditSum().ToDouble()) < 0.00001)
        return;
    TCreditPayments *list = credit.Payments();
    for (int i = 0; i < list->LoadedCount(); ++i)
    {
        const TCreditPayment *at = list->Payment(i);
        // The opening goes before the first payment on or after the credit date, which keeps the
        // date order. With a credit date of 5 March and payments on 1 and 20 March it lands at
        // index 1. If no payment is that late, the list and CreditSum stay as they are.
        if (at->PaymentDate() < credit.CreditDate)
            continue;
        const qint32 status = at->Status();
        auto *p = static_cast<TCreditPayment *>(list->Insert(i));
        p->SetAttrValue(QStringLiteral("PaymentDate"), credit.CreditDate);
        p->SetAttrValue(QStringLiteral("Status"), status);
        p->SetAttrValue(QStringLiteral("Increase"), credit.CreditSum().ToDouble());
        // The sum now sits in the payment, so it is cleared here; left in both places, the same
        // money would be entered twice.
        credit.SetAttrValue(QStringLiteral("CreditSum"), 0.0);
        return;
    }
}

// Only extends the range, treating a null bound as not yet set. With begin at 5 March and payments
// from 1 to 20 March, begin moves to 1 March. An empty list changes nothing, and the first and
// last items are taken as the date limits.
void UVLCreditGraphWiden(const TCredit &credit, TVariant &begin, TVariant &end)
{
    TCreditPayments *list = credit.Payments();
    if (list->LoadedCount() == 0)
        return;
    const TDateTime first = list->Payment(0)->PaymentDate();
    const TDateTime last = list->Payment(list->LoadedCount() - 1)->PaymentDate();
    if (begin.IsNull() || first < begin.AsDateTime())
        begin = TVariant(first);
    if (end.IsNull() || last > end.AsDateTime())
        end = TVariant(last);
}

QString UVLCreditGraphFormat(const TRegistryItem *item, const char *attrName)
{
    const TRegistryAttr *attr = item ? item->FindAttr(QLatin1String(attrName)) : nullptr;
    // A missing item, a missing attribute and an attribute that is not a float all end as a null
    // pointer here and give an empty format.
    if (auto *type = dynamic_cast<TRegistryFloat *>(attr ? attr->AttrType() : nullptr))
        return type->GetDisplayFormat();
    return QString();
}

TRegistryItem *UVLCreditGraphItem(const TStoredRecordClass *cls)
{
    return GetRegistry().FindItem(cls->GetTableName());
}

} // namespace

// ---- base

TCreditGraphData::TCreditGraphData(const TCredit &credit)
    : m_credit(UVLCreditGraphCopy(credit))
{
}

TCreditGraphData::~TCreditGraphData() = default;

void TCreditGraphData::InitPeriod()
{
    GetDefaultPeriod(m_begin, m_end);
}

void TCreditGraphData::SetPeriod(const TVariant &begin, const TVariant &end)
{
    m_begin = begin;
    m_end = end;
}

void TCreditGraphData::GetDefaultPeriod(TVariant &begin, TVariant &end)
{
    // Starting from null means that a credit without payments leaves both ends open, and GetQuery
    // then filters nothing out.
    begin = TVariant::Null();
    end = TVariant::Null();
    UVLCreditGraphWiden(*m_credit, begin, end);
}

QString TCreditGraphData::GetCaption()
{
    QString title;
    GetGraphTitle(title);
    return title;
}

bool TCreditGraphData::GetXField(QString &name, bool &isNumeric)
{
    name = QStringLiteral("PaymentDate");
    isNumeric = true;
    return true;
}

void TCreditGraphData::GetQuery(IQueryPtr &query)
{
    IQueryPtr base;
    GetBaseQuery(base);
    const IMetaDataPtr meta = base->GetMetaData();
    // The column is looked up by name because its position differs: second in the balance rows,
    // first in the payment rows.
    const int dateColumn = meta->FieldIndex(QStringLiteral("PaymentDate"));
    TVariantDynMatrix rows;
    base->Execute();
    while (base->Next())
    {
        const TVariant date = base->GetValue(dateColumn);
        // Bounds are inclusive and a null bound is open. A row without a date is dropped as soon
        // as either bound is set.
        if (!m_begin.IsNull() && (date.IsNull() || date.AsDateTime() < m_begin.AsDateTime()))
            continue;
        if (!m_end.IsNull() && (date.IsNull() || date.AsDateTime() > m_end.AsDateTime()))
            continue;
        TVariantDynArray row;
        for (int i = 0; i < meta->FieldCount(); ++i)
            row << base->GetValue(i);
        rows << row;
    }
    // Reusing the metadata keeps the columns and types exactly as GetBaseQuery defined them.
    query = std::make_shared<TUserDefinedQuery>(meta, rows);
}

// Folds payments of one date into the first of them. Walking from the end lets the sums cascade:
// principals 10, 20 and 30 on one day become 10 and 50, then 60. Only neighbours are compared, so
// equal dates must stand next to each other.
void TCreditGraphData::MergeSameDayPayments(TCredit &credit, bool increases)
{
    TCreditPayments *list = credit.Payments();
    for (int i = list->LoadedCount() - 1; i > 0; --i)
    {
        TCreditPayment *cur = list->Payment(i);
        TCreditPayment *prev = list->Payment(i - 1);
        if (cur->PaymentDate() != prev->PaymentDate())
            continue;
        const auto add = [prev, cur](const QString &name, TCurrency sum) {
            // Two Null parts stay Null.
            if (!prev->IsAttrNull(name) || !cur->IsAttrNull(name))
                prev->SetAttrValue(name, sum.ToDouble());
        };
        add(QStringLiteral("Principal"), prev->Principal() + cur->Principal());
        add(QStringLiteral("Interest"), prev->Interest() + cur->Interest());
        // Without this flag the later payment's Increase is lost with its deletion; the payments
        // chart reads only principal and interest.
        if (increases)
            add(QStringLiteral("Increase"), prev->Increase() + cur->Increase());
        // Deleting comes last because the sums above still read from this payment.
        list->Delete(i);
    }
}

// ---- debt dynamics

TCreditBalanceDynamicsGraphData::TCreditBalanceDynamicsGraphData(const TCredit &credit)
    : TCreditGraphData(credit)
    , m_initial(UVLCreditGraphNewCredit(credit))
{
    TCredit &copy = *Credit();
    // Undated payments have no place on a time axis and are removed before any date is compared.
    UVLCreditGraphRemoveIf(copy, [](const TCreditPayment *p) { return !p->IsDated(); });
    // Without automatic payments m_initial gets no schedule, and the steps below add nothing to an
    // empty list, so the second line has no points.
    if (copy.AutoBuildPayments)
    {
        UVLCreditGraphAssign(*m_initial, copy);
        // The copied payments are cleared so that the schedule is built from the credit's terms
        // alone.
        m_initial->Payments()->Clear();
        m_initial->RebuildPayments(false);
    }
    // Both lines run to one common end, the latest of Date() and their last payments. If Date() is
    // 10 March and the last payments are on 1 March and 20 June, both close on 20 June.
    TDateTime endDate = Date();
    for (const TCredit *c : {static_cast<const TCredit *>(&copy), static_cast<const TCredit *>(m_initial.get())})
        if (TDateTime last; UVLCreditGraphLastDate(*c, last) && last > endDate)
            endDate = last;
    for (TCredit *c : {&copy, m_initial.get()})
    {
        // The closing payment goes first so that the opening can find a payment to stand before
        // even when the real ones all precede the credit date. Merging goes last because either
        // addition may share its day with an existing payment.
        UVLCreditGraphAppendClosing(*c, endDate);
        UVLCreditGraphInsertOpening(*c);
        MergeSameDayPayments(*c, true);
    }
    // Called here and not in the base constructor, where m_initial would not exist yet and the
    // lists would not be in their final shape.
    InitPeriod();
}

TCreditBalanceDynamicsGraphData::~TCreditBalanceDynamicsGraphData() = default;

void TCreditBalanceDynamicsGraphData::GetGraphTitle(QString &title)
{
    title = Format(KTr("Динамика остатка долга (%s)"), {Credit()->Name});
}

void TCreditBalanceDynamicsGraphData::GetDefaultPeriod(TVariant &begin, TVariant &end)
{
    TCreditGraphData::GetDefaultPeriod(begin, end);
    // Widens the base result, so the period covers both lines.
    UVLCreditGraphWiden(*m_initial, begin, end);
}

void TCreditBalanceDynamicsGraphData::GetBaseQuery(IQueryPtr &query)
{
    TVariantDynMatrix rows;
    qint32 graphType = 0;
    // The position in this list becomes GraphType, 0 for the credit as it stands and 1 for the
    // rebuilt schedule; GetGraphInfo depends on the same numbers.
    for (const TCredit *c : {static_cast<const TCredit *>(Credit()), static_cast<const TCredit *>(m_initial.get())})
    {
        TCreditPayments *list = c->Payments();
        for (int i = 0; i < list->LoadedCount(); ++i)
        {
            const TCreditPayment *p = list->Payment(i);
            rows << TVariantDynArray{TVariant(graphType), p->GetAttrValue(QStringLiteral("PaymentDate")),
                                     TVariant(p->RunBal().ToDouble())};
        }
        ++graphType;
    }
    query = std::make_shared<TUserDefinedQuery>(
        std::make_shared<TUserDefinedMetaData>(
            QStringList{QStringLiteral("GraphType"), QStringLiteral("PaymentDate"), QStringLiteral("RunBal")},
            QList<TAttrType>{atInteger, atDateTime, atFloat}),
        rows);
}

void TCreditBalanceDynamicsGraphData::GetGraphInfo(const TVariantDynArray &keyValues, const QString &, QString &title,
                                                   quint32 &, TChartTypes &)
{
    // The first key value is the GraphType; a missing or null key counts as the current line.
    const bool current = keyValues.isEmpty() || keyValues.first().IsNull() || keyValues.first().AsInteger() == 0;
    title = current ? KTr("Текущий") : KTr("Первоначальный");
}

void TCreditBalanceDynamicsGraphData::GetValueFormats(QStringList &formats)
{
    // RunBal is the only value column, and it is shown in the format of the credit's Balance
    // attribute.
    formats = {UVLCreditGraphFormat(UVLCreditGraphItem(Credit()->GetStoredClass()), "Balance")};
}

// ---- payments

TCreditPaymentProportionGraphData::TCreditPaymentProportionGraphData(const TCredit &credit)
    : TCreditGraphData(credit)
{
    TCredit &copy = *Credit();
    // Captions and formats come from the registry item of the payment class. It may be null, which
    // the later uses check for.
    m_paymentItem = UVLCreditGraphItem(copy.Payments()->StoredItemClass());
    UVLCreditGraphRemoveIf(copy, [](const TCreditPayment *p) {
        return !p->IsDated() || std::fabs(p->TotalPaid().ToDouble()) < 0.00001;
    });
    // Merging follows the removal, so dropped payments take no part in the daily sums.
    MergeSameDayPayments(copy, false);
    InitPeriod();
}

void TCreditPaymentProportionGraphData::GetGraphTitle(QString &title)
{
    title = Format(KTr("Динамика платежей (%s)"), {Credit()->Name});
}

void TCreditPaymentProportionGraphData::GetBaseQuery(IQueryPtr &query)
{
    TVariantDynMatrix rows;
    TCreditPayments *list = Credit()->Payments();
    for (int i = 0; i < list->LoadedCount(); ++i)
    {
        const TCreditPayment *p = list->Payment(i);
        // The sums are read as attribute values, so a null principal or interest stays null in the
        // row.
        rows << TVariantDynArray{p->GetAttrValue(QStringLiteral("PaymentDate")),
                                 p->GetAttrValue(QStringLiteral("Principal")),
                                 p->GetAttrValue(QStringLiteral("Interest"))};
    }
    query = std::make_shared<TUserDefinedQuery>(
        std::make_shared<TUserDefinedMetaData>(
            QStringList{QStringLiteral("PaymentDate"), QStringLiteral("Principal"), QStringLiteral("Interest")},
            QList<TAttrType>{atDateTime, atFloat, atFloat}),
        rows);
}

void TCreditPaymentProportionGraphData::GetGraphInfo(const TVariantDynArray &, const QString &valueField,
                                                     QString &title, quint32 &, TChartTypes &)
{
    const TRegistryAttr *attr = m_paymentItem ? m_paymentItem->FindAttr(valueField) : nullptr;
    // A field unknown to the registry is titled with its own name.
    title = attr ? attr->Caption : valueField;
}

void TCreditPaymentProportionGraphData::GetValueFormats(QStringList &formats)
{
    // The order follows the value columns of GetBaseQuery, principal before interest.
    formats = {UVLCreditGraphFormat(m_paymentItem, "Principal"), UVLCreditGraphFormat(m_paymentItem, "Interest")};
}
