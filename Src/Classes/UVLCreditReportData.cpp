/*
 * Builds the credit report's rows from two query parts, one over borrowings and one over lendings,
 * told apart by the number in "ObjType". The id lists of the filter work twice: as SQL conditions
 * when the parts are defined, and again row by row against sets of ids. Those sets and the column
 * indexes are prepared in DoBeforeFilter, which therefore has to run before the first FilterRow.
 * After loading, the money columns become plain numbers and, if the filter names a money type, are
 * converted into it.
 */
#include "UVLCreditReportData.h"

#include "UKCoatedObjectRegistry.h"
#include "UKQueryDataGroups.h"
#include "UKRegistryItemDM.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCredit.h"
#include "UVLMoneyTypeRateGetter.h"
#include "UVLRefBookRegistry.h"

namespace {
const TCoatedClassRegistrar<TCreditReportFilter> UVLCreditReportDataFilterRegistrar;

QSet<TId> UVLCreditReportIdSet(const QString &list)
{
    // An empty list gives an empty set, which FilterRow reads as no restriction; repeated ids
    // collapse into one.
    QSet<TId> set;
    for (TId id : TextToIds(list))
        set.insert(id);
    return set;
}

// The list rebuilt from its parsed ids, so that a text that is no id list
// raises before it reaches the SQL; long lists become OR-joined IN lists.
void UVLCreditReportAddListCondition(QString &condition, const QString &field, const QString &list)
{
    AddInListCondition(condition, field, IdsToText(TextToIds(list)), 20);
}

// "COALESCE((SELECT SUM(column) ...), 0)" over the credit's payments that are not planned.
QString UVLCreditReportPaymentSum(const QString &column, const QString &paymentTable, const QString &creditTable)
{
    // SUM over no rows is NULL, and NULL would spread through CreditSum + Increase; COALESCE makes
    // it 0, so a credit without payments keeps its own sum as the total.
    return QStringLiteral("COALESCE((SELECT SUM(%1) FROM %2 WHERE Credit = %3.Id AND Status <> %4), 0)")
        .arg(column, paymentTable, creditTable)
        .arg(int(cpsPlanned));
}
} // namespace

// The filter is created with the data, so Filter() never returns null and the parts may point to
// its strings.
TCreditReportData::TCreditReportData()
    : m_filter(std::make_unique<TCreditReportFilter>())
{
}

TCreditReportData::~TCreditReportData() = default;

QString TCreditReportData::Title()
{
    return KTr("Кредиты и займы");
}

const QStringList &TCreditReportData::MoneyColumns()
{
    // DefineParts must select each of these names in both parts, as they are summed in
    // AfterPrepare and rewritten in DoAfterLoad.
    static const QStringList columns = {QStringLiteral("CreditSum"), QStringLiteral("TotalCreditSum"),
                                        QStringLiteral("Increase"),  QStringLiteral("Principal"),
                                        QStringLiteral("Interest"),  QStringLiteral("Balance")};
    return columns;
}

void TCreditReportData::DefineParts(TQueryParts &parts)
{
    struct TSource
    {
        int ObjType;
        QString CreditTable, PaymentTable;
        const QString *Ids;
    };
    const TSource sources[] = {
        {crotBorrowing, TBorrowing::GetTableName(), TBorrowingPayment::GetTableName(), &m_filter->Borrowings},
        {crotLending, TLending::GetTableName(), TLendingPayment::GetTableName(), &m_filter->Lendings},
    };
    // Both parts yield the same columns. TotalCreditSum is the credit plus its increases: 1000
    // with increases of 200 gives 1200, next to an Increase of 200.
    for (const TSource &s : sources) {
        TQueryPart *part = parts.AddPart();
        part->Rec.From = s.CreditTable;
        const auto sum = [&s](const char *column) {
            return UVLCreditReportPaymentSum(QLatin1String(column), s.PaymentTable, s.CreditTable);
        };
        // The stored sums are read as numbers here: through the credit's attributes they would come as texts.
        part->Rec.Fields = QStringLiteral("%1 ObjType, CAST(CreditSum AS DOUBLE PRECISION) CreditSum, "
                                          "CAST(Balance AS DOUBLE PRECISION) Balance, CreditSum + %2 TotalCreditSum, "
                                          "%3 Increase, %4 Principal, %5 Interest")
                               .arg(QString::number(s.ObjType), sum("Increase"), sum("Increase"), sum("Principal"),
                                    sum("Interest"));
        QString where;
        UVLCreditReportAddListCondition(where, QStringLiteral("Account"), m_filter->Accounts);
        UVLCreditReportAddListCondition(where, QStringLiteral("Organization"), m_filter->Organizations);
        UVLCreditReportAddListCondition(where, QStringLiteral("UserVL"), m_filter->UsersVL);
        UVLCreditReportAddListCondition(where, QStringLiteral("Id"), *s.Ids);
        // Closed credits are left out only here; FilterRow does not look at ActiveOnly.
        if (m_filter->ActiveOnly)
            where = AndConditions(where, QStringLiteral("IsClosed = 0"));
        part->Rec.Where = where;
    }
}

void TCreditReportData::AfterPrepare()
{
    TReportData::AfterPrepare();
    AddFields({QStringLiteral("Id"), QStringLiteral("MoneyType"), QStringLiteral("MoneyType.Sign"),
               QStringLiteral("Account"), QStringLiteral("Organization"), QStringLiteral("UserVL")});
    // The organization's id follows its name so that two organizations with the same name do not
    // mix their rows.
    for (const char *name : {"ObjType", "Organization.Name", "Organization", "Name"})
        AddSortField(QLatin1String(name));
    for (const QString &name : MoneyColumns())
        AddAggregate(name, std::make_shared<TQuerySumAggregate>());
}

void TCreditReportData::DoBeforeFilter()
{
    TReportData::DoBeforeFilter();
    m_accounts = UVLCreditReportIdSet(m_filter->Accounts);
    m_borrowings = UVLCreditReportIdSet(m_filter->Borrowings);
    m_lendings = UVLCreditReportIdSet(m_filter->Lendings);
    m_organizations = UVLCreditReportIdSet(m_filter->Organizations);
    m_users = UVLCreditReportIdSet(m_filter->UsersVL);
    // The indexes are looked up once here, which spares FilterRow a search by name for each row.
    m_accountColumn = FieldIndex(QStringLiteral("Account"));
    m_idColumn = FieldIndex(QStringLiteral("Id"));
    m_objTypeColumn = FieldIndex(QStringLiteral("ObjType"));
    m_organizationColumn = FieldIndex(QStringLiteral("Organization"));
    m_userColumn = FieldIndex(QStringLiteral("UserVL"));
}

void TCreditReportData::FilterRow(TAttrList &row, bool &keep)
{
    TReportData::FilterRow(row, keep);
    // A row the base class has rejected stays rejected.
    if (!keep)
        return;
    const auto in = [&row](const QSet<TId> &set, int column) {
        return set.isEmpty() || set.contains(row.GetValue(column).AsInt64());
    };
    const qint32 objType = row.GetValue(m_objTypeColumn).AsInteger();
    // Borrowings and lendings live in separate tables, so the same id may occur in both. The kind
    // selects the set to check: with borrowings {7} and no lendings listed, lending 7 passes
    // because its own set is empty, not because of the 7. A row of any other kind is dropped.
    const bool kind = (objType == crotBorrowing && in(m_borrowings, m_idColumn))
        || (objType == crotLending && in(m_lendings, m_idColumn));
    keep = kind && in(m_accounts, m_accountColumn) && in(m_organizations, m_organizationColumn)
        && in(m_users, m_userColumn);
}

void TCreditReportData::DoAfterLoad()
{
    TReportData::DoAfterLoad();
    const TId target = m_filter->MoneyType;
    // The sign is the same for every converted row, so it is fetched once, and not at all without
    // a target.
    const QString sign =
        target == 0 ? QString() : DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign->DisplayText(TVariant(target));
    const int moneyType = FieldIndex(QStringLiteral("MoneyType"));
    const int signColumn = FieldIndex(QStringLiteral("MoneyType.Sign"));
    QList<int> values;
    for (const QString &name : MoneyColumns())
        values << FieldIndex(name);
    for (int i = 0; i < RowCount(); ++i) {
        TAttrList &row = *GetRow(i);
        // Every money column a number, so that the template's number masks apply to stored sums too.
        const double rate = target == 0 ? 1 : GetTodayMoneyTypeRate(row.GetValue(moneyType).AsInt64(), target);
        // The rate turns one unit of the row's money into the target's: 100 at a rate of 1.5
        // becomes 150. Without a target the rate is 1 and just the change to a number remains.
        for (int column : std::as_const(values))
            row.SetValue(column, row.GetValue(column).AsDouble() * rate);
        if (target != 0) {
            // Replaced only after the rate was read from this column. Converted rows must carry
            // the target type, because the report groups by it and would otherwise list sums of
            // one currency under several.
            row.SetValue(moneyType, TVariant(target));
            row.SetValue(signColumn, sign);
        }
    }
}
