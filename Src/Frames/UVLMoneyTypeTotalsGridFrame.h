#pragma once
// Sums of amounts of a list's objects per money type, kept current while the
// list changes, and the small grid that shows them.

#include "UKAmountSum.h"
#include "UKCoatedObject.h"
#include "UKType.h"
#include "UVLType.h"

#include <QFrame>
#include <QList>
#include <memory>

class QTableView;
class TCoatedColDataSet;
class TRegistryItem;

class IGetObjectValue : public IInterface
{
public:
    // A money type of 0 means "not counted".
    virtual void GetValue(TCoatedObject *obj, double &amount, TId &moneyType) const = 0;
    // The same as SQL over the listed table's columns: the amount and the
    // money type of a row (0 or Null: not counted). False when it has no SQL form.
    virtual bool GetSqlTerms(QString &amount, QString &moneyType) const = 0;
};
using IGetObjectValuePtr = std::shared_ptr<IGetObjectValue>;

class TGetObjectValue : public IGetObjectValue
{
public:
    TGetObjectValue(const QString &moneyTypeAttr, bool negative, const QString &amountAttr);
    const QString MoneyTypeAttr;
    const bool Negative;
    const QString AmountAttr;

    void GetValue(TCoatedObject *obj, double &amount, TId &moneyType) const override;
    bool GetSqlTerms(QString &amount, QString &moneyType) const override;
};

// Counts an object only when its amount, after the negation, is above 0.
class TGetObjectValuePositive : public TGetObjectValue
{
public:
    using TGetObjectValue::TGetObjectValue;
    void GetValue(TCoatedObject *obj, double &amount, TId &moneyType) const override;
    bool GetSqlTerms(QString &amount, QString &moneyType) const override;
};

class TMoneyTypeTotal : public TCoatedObject
{
    K_COATED(TMoneyTypeTotal, TCoatedObject)
public:
    // Kopecks: a double of 14 digits loses one on the way to the screen.
    TCurrency Value;
    TId MoneyType = 0;
    static void Published(TPublisher<TMoneyTypeTotal> &p)
    {
        p.Field<pt::TSum>("Value", &TMoneyTypeTotal::Value);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TMoneyTypeTotal::MoneyType);
    }
};

class TMoneyTypeTotals;

class TMoneyTypeTotalsRefresher : public IConsumer
{
public:
    explicit TMoneyTypeTotalsRefresher(TMoneyTypeTotals *totals)
        : m_totals(totals)
    {
    }
    void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params) override;

private:
    TMoneyTypeTotals *m_totals;
};

class TMoneyTypeTotals : public TCoatedCollection
{
    K_COATED_COLLECTION(TMoneyTypeTotals, TCoatedCollection, TMoneyTypeTotal)
public:
    TMoneyTypeTotals(TCoatedCollection *watched, TRegistryItem *item, const QList<IGetObjectValuePtr> &getters);
    ~TMoneyTypeTotals() override;

    TCoatedCollection *Watched() const { return m_watched; }
    void ForgetWatched();
    // The object pass, or, over a paged list collection, one aggregate per getter.
    void Recalculate();
    // Whether the sums come from aggregates over the list's own query.
    bool UsesAggregate() const;
    TMoneyTypeTotal *Total(int index) const { return static_cast<TMoneyTypeTotal *>(GetItem(index)); }
    // The sum of a money type; 0 when it has none.
    double ValueOf(TId moneyType) const;

private:
    void SumObjects(QMap<TId, TAmountSum> &sums) const;
    void SumAggregates(QMap<TId, TAmountSum> &sums) const;
    // The sums of one getter's terms per money type over the list's load; false before a load.
    bool AggregateOf(const QString &moneyType, const QString &amount, QMap<TId, TAmountSum> &sums) const;

    TCoatedCollection *m_watched = nullptr;
    TRegistryItem *m_item = nullptr;
    QList<IGetObjectValuePtr> m_getters;
    // Asked for every row fetched while scrolling: the getters' SQL forms are made once.
    bool m_gettersHaveSql = false;
    std::unique_ptr<TMoneyTypeTotalsRefresher> m_refresher;
    bool m_recalculating = false;
};

// Value as money with two decimals, MoneyType as its sign.
TRegistryItem *MoneyTypeTotalsRegistryItem();

class TfrMoneyTypeTotalsGrid : public QFrame
{
    Q_OBJECT
public:
    explicit TfrMoneyTypeTotalsGrid(QWidget *parent = nullptr);
    ~TfrMoneyTypeTotalsGrid() override;

    QTableView *ugTotals;
    TCoatedColDataSet *ccdMoneyTypeTotals;

    void SetSource(TCoatedCollection *collection, const QList<IGetObjectValuePtr> &getters);
    TMoneyTypeTotals *Totals() const { return m_totals.get(); }

private:
    void FitColumns();

    std::unique_ptr<TMoneyTypeTotals> m_totals;
};
