/*
 * Runs the by-commodity income and expense report for one side, cuts it to its first rows and
 * shows what share of the whole those rows make. The module makes the report data, the frame
 * copies the module's settings into it before it runs, and DoAfterExecute then makes the cut and
 * leaves TopPart and AllTotal for AfterRefresh to print under the chart or text. The income or
 * expense side comes from the module's GetSide.
 */
#include "UVLInfoIncomeExpenseTopFrame.h"

#include "UKAmountSum.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UKSysUtils.h"
#include "UVLInfoIncomeExpenseTopSettingsFrame.h"

#include <QLabel>
#include <QLayout>

std::unique_ptr<TIncomeExpenseReportData> TInfoIncomeExpenseTopModule::CreateReportData() const
{
    return std::make_unique<TInfoIncomeExpenseTopReportData>();
}

void TInfoIncomeExpenseTopReportData::DoAfterExecute()
{
    TIncomeExpenseByCommReportData::DoAfterExecute();
    // A TopCount of zero or less still keeps one row.
    const int keep = qMax(int(TopCount), 1);
    const int total = FieldIndex(QStringLiteral("Total"));
    TCurrency all, kept;
    // Goes from the last row up, so that deleting a row does not shift those still to be visited.
    // The cut is by position, which is why the sort order set in AfterReportDataCreated decides
    // what survives. With TopCount 2 and totals 500, 300 and 200, the 200 is added to all and its
    // row deleted; the second loop makes kept 800 and all 1000, so TopPart is 0.8.
    for (int i = RowCount() - 1; i >= keep; --i) {
        all += AmountKopecks(GetRow(i)->GetValue(total).AsDouble());
        DeleteRow(i);
    }
    for (int i = 0; i < RowCount(); ++i) {
        const TCurrency value = AmountKopecks(GetRow(i)->GetValue(total).AsDouble());
        kept += value;
        all += value;
    }
    // A zero sum, as with no rows, gives a share of 0 instead of a division by zero.
    TopPart = all == TCurrency() ? 0 : kept.ToDouble() / all.ToDouble();
    AllTotal = all.ToDouble();
}

TfrInfoIncomeExpenseTop::TfrInfoIncomeExpenseTop(QWidget *owner)
    : TfrInfoIncomeExpenseReport(owner)
{
    setObjectName(QStringLiteral("frInfoIncomeExpenseTop"));
    pnlTopTotalPart = new QLabel(this);
    pnlTopTotalPart->setObjectName(QStringLiteral("pnlTopTotalPart"));
    pnlTopTotalPart->setContentsMargins(4, 2, 4, 2);
    // A narrow tile wraps the line rather than cutting it.
    pnlTopTotalPart->setWordWrap(true);
    layout()->addWidget(pnlTopTotalPart);
}

IGraphDataDescriptionPtr TfrInfoIncomeExpenseTop::GetGraphDataDescription()
{
    return std::make_shared<TInfoIncomeExpenseTopGraphDataDescription>(TopData());
}

void TfrInfoIncomeExpenseTop::AfterReportDataCreated()
{
    const auto *module = static_cast<TInfoIncomeExpenseTopModule *>(Module());
    TInfoIncomeExpenseTopReportData *data = TopData();
    // Sorting by total is forced whatever the module's filter holds, because the cut in
    // DoAfterExecute means nothing under another order.
    data->ReferenceFilter()->SetAttrValue(QStringLiteral("Sorting"), qint32(ierrsTotal));
    data->Filter()->Sides = module->GetSide() == 0 ? iesIncome : iesExpense;
    data->SortDescending = module->SortOrder == iietsoDESC;
    data->TopCount = module->TopCount;
}

void TfrInfoIncomeExpenseTop::AfterRefresh()
{
    TInfoIncomeExpenseTopReportData *data = TopData();
    const TId moneyType = data->Filter()->MoneyType;
    // TopPart is a fraction, so 0.8 is printed as 80, without decimals.
    pnlTopTotalPart->setText(Format(KTr("Всего %0:s%% от общей суммы %1:s %2:s"),
                                    {QString::number(data->TopPart * 100, 'f', 0), MoneyDisplayText(data->AllTotal),
                                     MoneyTypeSign(moneyType)}));
}

TInfoWindowModuleFrameClass TInfoIncomeExpenseTopModuleGUI::GetFrameClass()
{
    return [](QWidget *owner) -> TfrInfoWindowModule * { return new TfrInfoIncomeExpenseTop(owner); };
}

TInfoWindowModuleSettingsFrameClass TInfoIncomeExpenseTopModuleGUI::GetSettingsFrameClass()
{
    return [](QWidget *owner) -> TfrInfoWindowModuleSettings * { return new TfrInfoIncomeExpenseTopSettings(owner); };
}

#include "moc_UVLInfoIncomeExpenseTopFrame.cpp"
