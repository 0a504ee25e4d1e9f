/*
 * Builds the account balance report as a query over the account table, with the base report class
 * driving the steps. AfterPrepare names the fields and decides how rows are grouped and sorted,
 * and DoPrepareSelect narrows the query to the chosen accounts. DoBeforeFilter then prepares the
 * id set and column index that FilterRow uses on each row, so it has to run first. DoAfterLoad
 * finally turns the loaded balances into the filter's money type, if one is set.
 */
#include "UVLAccountBalanceReportData.h"

#include "UKClassifier.h"
#include "UKCoatedObjectRegistry.h"
#include "UKRegistryItemDM.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLAccount.h"
#include "UVLAccountGroup.h"
#include "UVLIncomeExpenseReportData.h"
#include "UVLMoneyTypeRateGetter.h"
#include "UVLRefBookRegistry.h"
#include "UVLReportUtil.h"

#include <cmath>

namespace {
const TCoatedClassRegistrar<TAccountBalanceReportFilter> UVLAccountBalanceReportFilterRegistrar;
} // namespace

TAccountBalanceReportData::TAccountBalanceReportData()
    : m_classifier(TClassifier::Create(TAccountGroup::StaticClass(), nullptr))
{
}

TAccountBalanceReportData::~TAccountBalanceReportData() = default;

QString TAccountBalanceReportData::Title()
{
    return KTr("Остатки на счетах");
}

void TAccountBalanceReportData::DefineParts(TQueryParts &parts)
{
    parts.AddPart()->Rec.From = TAccount::GetTableName();
}

void TAccountBalanceReportData::DoPrepareSelect(ISelectQueryText &select, const TQueryColumnMap &columnMap)
{
    TReportData::DoPrepareSelect(select, columnMap);
    // The list condition joins what the base class has already put into the query, so the base
    // call must come first. FilterRow tests the same list again on the rows.
    select.SetWhere(AndConditions(select.Where(), ReportShortListCondition(QStringLiteral("Id"), Filter()->Accounts)));
}

void TAccountBalanceReportData::AfterPrepare()
{
    TReportData::AfterPrepare();
    TAccountBalanceReportFilter *f = Filter();
    const QString parent = QStringLiteral("Parent"), parentName = QStringLiteral("Parent.Name"),
                  balance = QStringLiteral("Balance");
    AddFields({QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("MoneyType"),
               QStringLiteral("MoneyType.Sign"), balance, parent, parentName});
    // Both conversions take the same classifier and GroupLevel, so the group id and the group name
    // of a row stay in step.
    SetConversion(parent, std::make_shared<TParentFieldConversion>(Classifier(), parent, f->GroupLevel));
    SetConversion(parentName,
                  std::make_shared<TParentNameFieldConversion>(
                      Classifier(), DataModule<TdmAccountGroupRegistry>()->riRepository->RepositoryLookup(), parent,
                      f->GroupLevel));
    AddAggregate(balance, std::make_shared<TRoundedSumAggregate>(-2));
    const bool byGroup = f->Groupping == abrgAccountGroup;
    AddGroupField(byGroup ? parent : QStringLiteral("Id"));
    // Parent follows Parent.Name so that two groups of the same name do not mix their rows. A
    // printed report by account, sorted by balance and without a money type, sorts by Parent.Name,
    // Parent, MoneyType.Sign, MoneyType, Balance.
    if ((ForReport && !byGroup) || (byGroup && f->Sorting == abrsName)) {
        AddSortField(parentName);
        AddSortField(parent);
    }
    if (f->Sorting == abrsName)
        AddSortField(QStringLiteral("Name"));
    // Without a target money type, amounts in different money types must not be added, so
    // MoneyType splits the groups. It also precedes Balance in the sort, which keeps balances
    // compared within one money type.
    if (f->MoneyType == 0) {
        AddGroupField(QStringLiteral("MoneyType"));
        AddSortField(QStringLiteral("MoneyType.Sign"));
        AddSortField(QStringLiteral("MoneyType"));
    }
    if (f->Sorting == abrsBalance)
        AddSortField(balance);
}

void TAccountBalanceReportData::DoBeforeFilter()
{
    TReportData::DoBeforeFilter();
    // The list is parsed and the column looked up once here, not again for each row. An empty set
    // lets rows of all accounts through.
    m_accounts = ReportIdSet(Filter()->Accounts);
    m_idColumn = FieldIndex(QStringLiteral("Id"));
}

void TAccountBalanceReportData::FilterRow(TAttrList &row, bool &keep)
{
    TReportData::FilterRow(row, keep);
    keep = keep && (m_accounts.isEmpty() || m_accounts.contains(row.GetValue(m_idColumn).AsInt64()));
}

void TAccountBalanceReportData::DoAfterLoad()
{
    TReportData::DoAfterLoad();
    // Zero means no conversion: the balances stay in the accounts' own money types.
    const TId target = Filter()->MoneyType;
    if (target == 0)
        return;
    TMoneyTypeRateGetter getter(target);
    const TDateTime today = Date();
    const int balance = FieldIndex(QStringLiteral("Balance")), moneyType = FieldIndex(QStringLiteral("MoneyType")),
              sign = FieldIndex(QStringLiteral("MoneyType.Sign"));
    const QString targetSign = DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign->DisplayText(TVariant(target));
    for (int i = 0; i < RowCount(); ++i) {
        TAttrList *row = GetRow(i);
        // An empty account needs no rate.
        const double amount = row->GetValue(balance).AsDouble();
        if (std::abs(amount) > 0.00001)
            row->SetValue(balance, ConvertSum(amount, getter.GetRate(today, row->GetValue(moneyType).AsInt64())));
        // The row's own money type is needed for the rate above, so it is overwritten after the
        // conversion. Rows with an empty balance get the target type and sign too.
        row->SetValue(moneyType, TVariant(target));
        row->SetValue(sign, targetSign);
    }
}
