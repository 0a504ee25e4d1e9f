/*
 * Supplies what the info modules over income and expense reports have in common: a module that
 * owns a lazily made filter, and a frame that shows the report as a chart or as text lines.
 * AfterDisplayCreated copies the module's filter into the frame's report data, LoadData settles
 * the money type and runs the report for text, and FillTextItems turns the rows into lines. A
 * chart gets its data through the graph description instead. Derived classes choose the report
 * data and the description.
 */
#include "UVLInfoIncomeExpenseReportFrame.h"

#include "UKApplication.h"
#include "UKDateRange.h"
#include "UKDefaultSettings.h"
#include "UKGraphBuilder.h"
#include "UKGraphFrame.h"
#include "UKRegistry.h"
#include "UKStorageException.h"
#include "UKStoredRecord.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLIncomeExpenseReportData.h"
#include "UVLMoneyItemListGrid.h"
#include "UVLMoneyTypeRate.h"
#include "UVLRefBookRegistry.h"

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>

namespace {

QStringList UVLInfoIncomeExpenseTableNames(const QList<const TClass *> &classes)
{
    QStringList names;
    for (const TClass *cls : classes)
        if (const TStoredRecordClass *stored = FindStoredClass(cls))
            names << stored->GetTableName();
    return names;
}

} // namespace

EFieldRequired InfoModuleMoneyTypeRequired(TCoatedObject *filter)
{
    // Named as the settings frame shows the field, and where the main money type it falls back on is set.
    EFieldRequired e(QString(), filter, QStringLiteral("MoneyType"), KTr("Отображать в"));
    const TRegistryItem *settings = GetRegistry().FindItem(TDefaultSettings::GetTableName());
    const TRegistryItem *node = DataModule<TdmMoneyTypeDefaultSettingsRegistry>()->riNode.get();
    const TRegistryAttr *main = node->FindAttr(QStringLiteral("MoneyType"));
    // The placeholders are numbered, so a translation may reorder them; a settings item or
    // attribute that is not found leaves its place empty.
    e.SetMessage(Format(KTr("%0:s. Основная валюта задается в окне \"%1:s\" (меню \"Сервис\"), поле \"%2:s\" на "
                            "странице \"%3:s\""),
                        {e.Message(), settings ? settings->ObjectName : QString(), main ? main->Caption : QString(),
                         node->ObjectName}));
    return e;
}

// ---- module

TInfoIncomeExpenseReportModule::TInfoIncomeExpenseReportModule() = default;

TInfoIncomeExpenseReportModule::~TInfoIncomeExpenseReportModule()
{
    // Both are null when the filter was never asked for. The consumer is taken off first because
    // it refers to this module and is deleted with it.
    if (m_filter && m_consumer)
        m_filter->RemoveConsumer(m_consumer.get());
}

TIncomeExpenseReportFilter *TInfoIncomeExpenseReportModule::Filter() const
{
    // Made on first use. The report data serves only to create the right type of filter and is
    // gone after this statement, while the filter stays with the module and the consumer ties the
    // two together.
    if (!m_filter) {
        m_filter = CreateReportData()->CreateFilter();
        m_consumer = std::make_unique<TInfoWindowEmbeddedObjectConsumer>(
            const_cast<TInfoIncomeExpenseReportModule *>(this));
        m_filter->AddConsumer(m_consumer.get());
    }
    return m_filter.get();
}

qint32 TInfoIncomeExpenseReportModule::PeriodOffset() const
{
    return Filter()->DateRange->Offset();
}

void TInfoIncomeExpenseReportModule::SetPeriodOffset(qint32 value)
{
    Filter()->DateRange->SetOffset(value);
}

void TInfoIncomeExpenseReportModule::AssignTo(TCoatedObject &target) const
{
    TInfoWindowGraphTextModule::AssignTo(target);
    if (auto *t = dynamic_cast<TInfoIncomeExpenseReportModule *>(&target))
        t->Filter()->DateRange->SetOffset(Filter()->DateRange->Offset());
}

// ---- frame

TfrInfoIncomeExpenseReport::TfrInfoIncomeExpenseReport(QWidget *owner)
    : TfrInfoWindowGraphTextModule(owner)
{
}

TfrInfoIncomeExpenseReport::~TfrInfoIncomeExpenseReport() = default;

TInfoIncomeExpenseReportModule *TfrInfoIncomeExpenseReport::ReportModule() const
{
    return static_cast<TInfoIncomeExpenseReportModule *>(Module());
}

QStringList TfrInfoIncomeExpenseReport::GetNotificationIds()
{
    return UVLInfoIncomeExpenseTableNames(GetIncomeExpenseSourceClasses()) << TMoneyTypeRate::GetTableName()
                                                                         << InfoModuleMainMoneyTypeNotificationId();
}

// Narrows the tables to those the current filter reads; before the report data exists there is
// nothing to list. The zero test asks the module's filter, since LoadData writes the main money
// type into the report's copy, where the zero would no longer show.
QStringList TfrInfoIncomeExpenseReport::GetRefreshNotificationIds()
{
    if (!m_reportData)
        return {};
    QStringList ids = UVLInfoIncomeExpenseTableNames(m_reportData->Filter()->GetSourceClasses());
    // Without a money type of its own it shows the main one, which the default settings may change.
    if (ReportModule()->Filter()->MoneyType == 0)
        ids << InfoModuleMainMoneyTypeNotificationId();
    return ids;
}

void TfrInfoIncomeExpenseReport::AfterDisplayCreated()
{
    // The report data is kept between displays, but its filter is copied anew each time, so it
    // starts from the module's present settings.
    if (!m_reportData)
        m_reportData = ReportModule()->CreateReportData();
    TIncomeExpenseReportFilter *filter = m_reportData->Filter();
    filter->Assign(*ReportModule()->Filter());
    AfterReportDataCreated();
}

// Works on the report's copy of the filter and leaves the module's untouched. With a module money
// type of 0 and a main one of 5 the copy gets 5; if both are 0 it raises before anything is read.
void TfrInfoIncomeExpenseReport::LoadData()
{
    // The module's own money type, else the main one as it is at this refresh.
    if (const TId moneyType = InfoModuleMoneyType(ReportModule()->Filter()->MoneyType);
        m_reportData->Filter()->MoneyType != moneyType)
        m_reportData->Filter()->SetAttrValue(QStringLiteral("MoneyType"), moneyType);
    // Neither the module nor the default settings name a money type: nothing to convert into.
    if (m_reportData->Filter()->MoneyType == 0)
        throw InfoModuleMoneyTypeRequired(m_reportData->Filter());
    // A chart runs the report itself, through its description's query.
    if (GraphFrame())
        return;
    m_reportData->Prepare();
    m_reportData->Execute();
}

// Adds one item per row and value field, so 2 rows with 3 value fields give 6 lines.
void TfrInfoIncomeExpenseReport::FillTextItems(TMoneyItemListData *items)
{
    items->Clear();
    const IGraphDataDescriptionPtr description = GetGraphDataDescription();
    QStringList keyFields, valueFields, labelFields;
    description->GetKeyFields(keyFields);
    description->GetValueFields(valueFields);
    description->GetLabelFields(labelFields);
    // The rows LoadData has just read, when they hold every column the lines need:
    // the description's query would prepare and read them all over again.
    TQueryBuilder *data = m_reportData.get();
    // One missing column is enough to switch all reading to the query; the two sources are never
    // mixed.
    bool loaded = data->Executed();
    for (const QStringList *names : {&keyFields, &valueFields, &labelFields})
        for (const QString &name : *names)
            loaded = loaded && data->FindFieldIndex(name) >= 0;
    IQueryPtr query;
    if (!loaded) {
        description->GetQuery(query);
        query->Execute();
    }
    // The report's query knows its columns once executed.
    const IMetaDataPtr meta = query ? query->GetMetaData() : nullptr;
    const auto column = [&](const QString &name) { return meta ? meta->FieldIndex(name) : data->FieldIndex(name); };
    // Starts before the first row because next steps before it compares: with 2 rows it yields 0
    // and 1 and stops at 2.
    int row = -1;
    const auto next = [&] { return query ? query->Next() : ++row < data->RowCount(); };
    const auto value = [&](int index) { return query ? query->GetValue(index) : data->GetRow(row)->GetValue(index); };
    while (next()) {
        TVariantDynArray keys;
        for (const QString &name : std::as_const(keyFields))
            keys << value(column(name));
        QStringList labels;
        for (const QString &name : std::as_const(labelFields)) {
            const QString text = value(column(name)).AsString();
            if (!text.isEmpty())
                labels << text;
        }
        for (const QString &valueField : std::as_const(valueFields)) {
            // Labels of "A", empty and "B" give "A, B". When none has text, the description names
            // the line from the keys and the value field; the colour and chart types it also takes
            // are not used here.
            QString text = labels.join(QStringLiteral(", "));
            if (text.isEmpty()) {
                quint32 color = clGraphNone;
                TChartTypes types = description->GetChartTypes();
                description->GetGraphInfo(keys, valueField, text, color, types);
            }
            TMoneyItemData *item = items->Add();
            item->SetText(text);
            item->SetAmount(value(column(valueField)).AsDouble());
            // The report's filter holds the money type LoadData settled on, while the module's may
            // still be 0.
            item->SetMoneyType(m_reportData->Filter()->MoneyType);
        }
    }
}

QString TfrInfoIncomeExpenseReport::PeriodText() const
{
    QString text;
    m_reportData->Filter()->DateRange->GetDisplayText(QString(), text);
    return text;
}

void TfrInfoIncomeExpenseReport::AfterGraphBuilt(TfrGraph *graph)
{
    QChart *chart = graph->chChart->chart();
    // Only an axis at the bottom is hidden, as a horizontal axis may also stand on top.
    for (QAbstractAxis *axis : chart->axes(Qt::Horizontal))
        if (axis->alignment() == Qt::AlignBottom)
            axis->setVisible(false);
    chart->setTitle(PeriodText());
    chart->setTitleBrush(palette().color(QPalette::WindowText));
}

void TfrInfoIncomeExpenseReport::AfterTextRefreshed(TMoneyItemListGrid *grid)
{
    grid->SetTitle(PeriodText());
    grid->SetShowTitle(true);
}

#include "moc_UVLInfoIncomeExpenseReportFrame.cpp"
