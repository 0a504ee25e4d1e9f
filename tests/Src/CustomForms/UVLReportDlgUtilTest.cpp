/*
 * Takes a table of money report dialogs through one cycle: look up the registration by id, open
 * the dialog, check its filter, set some values, take a picture, then save the filter to a stored
 * report and load that into a second object. The two filters are compared as XML text, so a value
 * that is lost or altered on the way shows up as a difference in that text. Each dialog is closed
 * before the next case starts.
 */
#include "MoneyReportDlgTestEnv.h"
#include "UKObjectAsString.h"
#include "UVLStoredReport.h"
#include "UVLStoredReportDlgRegistry.h"

#include <QPushButton>
#include <QToolButton>

namespace {

// Every money report dialog: registered as a saveable dialog with its
// caption, bound to a filter of its class, and its filter saved as a stored
// report reads back equal.
TEST_F(MoneyReportDlgTest, EveryDialogOpensOnItsFilterAndItsFilterStoresEqual)
{
    struct TCase
    {
        const char *Id, *Caption, *FilterClass, *Object;
        QList<QPair<const char *, TVariant>> Values;
    };
    const TCase cases[] = {
        {"AccountRemainsReportDlg", "Динамика остатков на счетах", "TAccountRemainsFilter",
         "frmAccountRemainsReportDlg", {{"GroupType", 2}, {"ValueType", 1}, {"MoneyType", Rub}}},
        {"MoneyTypeRateDynamicsReportDlg", "Динамика курсов валют", "TMoneyTypeRateDynamicsReportFilter",
         "frmMoneyTypeRateDynamicsReportDlg", {{"SellMoneyType", Rub}, {"BuyMoneyType", QString::number(Usd)}}},
        {"AccountBalanceReportDlg", "Остатки на счетах", "TAccountBalanceReportFilter", "frmAccountBalanceReportDlg",
         {{"Groupping", 1}, {"GroupLevel", 2}, {"Sorting", 1}, {"MoneyType", Rub}}},
        {"CashFlowReportDlg", "Денежный поток", "TCashFlowReportFilter", "frmCashFlowReportDlg",
         {{"GroupType", 3}, {"MoneyType", Usd}}},
        {"PriceDynamicsReportDlg", "Динамика цен", "TPriceDynamicsReportFilter", "frmPriceDynamicsReportDlg",
         {{"Comm", Beef}, {"MoneyType", Rub}, {"TradePlaces", QString::number(Shop)}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Id);
        EXPECT_EQ(GetStoredReportRegInfo(QLatin1String(c.Id))->DialogCaption, c.Caption);
        auto *dlg = OpenDlg<TfrmReportDlg>(QLatin1String(c.Id));
        // A failed ASSERT leaves the whole test, so the dialogs further down the table are then
        // not tried.
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->objectName(), c.Object);
        EXPECT_EQ(dlg->windowTitle(), c.Caption);
        TCoatedObject *filter = dlg->GetFilter();
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->ClassName(), c.FilterClass);
        EXPECT_EQ(dlg->codFilter->Object(), filter);
        EXPECT_TRUE(dlg->btnOK->isVisible());
        EXPECT_TRUE(dlg->abExtra->isVisible());
        // Values are set by attribute name, which lets one loop serve filters of different
        // classes.
        for (const auto &[name, value] : c.Values)
            filter->SetAttrValue(QLatin1String(name), value);
        Shot(dlg, QStringLiteral("%1.png").arg(c.Object));
        TStoredReport stored;
        stored.SaveFilter(filter);
        // Creates the second object from the filter's runtime class, so the loop needs no concrete
        // type. The unique_ptr frees it at the end of the round.
        std::unique_ptr<TCoatedObject> back(static_cast<TCoatedObject *>(filter->ClassType()->Create()));
        stored.LoadFilter(back.get());
        EXPECT_EQ(ObjectToXmlText(back.get()), ObjectToXmlText(filter));
        dlg->ForceClose();
        WindowTest::PumpEvents();
    }
}

} // namespace
