/*
 * Shows the rates of money types against one sold money type, as text lines with the change from
 * the previous rate or as a dynamics chart. The module owns the filter that is kept with the
 * settings; the frame copies it once its display is created and reads only that copy when it fills
 * lines, titles and the chart. A click on a line opens the card of the bought money type, and a
 * link panel under the display opens the dialog that downloads rates.
 */
#include "UVLInfoMoneyTypeRateFrame.h"

#include "UKApplication.h"
#include "UKCard.h"
#include "UKCoatedDataSet.h"
#include "UKDateRange.h"
#include "UKFormManager.h"
#include "UKGraphBuilder.h"
#include "UKGraphFrame.h"
#include "UKRegistryTypes.h"
#include "UKStoredRecord.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLDM.h"
#include "UVLInfoMoneyTypeRateSettingsFrame.h"
#include "UVLMoneyItemListGrid.h"
#include "UVLMoneyTypeCard.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeRateDynamicsReport.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLayout>
#include <QStyle>

namespace {

// The initializer runs for its side effect, registering the kind at startup; the constant itself
// carries no information.
const bool UVLInfoMoneyTypeRateFrameRegistered = [] {
    RegisterInfoModuleType<TInfoMoneyTypeRateModule, TInfoMoneyTypeRateModuleGUI>();
    return true;
}();

// The cached money types' names by id, in their order.
QList<std::pair<TId, QString>> UVLInfoMoneyTypeRateCachedTypes()
{
    QList<std::pair<TId, QString>> types;
    // Without a data module the list stays null and the result is empty.
    TCoatedCollection *list = DM() ? DM()->CollectionOf(DM()->ccdMoneyTypes) : nullptr;
    for (int i = 0; list && list->HasItem(i); ++i)
        types.append({IdOfObject(list->GetItem(i)), list->GetItem(i)->GetAttrValue(QStringLiteral("Name")).AsString()});
    return types;
}

QString UVLInfoMoneyTypeRateName(TId id)
{
    // The cached types are tried first, and the database is read only for an id not among them. If
    // that load fails too, the name is empty.
    for (const auto &[typeId, name] : UVLInfoMoneyTypeRateCachedTypes())
        if (typeId == id)
            return name;
    TMoneyType type;
    return type.LoadById(id, false) ? type.GetAttrValue(QStringLiteral("Name")).AsString() : QString();
}

} // namespace

// ---- module

TInfoMoneyTypeRateModule::TInfoMoneyTypeRateModule()
    : Filter(std::make_unique<TMoneyTypeRateDynamicsReportFilter>())
    , m_consumer(std::make_unique<TInfoWindowEmbeddedObjectConsumer>(this))
{
    // The consumer ties the filter to this module. It is removed again in the destructor, while
    // both objects still exist.
    Filter->AddConsumer(m_consumer.get());
}

TInfoMoneyTypeRateModule::~TInfoMoneyTypeRateModule()
{
    Filter->RemoveConsumer(m_consumer.get());
}

qint32 TInfoMoneyTypeRateModule::PeriodOffset() const
{
    return Filter->DateRange->Offset();
}

void TInfoMoneyTypeRateModule::SetPeriodOffset(qint32 value)
{
    Filter->DateRange->SetOffset(value);
}

void TInfoMoneyTypeRateModule::AssignTo(TCoatedObject &target) const
{
    // The base assignment goes first, so that it cannot overwrite the offset set afterwards. A
    // target of another kind gets the base part only.
    TInfoWindowGraphTextModule::AssignTo(target);
    if (auto *t = dynamic_cast<TInfoMoneyTypeRateModule *>(&target))
        t->Filter->DateRange->SetOffset(Filter->DateRange->Offset());
}

// ---- frame

TfrInfoMoneyTypeRate::TfrInfoMoneyTypeRate(QWidget *owner)
    : TfrInfoWindowGraphTextModule(owner)
    , m_filter(std::make_unique<TMoneyTypeRateDynamicsReportFilter>())
{
    setObjectName(QStringLiteral("frInfoMoneyTypeRate"));
    const TInfoWindowLinkPanel link = NewLinkPanel(
        KTr("Обновить курсы"), style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16),
        [this] { lblDownloadRatesClick(); });
    pnlDownloadRates = link.Panel;
    pnlDownloadRatesAlign = link.Align;
    lblDownloadRates = link.Label;
    imgDownloadRates = link.Image;
    layout()->addWidget(pnlDownloadRates);
}

TfrInfoMoneyTypeRate::~TfrInfoMoneyTypeRate() = default;

QStringList TfrInfoMoneyTypeRate::GetNotificationIds()
{
    // The frame depends on the table of rates, so its notifications are those of that table.
    return {TMoneyTypeRate::GetTableName()};
}

void TfrInfoMoneyTypeRate::AfterDisplayCreated()
{
    // From here on the frame works with its own filter, so the display has to be created before
    // the filter is read.
    m_filter->Assign(*static_cast<TInfoMoneyTypeRateModule *>(Module())->Filter);
}

void TfrInfoMoneyTypeRate::FillTextItems(TMoneyItemListData *items)
{
    items->Clear();
    TIdArray buy = TextToIds(m_filter->BuyMoneyType);
    // An empty choice of bought money types means every cached one.
    if (buy.isEmpty())
        for (const auto &[id, name] : UVLInfoMoneyTypeRateCachedTypes())
            buy << id;
    TVariant begin, end;
    // Only the end of the period limits the lines: the rates below are set up with a null start,
    // so the newest rate may be older than the period itself.
    m_filter->DateRange->GetBounds(begin, end);
    const TId sell = m_filter->SellMoneyType;
    const QString ratioFormat = dmRegistryTypes()->rfRatio4Digits->GetDisplayFormat();
    const QString percentFormat = dmRegistryTypes()->rfRatio2Digits->GetDisplayFormat();
    for (TId id : std::as_const(buy)) {
        // A money type has no useful rate against itself, which matters most when the list was
        // filled from the cache.
        if (id == sell)
            continue;
        auto rates = TStoredRecordCollection::CreateInStorage<TMoneyTypeRates>(DefaultStorage());
        // The sold money type owns the history: its rate is what one unit bought costs.
        rates->Setup(nullptr, sell, id, TVariant::Null(), end);
        // Only the two newest are shown: the years of history behind them stay unread.
        rates->SetPageSize(2);
        rates->Reload();
        // A money type without a rate up to the end date gets no line at all.
        if (!rates->HasItem(0))
            continue;
        const TMoneyTypeCrossRate *newest = rates->Rate(0);
        TMoneyItemData *item = items->Add();
        item->SetText(Format(u"%s %s", {FormatDateTime(RuShortDateFormat(), newest->RateDate),
                                        UVLInfoMoneyTypeRateName(id)}));
        item->SetAmount(newest->EffRate());
        item->SetKey(IdToStr(id));
        // The change needs a second, older rate; with a single one the line shows the rate without
        // remarks.
        if (rates->HasItem(1)) {
            const double previous = rates->Rate(1)->EffRate();
            const double d = newest->EffRate() - previous;
            // A rise from 90 to 92.5 gives d = 2.5 and p = (92.5 / 90 - 1) * 100, about 2.78. A
            // fall from 90 to 88 gives -2 and about -2.22.
            const double p = (SafeDivide(newest->EffRate(), previous) - 1) * 100;
            // The sign is written in the pattern, so both numbers go in as absolute values. An
            // unchanged rate counts as a rise and is shown in green with a plus.
            const QString pattern = d >= 0 ? QStringLiteral("  +%0:s (+%1:s%%)") : QStringLiteral("  —%0:s (—%1:s%%)");
            item->SetRemarks(Format(pattern, {FormatFloat(ratioFormat, qAbs(d)), FormatFloat(percentFormat, qAbs(p))}));
            item->SetRemarksColor(d >= 0 ? QColor(Qt::darkGreen) : QColor(Qt::red));
        }
    }
}

IGraphDataDescriptionPtr TfrInfoMoneyTypeRate::GetGraphDataDescription()
{
    return std::make_shared<TMoneyTypeRateDynamicsGraphDataDescription>(KTr("Курсы валют"), m_filter.get());
}

void TfrInfoMoneyTypeRate::AfterTextRefreshed(TMoneyItemListGrid *grid)
{
    grid->SetAmountType(dmRegistryTypes()->rfRatio4Digits);
    grid->SetColumnWidth(1, TMoneyItemListGrid::cwFit);
    grid->SetColumnWidth(3, TMoneyItemListGrid::cwFit);
    grid->SetColumnWidth(2, 0);
    grid->OnItemClick = [this](TMoneyItemListGrid *, TMoneyItemData *item) {
        // The key is the id that FillTextItems stored as text. It is captured by value, so opening
        // the card does not rely on the item still being there.
        if (!item->Key().isEmpty())
            RunGuarded(nullptr, [this, key = item->Key()] { OpenMoneyType(StrToId(key)); });
    };
    grid->SetHotTrack(true);
    grid->SetTitle(Format(KTr("Курсы валют, %s"), {UVLInfoMoneyTypeRateName(m_filter->SellMoneyType)}));
    grid->SetShowTitle(true);
    grid->SetShowTotal(false);
}

void TfrInfoMoneyTypeRate::AfterGraphBuilt(TfrGraph *graph)
{
    QString period;
    m_filter->DateRange->GetDisplayText(QString(), period);
    QChart *chart = graph->chChart->chart();
    chart->setTitle(period + QStringLiteral(", ") + UVLInfoMoneyTypeRateName(m_filter->SellMoneyType));
    // The title takes the widget's own text colour, so it stays readable when the palette changes
    // between light and dark.
    chart->setTitleBrush(palette().color(QPalette::WindowText));
    graph->Builder()->SetYScaleBase(sbOrigin);
}

void TfrInfoMoneyTypeRate::OpenMoneyType(TId moneyType)
{
    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(FormManager(), QStringLiteral("MoneyTypeCard"), moneyType, nullptr, &card);
    // A null card, or one of another class, fails the cast and nothing is filled in. Otherwise the
    // card's field receives the sold money type of this frame, so the user sees the same pair as
    // in the clicked line.
    if (auto *typeCard = dynamic_cast<TfrmMoneyTypeCard *>(card)) {
        // The data set is put into edit mode before its field is given a value.
        typeCard->codLastBuyMoneyType->Edit();
        typeCard->codLastBuyMoneyType->FieldByName(QStringLiteral("Value"))->SetValue(m_filter->SellMoneyType);
    }
}

void TfrInfoMoneyTypeRate::lblDownloadRatesClick()
{
    // Only opens the dialog; new rates reach the display through the notification of the rates
    // table.
    FormManager().OpenForm(QStringLiteral("DownloadMoneyTypeRatesDlg"));
}

// ---- user-interface object

TInfoWindowModuleFrameClass TInfoMoneyTypeRateModuleGUI::GetFrameClass()
{
    return [](QWidget *owner) -> TfrInfoWindowModule * { return new TfrInfoMoneyTypeRate(owner); };
}

TInfoWindowModuleSettingsFrameClass TInfoMoneyTypeRateModuleGUI::GetSettingsFrameClass()
{
    return [](QWidget *owner) -> TfrInfoWindowModuleSettings * { return new TfrInfoMoneyTypeRateSettings(owner); };
}

QString TInfoMoneyTypeRateModuleGUI::GetCaption()
{
    return KTr("Курсы валют");
}

QString TInfoMoneyTypeRateModuleGUI::GetDescription()
{
    return KTr("Данный модуль отображает информацию о курсах валют за определенный период времени, а также изменение "
               "курсов (в суммовом и процентном выражении) к предыдущей дате.");
}

#include "moc_UVLInfoMoneyTypeRateFrame.cpp"
