/*
 * Fills a chart window with a side panel of growth figures for two series and registers the window
 * under its form id. The panel's constructor builds the labels, with all captions but the header
 * left empty. InitForm then reads the report query's parameters for the captions and the builder's
 * graphs for the numbers. AccountRemainsGrowthText turns a graph's first and last points into
 * text, and the base form must have run its own InitForm before any of this.
 */
#include "UVLAccountRemainsGraph.h"

#include "UKException.h"
#include "UKFormManager.h"
#include "UKGraphBuilder.h"
#include "UKRegistryItemDM.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAccountRemainsReportData.h"
#include "UVLHidingFrame.h"
#include "UVLRefBookRegistry.h"
#include "UVLReportUtil.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

TfrAccountRemainsTrend::TfrAccountRemainsTrend(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("frAccountRemainsTrend"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frHiding = new TfrHiding(this);
    frHiding->setObjectName(QStringLiteral("frHiding"));
    outer->addWidget(frHiding);
    QGridLayout *grid = frHiding->AddGridLayout();
    // Labels are parented to the hiding frame's inner panel, not to this frame, so they belong to
    // the part that frame manages.
    const auto label = [this](const char *name, const QString &text = QString()) {
        auto *l = new QLabel(text, frHiding->pnlHide);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lblHeader = label("lblHeader", KTr("Динамика остатков по тренду"));
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);
    lblAdjustmentCaption = label("lblAdjustmentCaption");
    lblAdjustmentCaption->setFont(bold);
    lblMin = label("lblMin");
    lblMinValue = label("lblMinValue");
    lblMax = label("lblMax");
    lblMaxValue = label("lblMaxValue");
    lblAdjustmentTotalCaption = label("lblAdjustmentTotalCaption");
    lblAdjustmentTotalCaption->setFont(bold);
    lblMinTotal = label("lblMinTotal");
    lblMinTotalValue = label("lblMinTotalValue");
    lblMaxTotal = label("lblMaxTotal");
    lblMaxTotalValue = label("lblMaxTotalValue");
    int row = 0;
    grid->addWidget(lblHeader, row++, 0, 1, 2);
    grid->addWidget(lblAdjustmentCaption, row++, 0, 1, 2);
    // The row number advances with the value, not the caption, so both land on one row: here 2 and
    // 3, and 5 and 6 in the loop for the totals.
    for (auto [caption, value] : {std::pair{lblMin, lblMinValue}, std::pair{lblMax, lblMaxValue}}) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row++, 1, Qt::AlignRight);
    }
    grid->addWidget(lblAdjustmentTotalCaption, row++, 0, 1, 2);
    for (auto [caption, value] : {std::pair{lblMinTotal, lblMinTotalValue}, std::pair{lblMaxTotal, lblMaxTotalValue}}) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row++, 1, Qt::AlignRight);
    }
    // By now row is 7, just below the last label; this empty row takes the spare height and keeps
    // the labels together at the top.
    grid->setRowStretch(row, 1);
}

// Only the two end points count, whatever lies between. A trend going from 100 to 400 with
// periodPoints 4 gives 300 / 3 = 100 per period; with periodPoints 0 the divisor is 1 and the
// result is the full 300. One period point makes the divisor 0, which the check below turns into
// an empty text before any division.
QString AccountRemainsGrowthText(const TGraph &graph, int periodPoints, const QString &format)
{
    const int count = graph.PointCount();
    // n points span n - 1 periods.
    const int divisor = periodPoints > 0 ? periodPoints - 1 : 1;
    if (count == 0 || divisor < 1)
        return QString();
    const double growth = (graph.Point(count - 1).Value - graph.Point(0).Value) / divisor;
    return FormatFloat(format.isEmpty() ? QStringLiteral("#,##0.00") : format, growth);
}

TfrmAccountRemainsGraph::TfrmAccountRemainsGraph(const TFormContext &context, QWidget *parent)
    : TfrmGraph(context, parent)
{
    setObjectName(QStringLiteral("AccountRemainsGraph"));
    frTrend = new TfrAccountRemainsTrend(this);
    // Relies on the base constructor having built a layout whose first item is itself a layout. If
    // that one is not a box layout, the panel remains a child of the form but is not placed by it.
    if (auto *middle = qobject_cast<QBoxLayout *>(layout()->itemAt(0)->layout()))
        middle->addWidget(frTrend);
}

void TfrmAccountRemainsGraph::InitForm()
{
    TfrmGraph::InitForm();
    IQueryPtr query;
    // The captions follow the parameters of the chart's own query, so they name the same value
    // type, grouping and currency sign as the data.
    Description()->GetQuery(query);
    const qint32 valueType = query->GetParamValueByName(QStringLiteral("ValueType")).AsInteger();
    const qint32 groupType = query->GetParamValueByName(QStringLiteral("GroupType")).AsInteger();
    const TVariant moneyType = query->GetParamValueByName(QStringLiteral("MoneyType"));
    const QString sign = DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign->DisplayText(moneyType);
    const QString first = AccountRemainsTrendCaption(valueType, 0) + QLatin1Char(':'),
                  second = AccountRemainsTrendCaption(valueType, 1) + QLatin1Char(':');
    frTrend->lblMin->setText(first);
    frTrend->lblMax->setText(second);
    frTrend->lblMinTotal->setText(first);
    frTrend->lblMaxTotal->setText(second);
    frTrend->lblAdjustmentCaption->setText(
        Format(KTr("Прирост (%0:s/%1:s)"), {sign, AccountRemainsGroupName(groupType)}));
    frTrend->lblAdjustmentTotalCaption->setText(Format(KTr("Общий прирост (%s)"), {sign}));
    TGraphBuilder *builder = Builder();
    // Without graphs the captions are still set and the four value labels stay empty.
    if (builder->GetGraphCount() > 0) {
        KernelAssert(builder->GetGraphCount() == 4,
                     QStringLiteral("The remains chart holds two graphs and their trends"));
        const QString format =
            ReportAttrFormat(DataModule<TdmAccountRegistry>()->riRepository.get(), QStringLiteral("Balance"));
        // Graphs 2 and 3 are the trends of graphs 0 and 1. The divisor comes from the graph being
        // trended, because the periods are counted by its points and not by those of the trend
        // line.
        frTrend->lblMinValue->setText(
            AccountRemainsGrowthText(*builder->GetGraph(2), builder->GetGraph(0)->PointCount(), format));
        frTrend->lblMaxValue->setText(
            AccountRemainsGrowthText(*builder->GetGraph(3), builder->GetGraph(1)->PointCount(), format));
        // The totals take the end points of graphs 0 and 1, and the 0 asks for the plain
        // difference.
        frTrend->lblMinTotalValue->setText(AccountRemainsGrowthText(*builder->GetGraph(0), 0, format));
        frTrend->lblMaxTotalValue->setText(AccountRemainsGrowthText(*builder->GetGraph(1), 0, format));
    }
    // Comes last, once the label texts that determine the needed size are in place.
    frTrend->frHiding->FitContents();
}

namespace {
const bool UVLAccountRemainsGraphRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("AccountRemainsGraph");
    info.FormClass = FormClassOf<TfrmAccountRemainsGraph>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLAccountRemainsGraph.cpp"
