#include "UVLMoneyTypeRateDynamicsReportData.h"

#include "UKCoatedObjectRegistry.h"
#include "UKRegistryItemDM.h"
#include "UKStorageException.h"
#include "UKUtil.h"
#include "UVLMoneyType.h"

namespace {
const TCoatedClassRegistrar<TMoneyTypeRateDynamicsReportFilter> UVLMoneyTypeRateDynamicsReportFilterRegistrar;
} // namespace

TMoneyTypeRateDynamicsReportFilter::TMoneyTypeRateDynamicsReportFilter()
{
    // A change of the period is a change of the whole filter.
    DateRange->OnChange = [this](TDateRange *) {
        m_periodModified = true;
        MarkModified(-1);
        NotifyAttrsChanged(QString());
    };
}

TMoneyTypeRateDynamicsReportFilter::~TMoneyTypeRateDynamicsReportFilter()
{
    DateRange->OnChange = nullptr;
}

// A mark on no attribute sets no attribute's bit: the period's change is kept here.
bool TMoneyTypeRateDynamicsReportFilter::HasOtherModifications() const
{
    return m_periodModified;
}

void TMoneyTypeRateDynamicsReportFilter::ModifiedChanged(bool value)
{
    if (!value)
        m_periodModified = false;
}

void TMoneyTypeRateDynamicsReportFilter::GetBuyMoneyTypes(TIdArray &ids) const
{
    ids = TextToIds(BuyMoneyType);
    if (!ids.isEmpty())
        return;
    const IQueryPtr query = DefaultStorage()->CreateQuery(QStringLiteral("SELECT Id FROM MoneyType ORDER BY Name, Id"));
    query->Execute();
    while (query->Next())
        ids << query->GetValue(0).AsInt64();
}

namespace {
TMoneyTypeRates *UVLMoneyTypeRateDynamicsNewRates(TId sell, TId buy, const TVariant &begin, const TVariant &end)
{
    auto rates = TStoredRecordCollection::CreateInStorage<TMoneyTypeRates>(DefaultStorage());
    // The bought money type owns the history: its "Eff" side names it, and
    // EffInvRate is what one unit of it costs in the money type sold.
    rates->Setup(nullptr, buy, sell, begin, end);
    return rates.release();
}
} // namespace

// The base reads the collection the derived query owns from here on.
TSingleMoneyTypeRateQuery::TSingleMoneyTypeRateQuery(TId sellMoneyType, TId buyMoneyType, const TVariant &beginDate,
                                                     const TVariant &endDate)
    : TCoatedCollectionQuery(UVLMoneyTypeRateDynamicsNewRates(sellMoneyType, buyMoneyType, beginDate, endDate), true)
    , m_rates(static_cast<TMoneyTypeRates *>(Collection()))
{
}

TSingleMoneyTypeRateQuery::~TSingleMoneyTypeRateQuery()
{
    DetachCurrentRow();
}

void TSingleMoneyTypeRateQuery::DoExecute()
{
    m_rates->Reload();
    TCoatedCollectionQuery::DoExecute();
}

TMoneyTypeRateDynamicsReportQuery::TMoneyTypeRateDynamicsReportQuery(const TMoneyTypeRateDynamicsReportFilter *filter)
    : m_sell(filter->SellMoneyType)
{
    // Named as the filter's frame shows them: the message reaches dashboard tiles, where no editor is.
    if (m_sell == 0)
        throw EFieldRequired(QString(), const_cast<TMoneyTypeRateDynamicsReportFilter *>(filter),
                             QStringLiteral("SellMoneyType"), KTr("Продаем"));
    filter->GetBuyMoneyTypes(m_buy);
    if (m_buy.isEmpty())
        throw EFieldRequired(QString(), const_cast<TMoneyTypeRateDynamicsReportFilter *>(filter),
                             QStringLiteral("BuyMoneyType"), KTr("Покупаем"));
    filter->DateRange->GetBounds(m_begin, m_end);
}

TMoneyTypeRateDynamicsReportQuery::~TMoneyTypeRateDynamicsReportQuery()
{
    DetachCurrentRow();
}

std::unique_ptr<TSingleMoneyTypeRateQuery> TMoneyTypeRateDynamicsReportQuery::CreateSingle(int index) const
{
    return std::make_unique<TSingleMoneyTypeRateQuery>(m_sell, m_buy.at(index), m_begin, m_end);
}

void TMoneyTypeRateDynamicsReportQuery::DoExecute()
{
    m_index = 0;
    m_single = CreateSingle(0);
    m_single->Execute();
    m_metaData = m_single->GetMetaData();
}

bool TMoneyTypeRateDynamicsReportQuery::DoNext()
{
    while (m_index < m_buy.size()) {
        // A money type against itself has no rates.
        if (m_buy.at(m_index) == m_sell) {
            m_single.reset();
            ++m_index;
            continue;
        }
        if (!m_single) {
            m_single = CreateSingle(m_index);
            m_single->Execute();
        }
        if (m_single->Next())
            return true;
        m_single.reset();
        ++m_index;
    }
    return false;
}

TVariant TMoneyTypeRateDynamicsReportQuery::GetValue(int index)
{
    return m_single ? m_single->GetValue(index) : TVariant::Null();
}

void TMoneyTypeRateDynamicsData::GetLoadQuery(IQueryPtr &query)
{
    query = m_filter ? std::make_shared<TMoneyTypeRateDynamicsReportQuery>(m_filter) : nullptr;
}
