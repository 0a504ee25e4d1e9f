#pragma once
// The dialogs of the money reports (remains, rates, balance, cash flow,
// prices) in a small main window over the report tests' household, with the
// dollar at 80 roubles since January.

#include "../Classes/ReportDlgTestEnv.h"
#include "UKGraph.h"

class MoneyReportDlgTest : public TReportDlgTest
{
protected:
    void SetUp() override
    {
        IncomeExpenseData::SetUp();
        if (HasFatalFailure())
            return;
        SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
        SetUpDialogs({"CashFlowReportDlg", "AccountRemainsReportDlg", "AccountBalanceReportDlg",
                      "MoneyTypeRateDynamicsReportDlg", "PriceDynamicsReportDlg", "MoneyTypeMultiPickList"});
        AssociateFormSettings<TfrmGraph, TGraphFormSettings>(manager);
    }
    template <class T>
    T *OpenDlg(const QString &id)
    {
        T *dlg = nullptr;
        manager.OpenForm(id, QString(), nullptr, dlg);
        WindowTest::PumpEvents();
        return dlg;
    }
    // The chart window the dialog opened through the program's form manager, grabbed; closed after.
    void ShotGraph(TfrmReportDlg *dlg, const QString &formId, const QString &png,
                   const std::function<void(TfrmGraph *)> &check = {})
    {
        const QList<TfrmUnique *> graphs = GetFormManager().FindInstances(formId, dlg->Key());
        ASSERT_EQ(graphs.size(), 1);
        auto *graph = dynamic_cast<TfrmGraph *>(graphs.first());
        ASSERT_NE(graph, nullptr);
        // As large as it opens.
        WindowTest::PumpEvents(50);
        Shot(graph, png);
        if (check)
            check(graph);
        graph->ForceClose();
        WindowTest::PumpEvents();
    }
};
