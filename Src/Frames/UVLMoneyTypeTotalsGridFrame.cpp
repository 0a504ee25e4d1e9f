#include "UVLMoneyTypeTotalsGridFrame.h"

#include "UKApplication.h"
#include "UKCoatedDataSet.h"
#include "UKGUIUtils.h"
#include "UKCoatedObjectRegistry.h"
#include "UKException.h"
#include "UKList.h"
#include "UKRegistryBinding.h"
#include "UKRegistryItemDM.h"
#include "UKRegistryTypes.h"
#include "UKUtil.h"
#include "UVLRefBookRegistry.h"

#include <QHeaderView>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <limits>
#include <QTableView>
#include <QVBoxLayout>

// ---- value getters

TGetObjectValue::TGetObjectValue(const QString &moneyTypeAttr, bool negative, const QString &amountAttr)
    : MoneyTypeAttr(moneyTypeAttr)
    , Negative(negative)
    , AmountAttr(amountAttr)
{
}

void TGetObjectValue::GetValue(TCoatedObject *obj, double &amount, TId &moneyType) const
{
    const TVariant mt = obj->GetAttrValue(MoneyTypeAttr);
    moneyType = mt.IsNull() ? 0 : mt.AsInt64();
    const TVariant a = obj->GetAttrValue(AmountAttr);
    amount = a.IsNull() ? 0 : a.AsDouble();
    // An amount read that could not be held makes its sum unknown, not smaller.
    if (a.IsNull() && !obj->UnreadableReason(obj->AttrIndex(AmountAttr)).isEmpty())
        amount = std::numeric_limits<double>::quiet_NaN();
    if (Negative)
        amount = -amount;
}

bool TGetObjectValue::GetSqlTerms(QString &amount, QString &moneyType) const
{
    // Attribute names are the column names of the listed classes.
    amount = QStringLiteral("%1COALESCE(%2, 0)").arg(Negative ? QStringLiteral("-") : QString(), AmountAttr);
    moneyType = QStringLiteral("COALESCE(%1, 0)").arg(MoneyTypeAttr);
    return true;
}

void TGetObjectValuePositive::GetValue(TCoatedObject *obj, double &amount, TId &moneyType) const
{
    TGetObjectValue::GetValue(obj, amount, moneyType);
    if (!(amount > 0))
        moneyType = 0;
}

bool TGetObjectValuePositive::GetSqlTerms(QString &amount, QString &moneyType) const
{
    QString a, mt;
    TGetObjectValue::GetSqlTerms(a, mt);
    amount = QStringLiteral("CASE WHEN %1 > 0 THEN %1 ELSE 0 END").arg(a);
    moneyType = QStringLiteral("CASE WHEN %1 > 0 THEN %2 ELSE 0 END").arg(a, mt);
    return true;
}

// ---- sums

namespace {
void SetTotalValue(TMoneyTypeTotal &total, const TAmountSum &sum)
{
    // A sum past what an amount holds is an error in its cell, not a box; the other sums stay as they are.
    if (sum.Error.isEmpty())
    {
        total.SetAttrValue(QStringLiteral("Value"), sum.Value);
        return;
    }
    total.SetAttrValue(QStringLiteral("Value"), TVariant::Null());
    total.SetUnreadable(total.AttrIndex(QStringLiteral("Value")), sum.Error);
}
} // namespace

// ---- totals

namespace {
const TCoatedClassRegistrar<TMoneyTypeTotal> UVLMoneyTypeTotalsGridFrameMoneyTypeTotalRegistered;

// Sums per money type that one aggregate made for a getter of other totals over the same
// load of a list; that getter takes them once, instead of a pass of its own over the rows.
struct TPendingSums
{
    const TCoatedCollection *List = nullptr;
    const void *Load = nullptr;
    QString MoneyType;
    QString Amount;
    QMap<TId, TAmountSum> Sums;
};

QList<TPendingSums> &PendingSums()
{
    static QList<TPendingSums> pending;
    return pending;
}

QList<const TMoneyTypeTotals *> &LiveTotals()
{
    static QList<const TMoneyTypeTotals *> live;
    return live;
}

void ForgetPendingSums(const TCoatedCollection *list)
{
    PendingSums().removeIf([list](const TPendingSums &p) { return p.List == list; });
}

const void *LoadOf(const TListCollection *list)
{
    if (const ISelectQueryTextPtr text = list->LoadText())
        return text.get();
    return list->LoadUnionText().get();
}
} // namespace

void TMoneyTypeTotalsRefresher::ObjectChanged(TEventNotifier *, int code, int depth, const TVariantDynArray &)
{
    if (code == ncDestroying && depth == 0)
    {
        m_totals->ForgetWatched();
        return;
    }
    if (code == ncModifiedChanged)
        return;
    // Over an aggregate only a (re)load of the collection itself changes the
    // sums; each row fetched while scrolling announces itself from below and
    // is a row the aggregate already counted.
    if ((code != ncAllChanged || depth != 0) && m_totals->UsesAggregate())
        return;
    m_totals->Recalculate();
}

TMoneyTypeTotals::TMoneyTypeTotals(TCoatedCollection *watched, TRegistryItem *item,
                                   const QList<IGetObjectValuePtr> &getters)
    : TMoneyTypeTotals()
{
    m_watched = watched;
    m_item = item;
    m_getters = getters;
    QString a, mt;
    m_gettersHaveSql = std::all_of(m_getters.cbegin(), m_getters.cend(),
                                   [&](const IGetObjectValuePtr &g) { return g->GetSqlTerms(a, mt); });
    m_refresher = std::make_unique<TMoneyTypeTotalsRefresher>(this);
    if (m_watched)
        m_watched->AddConsumer(m_refresher.get());
    LiveTotals().append(this);
    Recalculate();
}

TMoneyTypeTotals::~TMoneyTypeTotals()
{
    LiveTotals().removeAll(this);
    if (m_watched)
        ForgetPendingSums(m_watched);
    if (m_watched && m_refresher)
        m_watched->RemoveConsumer(m_refresher.get());
}

void TMoneyTypeTotals::ForgetWatched()
{
    ForgetPendingSums(m_watched);
    m_watched = nullptr;
}

bool TMoneyTypeTotals::UsesAggregate() const
{
    const auto *list = dynamic_cast<const TListCollection *>(m_watched);
    return list && list->PageSize() > 0 && m_gettersHaveSql;
}

void TMoneyTypeTotals::SumObjects(QMap<TId, TAmountSum> &sums) const
{
    for (int i = 0; m_watched->HasItem(i); ++i)
    {
        TCoatedObject *obj = m_watched->GetItem(i);
        for (const IGetObjectValuePtr &g : m_getters)
        {
            double amount = 0;
            TId moneyType = 0;
            g->GetValue(obj, amount, moneyType);
            if (moneyType != 0)
                sums[moneyType].Add(amount);
        }
    }
}

void TMoneyTypeTotals::SumAggregates(QMap<TId, TAmountSum> &sums) const
{
    for (const IGetObjectValuePtr &g : m_getters)
    {
        QString amount, moneyType;
        g->GetSqlTerms(amount, moneyType);
        QMap<TId, TAmountSum> byMoneyType;
        if (!AggregateOf(moneyType, amount, byMoneyType))
            return; // not loaded yet
        for (auto it = byMoneyType.cbegin(); it != byMoneyType.cend(); ++it)
            sums[it.key()].Add(it.value());
    }
}

bool TMoneyTypeTotals::AggregateOf(const QString &moneyType, const QString &amount,
                                   QMap<TId, TAmountSum> &sums) const
{
    const auto *list = static_cast<const TListCollection *>(m_watched);
    const void *load = LoadOf(list);
    QList<TPendingSums> &pending = PendingSums();
    for (qsizetype i = 0; i < pending.size(); ++i)
        if (pending[i].List == list && pending[i].Load == load && pending[i].MoneyType == moneyType &&
            pending[i].Amount == amount)
        {
            sums = pending.takeAt(i).Sums;
            return true;
        }
    // Every other totals over this list that groups by the same money type is summed by the same
    // aggregate: the lists show several totals (sums, discounts, fees), each a pass over the rows.
    QStringList amounts{amount};
    QStringList waiting; // the amounts of other totals' getters, one per getter
    for (const TMoneyTypeTotals *other : LiveTotals())
        if (other != this && other->m_watched == m_watched && other->UsesAggregate())
            for (const IGetObjectValuePtr &g : other->m_getters)
            {
                QString a, mt;
                g->GetSqlTerms(a, mt);
                if (mt != moneyType)
                    continue;
                waiting << a;
                if (!amounts.contains(a))
                    amounts << a;
            }
    QList<QMap<TId, TAmountSum>> results;
    bool read = false;
    ReadAmountParts([&](TAmountPartsForm form) {
        QStringList columns{moneyType};
        for (const QString &a : std::as_const(amounts))
            columns << AmountPartsSums(a, form);
        const IQueryPtr query =
            list->CreateAggregateQuery(columns.join(QStringLiteral(", ")), QStringLiteral("1"));
        if (!query)
            return;
        read = true;
        query->Execute();
        results = QList<QMap<TId, TAmountSum>>(amounts.size());
        while (query->Next())
        {
            const TVariant mt = query->GetValue(0);
            const TId id = mt.IsNull() ? 0 : mt.AsInt64();
            if (id == 0)
                continue;
            for (int i = 0; i < amounts.size(); ++i)
                results[i][id].AddParts(*query, 1 + AmountPartsColumns(form) * i, form);
        }
    });
    if (!read)
        return false;
    pending.removeIf([&](const TPendingSums &p) { return p.List == list && p.MoneyType == moneyType; });
    for (const QString &a : std::as_const(waiting))
        pending.append({list, load, moneyType, a, results[amounts.indexOf(a)]});
    sums = results.first();
    return true;
}

void TMoneyTypeTotals::Recalculate()
{
    if (m_recalculating)
        return;
    m_recalculating = true;
    BeginUpdate();
    try
    {
        Clear();
        QMap<TId, TAmountSum> sums;
        if (m_watched)
        {
            if (UsesAggregate())
                SumAggregates(sums);
            else
                SumObjects(sums);
        }
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        {
            auto *t = static_cast<TMoneyTypeTotal *>(Add());
            SetTotalValue(*t, it.value());
            t->SetAttrValue(QStringLiteral("MoneyType"), TVariant(it.key()));
        }
        if (m_item)
            if (TRegistryAttr *attr = m_item->FindAttr(QStringLiteral("MoneyType")))
                Sort([attr](TCoatedObject *a, TCoatedObject *b) {
                    return attr->Compare(TVariant(static_cast<TMoneyTypeTotal *>(a)->MoneyType),
                                         TVariant(static_cast<TMoneyTypeTotal *>(b)->MoneyType));
                });
    }
    catch (...)
    {
        EndUpdate(true);
        m_recalculating = false;
        throw;
    }
    EndUpdate(true);
    m_recalculating = false;
}

double TMoneyTypeTotals::ValueOf(TId moneyType) const
{
    for (int i = 0; i < LoadedCount(); ++i)
        if (Total(i)->MoneyType == moneyType)
            return Total(i)->Value.ToDouble();
    return 0;
}

TRegistryItem *MoneyTypeTotalsRegistryItem()
{
    static const std::unique_ptr<TRegistryItem> item = [] {
        auto i = std::make_unique<TRegistryItem>();
        i->SetRepositoryName(QStringLiteral("MoneyTypeTotal"));
        i->Attrs().AddAttr(QStringLiteral("Value"));
        i->Attrs().AddAttr(QStringLiteral("MoneyType"));
        return i;
    }();
    // The types belong to data modules, which the program's end frees and a
    // later start makes anew: the item holds those of the modules alive now.
    item->FindAttr(QStringLiteral("Value"))->SetAttrType(dmRegistryTypes()->rfMoney);
    item->FindAttr(QStringLiteral("MoneyType"))->SetAttrType(DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign);
    return item.get();
}

// ---- grid frame

TfrMoneyTypeTotalsGrid::TfrMoneyTypeTotalsGrid(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("frMoneyTypeTotalsGrid"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ugTotals = new QTableView(this);
    ugTotals->setObjectName(QStringLiteral("ugTotals"));
    ugTotals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ugTotals->setSelectionMode(QAbstractItemView::NoSelection);
    ugTotals->setFocusPolicy(Qt::NoFocus);
    ugTotals->horizontalHeader()->hide();
    ugTotals->verticalHeader()->hide();
    ugTotals->verticalHeader()->setDefaultSectionSize(20);
    ugTotals->setShowGrid(false);
    QPalette pal = ugTotals->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    ugTotals->setPalette(pal);
    // Room for a few money types; more scroll.
    ugTotals->setFixedHeight(4 * 20 + 4);
    layout->addWidget(ugTotals);
    ccdMoneyTypeTotals = new TCoatedColDataSet(this);
    ccdMoneyTypeTotals->setObjectName(QStringLiteral("ccdMoneyTypeTotals"));
    ccdMoneyTypeTotals->SetReadOnly(true);
    ccdMoneyTypeTotals->AfterOpen = [](TCoatedDataSet *ds) {
        ApplyRegistryToDataSetFields(ds, MoneyTypeTotalsRegistryItem());
    };
    // Every recalculation may bring a longer sum or sign.
    connect(ccdMoneyTypeTotals, &QAbstractItemModel::modelReset, this, Guarded([this] { FitColumns(); }));
    connect(ccdMoneyTypeTotals, &QAbstractItemModel::rowsInserted, this, Guarded([this] { FitColumns(); }));
    connect(ccdMoneyTypeTotals, &QAbstractItemModel::dataChanged, this, Guarded([this] { FitColumns(); }));
}

TfrMoneyTypeTotalsGrid::~TfrMoneyTypeTotalsGrid()
{
    // The view goes before its totals: deleted, it lets go of them far cheaper than by
    // setting no model, which disconnects each signal by its name.
    delete ugTotals;
    ugTotals = nullptr;
    ccdMoneyTypeTotals->Close();
}

void TfrMoneyTypeTotalsGrid::SetSource(TCoatedCollection *collection, const QList<IGetObjectValuePtr> &getters)
{
    // Only a view already showing the totals lets go of them: setting no model on a new view
    // makes its selection model and headers over again for nothing.
    if (ugTotals->model() == ccdMoneyTypeTotals)
        ugTotals->setModel(nullptr);
    ccdMoneyTypeTotals->Close();
    m_totals.reset();
    m_totals = std::make_unique<TMoneyTypeTotals>(collection, MoneyTypeTotalsRegistryItem(), getters);
    ccdMoneyTypeTotals->SetCollection(m_totals.get());
    ccdMoneyTypeTotals->Open();
    ugTotals->setModel(ccdMoneyTypeTotals);
    ugTotals->horizontalHeader()->setStretchLastSection(true);
    FitColumns();
}

void TfrMoneyTypeTotalsGrid::FitColumns()
{
    // "Value" right-justified, then the sign: each column as wide as its widest text (at least its
    // designed width), and the grid as wide as both, so that a sum of any length reads whole; the
    // panel holding the grid widens to it.
    // The frame's end closes the totals after its view has gone.
    if (!ugTotals)
        return;
    int widths[2] = {ScaleToScreenDPI(106), ScaleToScreenDPI(51)};
    QAbstractItemModel *model = ugTotals->model();
    for (int column = 0; model && column < 2 && column < model->columnCount(); ++column)
        for (int row = 0; row < model->rowCount(); ++row)
            widths[column] = std::max(widths[column], ugTotals->sizeHintForIndex(model->index(row, column)).width());
    ugTotals->setColumnWidth(0, widths[0]);
    ugTotals->setColumnWidth(1, widths[1]);
    int need = widths[0] + widths[1] + 2 * ugTotals->frameWidth();
    // More money types than the grid has rows for scroll beside the figures.
    if (model && model->rowCount() * ugTotals->verticalHeader()->defaultSectionSize() >
                     ugTotals->height() - 2 * ugTotals->frameWidth())
        need += ugTotals->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ugTotals);
    ugTotals->setMinimumWidth(need);
}

#include "moc_UVLMoneyTypeTotalsGridFrame.cpp"
