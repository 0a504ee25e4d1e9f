/*
 * Fills StoredReport.ReportFilterRegCode, the column step 1.4.20 adds, by looking up the filter
 * class for a report type and storing that class's code. The pairs come from ReportFilterClasses,
 * and Execute runs one prepared UPDATE per pair.
 */
#include "UVLDBUpdate1_4_21.h"

#include "UKCoatedObjectRegistry.h"
#include "UKTranslate.h"

const QList<QPair<QString, QString>> &ReportFilterClasses()
{
    // Built on the first call and kept, so the returned reference stays valid. Report types are
    // unique here, but filter classes are not: the account, commodity and organization reports
    // share one class and therefore one code.
    static const QList<QPair<QString, QString>> classes = {
        {QStringLiteral("AccountBalanceReportDlg"), QStringLiteral("TAccountBalanceReportFilter")},
        {QStringLiteral("AccountRemainsReportDlg"), QStringLiteral("TAccountRemainsFilter")},
        {QStringLiteral("CashFlowReportDlg"), QStringLiteral("TCashFlowReportFilter")},
        {QStringLiteral("CreditReportDlg"), QStringLiteral("TCreditReportFilter")},
        {QStringLiteral("IncomeExpenseByAccountReportDlg"), QStringLiteral("TIncomeExpenseByReferenceReportFilter")},
        {QStringLiteral("IncomeExpenseByCommReportDlg"), QStringLiteral("TIncomeExpenseByReferenceReportFilter")},
        {QStringLiteral("IncomeExpenseByOrganizationReportDlg"),
         QStringLiteral("TIncomeExpenseByReferenceReportFilter")},
        {QStringLiteral("IncomeExpenseByUserVLReportDlg"), QStringLiteral("TIncomeExpenseReportFilter")},
        {QStringLiteral("IncomeExpenseDetailedReportDlg"), QStringLiteral("TIncomeExpenseDetailedReportFilter")},
        {QStringLiteral("IncomeExpenseDynamicsReportDlg"), QStringLiteral("TIncomeExpenseDynamicsReportFilter")},
        {QStringLiteral("MoneyTypeRateDynamicsReportDlg"), QStringLiteral("TMoneyTypeRateDynamicsReportFilter")},
        {QStringLiteral("PriceDynamicsReportDlg"), QStringLiteral("TPriceDynamicsReportFilter")},
    };
    return classes;
}

TDBUpdate1_4_21::TDBUpdate1_4_21()
    : TDBUpdateStep(1, 4, 21, true)
{
}

QString TDBUpdate1_4_21::GetDescription()
{
    return KTr("Коды классов фильтров в хранимых отчетах");
}

void TDBUpdate1_4_21::Execute()
{
    // Prepared once and run for each pair with new values. Stored reports whose type is not in the
    // list keep the code they have, which is null after step 1.4.20.
    IQueryPtr update = PrepareStepSQL(QStringLiteral("UPDATE StoredReport SET ReportFilterRegCode = :Code "
                                                     "WHERE ReportType = :ReportType"));
    for (const auto &[reportType, filterClass] : ReportFilterClasses()) {
        // Unsigned, as the codes are 16-bit values: 64425, never -1111.
        update->SetParamValueByName(QStringLiteral("Code"), int(ClassCodeOf(filterClass)));
        update->SetParamValueByName(QStringLiteral("ReportType"), reportType);
        // A report type that no stored report uses simply matches no row.
        update->Execute();
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_21> UVLDBUpdate1_4_21Registered;
} // namespace
