/*
 * Shows a period as text between two step buttons and writes the user's choices back to a range it
 * watches but does not own. The constructor wires two in-memory datasets: one over the option list
 * feeds the drop-down, the other over the select object receives the key of the chosen option. A
 * choice or a button click changes the bound range, and its notifications return through the
 * consumer, so changes made elsewhere refresh the text too. The range class at the end passes its
 * own changes on to a list filter.
 */
#include "UKDateRangeFilter.h"

#include "UKApplication.h"
#include "UKCoatedDataSet.h"
#include "UKCoatedObjectRegistry.h"
#include "UKException.h"
#include "UKList.h"
#include "UKPeriodPickers.h"
#include "UKSysUtils.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {
const TCoatedClassRegistrar<TDateRangeFilter> UKDateRangeFilterDateRangeFilterRegistered;
}

// The editor's value is ignored: the text comes from the callback, so a chosen option's name is
// replaced by the period it produced. The constructor binds the editor before it sets the
// callback, and until then the text is empty.
void TDateRangeTypeLookup::FormatValue(const TVariant &, bool, QString &text)
{
    text = DisplayText ? DisplayText() : QString();
}

// ---- TfrDateRangeFilter ----

TfrDateRangeFilter::TfrDateRangeFilter(QWidget *parent)
    : QFrame(parent)
    , m_options(std::make_unique<TDateRangeFilterOptions>())
    , m_select(std::make_unique<TDateRangeFilterSelect>())
    , m_dialogPickers(std::make_unique<TDateRangeDialogPickers>())
    , m_pickers(m_dialogPickers.get())
{
    setObjectName(QStringLiteral("frDateRangeFilter"));
    m_options->Clear();
    for (const QString &text : DateRangeFilterOptionTexts())
        m_options->Add()->SetAttrValue(QStringLiteral("Name"), text);

    m_optionsDataSet = new TCoatedColDataSet(this);
    m_optionsDataSet->setObjectName(QStringLiteral("cdsOptions"));
    m_optionsDataSet->SetCollection(m_options.get());
    m_optionsSource = new TDataSource(this);
    m_optionsSource->setObjectName(QStringLiteral("dsOptions"));
    m_optionsSource->SetDataSet(m_optionsDataSet);
    m_selectDataSet = new TCoatedObjDataSet(this);
    m_selectDataSet->setObjectName(QStringLiteral("codSelect"));
    m_selectDataSet->SetObject(m_select.get());
    m_selectSource = new TDataSource(this);
    m_selectSource->setObjectName(QStringLiteral("dsSelect"));
    m_selectSource->SetDataSet(m_selectDataSet);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    sbPrior = new QToolButton(this);
    sbPrior->setObjectName(QStringLiteral("sbPrior"));
    sbPrior->setAutoRaise(true);
    sbPrior->setArrowType(Qt::LeftArrow);
    edDateRangeType = new TDateRangeTypeLookup(this);
    edDateRangeType->setObjectName(QStringLiteral("edDateRangeType"));
    edDateRangeType->SetDataSource(m_selectSource);
    edDateRangeType->SetDataField(QStringLiteral("Value"));
    edDateRangeType->LookupParams().SetDataSource(m_optionsSource);
    edDateRangeType->LookupParams().SetKeyField(QStringLiteral("IndexPublished"));
    edDateRangeType->LookupParams().SetLookupField(QStringLiteral("Name"));
    edDateRangeType->DropDownOptions.DropDownRows = droCount;
    // The range is looked up at each call, so binding another one needs a refresh but no new
    // callback. With no range the text is empty.
    edDateRangeType->DisplayText = [this] {
        QString text;
        if (m_dateRange)
            m_dateRange->GetDisplayText(RuShortDateFormat(), text);
        return text;
    };
    edDateRangeType->setMinimumWidth(170);
    sbNext = new QToolButton(this);
    sbNext->setObjectName(QStringLiteral("sbNext"));
    sbNext->setAutoRaise(true);
    sbNext->setArrowType(Qt::RightArrow);
    layout->addWidget(sbPrior);
    layout->addWidget(edDateRangeType, 1);
    layout->addWidget(sbNext);

    connect(sbPrior, &QToolButton::clicked, this, Guarded([this] { Step(-1); }));
    connect(sbNext, &QToolButton::clicked, this, Guarded([this] { Step(1); }));
    // The posted value is not used here; OptionChosen reads it from the select object, which the
    // editor has written by then.
    edDateRangeType->AfterPost = [this](TDBEditor *, const TVariant &) { OptionChosen(); };

    m_optionsDataSet->Open();
    m_selectDataSet->Open();
}

TfrDateRangeFilter::~TfrDateRangeFilter()
{
    // The consumer is a member of the frame and the range may live longer, so it is taken off the
    // range first. The callback is cleared next, so that nothing posted during the teardown
    // reaches OptionChosen. The datasets are children, destroyed only after the members they show,
    // which is why they are closed here.
    SetDateRange(nullptr);
    edDateRangeType->AfterPost = nullptr;
    m_selectDataSet->Close();
    m_optionsDataSet->Close();
}

void TfrDateRangeFilter::SetDateRange(TDateRange *range)
{
    // Removing before adding means that binding the same range again still leaves one
    // registration.
    if (m_dateRange)
        m_dateRange->RemoveConsumer(&m_consumer);
    m_dateRange = range;
    if (m_dateRange)
        m_dateRange->AddConsumer(&m_consumer);
    RefreshDisplay();
}

void TfrDateRangeFilter::RefreshDisplay()
{
    // The select object's value does not change; the notification only makes the editor bound to
    // it format its text again.
    m_select->NotifyAttrsChanged(QString());
}

void TfrDateRangeFilter::OptionChosen()
{
    if (!m_dateRange || m_select->IsAttrNull(QStringLiteral("Value")))
        return;
    try
    {
        // Only the silent abort is swallowed. Any other exception leaves this method before the
        // refresh below.
        ApplyDateRangeFilterOption(*m_dateRange, m_select->Value, *m_pickers);
    }
    catch (const EAbort &)
    {
        // A cancelled picker leaves the range as it was.
    }
    // Needed after a cancel as well: the editor goes back from the picked option to the text of
    // the unchanged range.
    RefreshDisplay();
}

void TfrDateRangeFilter::Step(int delta)
{
    if (!m_dateRange)
        return;
    // Steps add up relative to the current offset: from 0, two clicks on the left button give -2,
    // and one on the right then gives -1.
    m_dateRange->SetOffset(m_dateRange->Offset() + delta);
    RefreshDisplay();
}

void TfrDateRangeFilter::TRangeConsumer::ObjectChanged(TEventNotifier *sender, int code, int,
                                                       const TVariantDynArray &)
{
    if (sender != m_frame->m_dateRange)
        return;
    // The pointer is dropped before the refresh, so the text callback finds no range and returns
    // an empty text. A later SetDateRange then has no dead range to unregister from.
    if (code == ncDestroying)
        m_frame->m_dateRange = nullptr;
    m_frame->RefreshDisplay();
}

// ---- TDateRangeFilter ----

void TDateRangeFilter::DoChange()
{
    TDateRange::DoChange();
    if (!m_filter)
        return;
    // The range has already changed at this point, so the bracket encloses nothing; it only makes
    // the filter notice. A range made without a filter stops above, after the base class's own
    // handling.
    m_filter->BeginChange();
    m_filter->EndChange();
}

#include "moc_UKDateRangeFilter.cpp"
