/*
 * Puts a totals panel beside the price dynamics chart and fills it from the report behind the
 * chart. The constructors build labels without figures; these arrive in InitForm, if the
 * description offers the totals interface. Number formats come from the expense registry item, the
 * currency sign and the unit name from their own reference books.
 */
#include "UVLPriceDynamicsGraph.h"

#include "UKFormManager.h"
#include "UKRegistryItemDM.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLDocumentRegistry.h"
#include "UVLHidingFrame.h"
#include "UVLPriceDynamicsReport.h"
#include "UVLRefBookRegistry.h"
#include "UVLReportUtil.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

TfrPriceDynamicsTotal::TfrPriceDynamicsTotal(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("frPriceDynamicsTotal"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frHiding = new TfrHiding(this);
    frHiding->setObjectName(QStringLiteral("frHiding"));
    outer->addWidget(frHiding);
    QGridLayout *grid = frHiding->AddGridLayout();
    // Pairs each caption with the address of its label field, so the loop both creates the label
    // and sets the member. The order must match names below, which is read with the same row
    // index.
    const QPair<QString, QLabel **> rows[] = {{KTr("Всего потрачено:"), &lblTotal},
                                              {KTr("Всего куплено:"), &lblQty},
                                              {KTr("Минимальная цена:"), &lblMinPrice},
                                              {KTr("Максимальная цена:"), &lblMaxPrice},
                                              {KTr("Средняя цена:"), &lblAvgPrice}};
    static const char *const names[] = {"lblTotal", "lblQty", "lblMinPrice", "lblMaxPrice", "lblAvgPrice"};
    int row = 0;
    for (const auto &[caption, value] : rows) {
        grid->addWidget(new QLabel(caption, frHiding->pnlHide), row, 0);
        *value = new QLabel(frHiding->pnlHide);
        (*value)->setObjectName(QLatin1String(names[row]));
        grid->addWidget(*value, row++, 1, Qt::AlignRight);
    }
    // After the loop row is 5, one past the last line, so this empty row takes the spare height
    // and the five lines stay together at the top.
    grid->setRowStretch(row, 1);
}

TfrmPriceDynamicsGraph::TfrmPriceDynamicsGraph(const TFormContext &context, QWidget *parent)
    : TfrmGraph(context, parent)
{
    setObjectName(QStringLiteral("PriceDynamicsGraph"));
    frTotal = new TfrPriceDynamicsTotal(this);
    // Relies on the first item of the base's layout being a box layout; with another kind the
    // panel is still a child of the window but gets no place beside the chart.
    if (auto *middle = qobject_cast<QBoxLayout *>(layout()->itemAt(0)->layout()))
        middle->addWidget(frTotal);
}

void TfrmPriceDynamicsGraph::InitForm()
{
    TfrmGraph::InitForm();
    auto *totals = dynamic_cast<IPriceDynamicsTotals *>(Description());
    // A description without the totals interface leaves the value labels empty.
    if (!totals)
        return;
    TRegistryItem *expenseItem = DataModule<TdmExpenseItemRegistry>()->riRepository.get();
    const QString totalFormat = ReportAttrFormat(expenseItem, QStringLiteral("Total")),
                  priceFormat = ReportAttrFormat(expenseItem, QStringLiteral("Price"));
    // The fixed pattern steps in when the attribute gives no format, so 2.5 still shows two
    // decimals.
    const auto number = [](const QString &format, double v) {
        return FormatFloat(format.isEmpty() ? QStringLiteral("#,##0.00") : format, v);
    };
    const QString sign =
        DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign->DisplayText(TVariant(qint64(totals->GetMoneyType())));
    TVariant unit;
    DataModule<TdmUnitTypeRegistry>()->riRepository->RepositoryLookup()->LookupValue(
        TVariant(qint64(totals->GetUnitType())), QStringLiteral("ShortName"), unit);
    const auto text = [](const QString &value, const QString &suffix) {
        return Format(u"%0:s %1:s", {value, suffix});
    };
    frTotal->lblTotal->setText(text(number(totalFormat, totals->GetTotalSum()), sign));
    frTotal->lblQty->setText(text(number(totalFormat, totals->GetTotalQty()), unit.AsString()));
    frTotal->lblMinPrice->setText(text(number(priceFormat, totals->GetMinPrice()), sign));
    frTotal->lblMaxPrice->setText(text(number(priceFormat, totals->GetMaxPrice()), sign));
    frTotal->lblAvgPrice->setText(text(number(priceFormat, totals->GetAvgPrice()), sign));
    // Comes after the texts, as the size to fit depends on them.
    frTotal->frHiding->FitContents();
}

namespace {
const bool UVLPriceDynamicsGraphRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("PriceDynamicsGraph");
    info.FormClass = FormClassOf<TfrmPriceDynamicsGraph>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLPriceDynamicsGraph.cpp"
