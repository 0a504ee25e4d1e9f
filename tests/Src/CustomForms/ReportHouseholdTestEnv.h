#pragma once
// A household small enough to work every report out by hand, and every report
// dialog of the Отчеты menu over it in a small main window: the printed pages,
// the chart window and the spreadsheet export of each, as a user gets them.
//
// Two money types: Рубль ("р.") and Доллар ("$"); the dollar at 80 roubles from
// 01.01.2026 and at 90 from 01.02.2026. Accounts Кошелек and Карта in roubles,
// Валютный in dollars, all starting at 0. The documents:
//   10.01.2026 income  Кошелек  Зарплата 1 x 50 000 р.                 at Банк
//   15.01.2026 expense Кошелек  Говядина 2 кг x 450, Батон 3 шт x 40 р. at Магазин
//   20.01.2026 income  Валютный Зарплата 1 x 100 $  (8 000 р. at 80)      at Банк
//   10.02.2026 expense Валютный Разное 1 x 20 $      (1 800 р. at 90)   at Магазин
//   12.02.2026 expense Карта    Батон 2 шт x 45 р.                      at Магазин
//   15.02.2026 transfer Кошелек -> Карта 5 000 р., no fee
// Balances afterwards: Кошелек 50 000 - 1 020 - 5 000 = 43 980 р.; Карта -90 + 5 000 = 4 910 р.;
// Валютный 100 - 20 = 80 $ (7 200 р. at 90).

#include "MoneyReportDlgTestEnv.h"
#include "ReportDialogRun.h"
#include "UKApplication.h"
#include "UKDateRange.h"
#include "UKExcelData.h"
#include "UKReportPreview.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "XlsxTestReader.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QFile>
#include <functional>

class ReportHousehold : public TReportDlgTest
{
protected:
    void SetUp() override
    {
        IncomeExpenseData::SetUp();
        if (HasFatalFailure())
            return;
        SetSign(Rub, "р.");
        SetSign(Usd, "$");
        SetUnit(Beef, NewUnit("Килограмм", "кг"));
        SetUnit(Loaf, NewUnit("Штука", "шт"));
        SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
        SaveRate(Usd, Rub, 90, Day(2026, 2, 1));
        SaveItems<TIncome>(A, Day(2026, 1, 10), {{Salary, 1, 50000}}, Bank);
        SaveItems<TExpense>(A, Day(2026, 1, 15), {{Beef, 2, 450}, {Loaf, 3, 40}}, Shop);
        SaveItems<TIncome>(U, Day(2026, 1, 20), {{Salary, 1, 100}}, Bank);
        SaveItems<TExpense>(U, Day(2026, 2, 10), {{Misc, 1, 20}}, Shop);
        SaveItems<TExpense>(B, Day(2026, 2, 12), {{Loaf, 2, 45}}, Shop);
        SaveTransfer(5000, 5000, Day(2026, 2, 15));
        SetUpDialogs({"CashFlowReportDlg", "AccountRemainsReportDlg", "AccountBalanceReportDlg",
                      "IncomeExpenseDynamicsReportDlg", "IncomeExpenseDetailedReportDlg",
                      "IncomeExpenseByOrganizationReportDlg", "IncomeExpenseByUserVLReportDlg",
                      "IncomeExpenseByCommReportDlg", "IncomeExpenseByAccountReportDlg",
                      "MoneyTypeRateDynamicsReportDlg", "PriceDynamicsReportDlg", "CreditReportDlg",
                      "MoneyTypeMultiPickList", "AccountRemainsGraph", "PriceDynamicsGraph"});
        AssociateFormSettings<TfrmGraph, TGraphFormSettings>(manager);
        m_oldOpener = TExcelData::SetOpener([this](const QString &file) {
            m_opened << file;
            return true;
        });
    }
    void TearDown() override
    {
        CloseAllForms();
        for (TfrmUnique *f : GetFormManager().AllInstances())
            f->ForceClose();
        WindowTest::PumpEvents();
        TExcelData::SetOpener(m_oldOpener);
        for (const QString &file : std::as_const(m_opened))
            QFile::remove(file);
        TReportDlgTest::TearDown();
    }

    // The dialog of the form id over 01.01.2026 - 28.02.2026 in roubles (the money type sold,
    // for the rates), with what Setup adds.
    TfrmReportDlg *OpenReport(const QString &formId, const std::function<void(TCoatedObject *)> &setup = {})
    {
        TfrmReportDlg *dlg = nullptr;
        manager.OpenForm(formId, QString(), nullptr, dlg);
        WindowTest::PumpEvents();
        if (!dlg)
            return nullptr;
        TCoatedObject *filter = dlg->GetFilter();
        if (TDateRange *range = RangeOf(filter)) {
            range->SetAttrValue("DateRangeType", qint32(drtCustom));
            range->SetAttrValue("BeginDate", Day(2026, 1, 1));
            range->SetAttrValue("EndDate", Day(2026, 2, 28));
        }
        for (const char *moneyType : {"MoneyType", "SellMoneyType"})
            if (filter->FindAttr(QLatin1String(moneyType)) >= 0)
                filter->SetAttrValue(QLatin1String(moneyType), Rub);
        if (setup)
            setup(filter);
        WindowTest::PumpEvents();
        return dlg;
    }

    // The filter's period, when it has one.
    static TDateRange *RangeOf(TCoatedObject *filter) { return ReportDialogRun::RangeOf(filter); }

    void Activate(TfrmReportDlg *dlg) { ReportDialogRun::Activate(window, area, dlg); }

    // The printed report the dialog's Отчет button previews, the preview grabbed.
    TFreeRepBasedReport *PrintedReport(TfrmReportDlg *dlg, const QString &png)
    {
        TfrmReportPreview *preview = ReportDialogRun::Preview(window, area, dlg);
        if (!preview)
            return nullptr;
        Shot(preview, png);
        return preview->Report();
    }

    // The chart window the dialog's График button opens, grabbed.
    TfrmGraph *GraphWindow(TfrmReportDlg *dlg, const QString &png)
    {
        for (TfrmUnique *f : GetFormManager().FindInstances(dlg->GetGraphFormId(), dlg->Key()))
            f->ForceClose();
        Activate(dlg);
        RunGuarded(nullptr, [dlg] { dlg->RunGraph(); });
        WindowTest::PumpEvents();
        const QList<TfrmUnique *> graphs = GetFormManager().FindInstances(dlg->GetGraphFormId(), dlg->Key());
        if (graphs.size() != 1)
            return nullptr;
        auto *graph = dynamic_cast<TfrmGraph *>(graphs.first());
        if (!graph)
            return nullptr;
        if (QWidget *frame = graph->SubWindow())
            frame->resize(900, 560);
        else
            graph->resize(900, 560);
        WindowTest::PumpEvents();
        Shot(graph, png);
        return graph;
    }

    // The file the dialog's В Excel button writes, read back.
    std::unique_ptr<XlsxTest::TWorkbook> Export(TfrmReportDlg *dlg)
    {
        const qsizetype before = m_opened.size();
        Activate(dlg);
        RunGuarded(nullptr, [dlg] { dlg->RunExcel(); });
        WindowTest::PumpEvents();
        if (m_opened.size() != before + 1)
            return nullptr;
        return std::make_unique<XlsxTest::TWorkbook>(m_opened.last());
    }

private:
    TExcelData::TOpener m_oldOpener;
    QStringList m_opened;
};
