/*
 * Shows commodities with a price that is computed by the query rather than read from the commodity
 * row, and carries cached prices over when two commodities are merged. BuildQuery lets the base
 * class compose the select, then swaps its DefaultPrice field for the sub-select made by
 * CommodityDefaultPriceSelect. The merge action keeps the CommPrice.Comm reference out of the
 * general handling and moves those rows itself in BeforeMerge. A static initialiser registers the
 * list first and the merge action second.
 */
#include "UVLCommodityList.h"

#include "UKQueryWorks.h"
#include "UVLCommGroup.h"
#include "UVLCommPrice.h"
#include "UVLCommodity.h"

TfrmCommodityList::TfrmCommodityList(const TFormContext &context, QWidget *parent)
    : TfrmNamedObjectListClassified(context, parent)
{
    setObjectName(QStringLiteral("frmCommodityList"));
}

// The text refers to the outer table by the name Commodity, so it works only inside a select where
// that table goes by this name. A commodity without a matching price row gets NULL, as a scalar
// sub-select gives for no rows.
QString CommodityDefaultPriceSelect(IStorage *storage)
{
    // The cache has no unique key: two rows of one key must not break the
    // scalar sub-select, so the newest one counts.
    auto price = std::make_shared<TSelectQueryText>(TCommPrice::GetTableName() + QStringLiteral(" CP"));
    price->SetFields(QStringLiteral("CP.Price"));
    price->SetWhere(QStringLiteral("CP.Comm = Commodity.Id AND CP.TradePlace = Commodity.DefaultTradePlace AND "
                                   "CP.MoneyType = Commodity.DefaultMoneyType"));
    price->SetOrderBy(QStringLiteral("CP.PriceDate DESC"));
    price->SetFirst(1);
    // The alias keeps the column name that the list's DefaultColumnsOrder asks for.
    return QStringLiteral("(") + RenderSelect(storage, *price) + QStringLiteral(") AS DefaultPrice");
}

IQueryTextPtr TfrmCommodityList::BuildQuery()
{
    IQueryTextPtr text = TfrmNamedObjectListClassified::BuildQuery();
    // This is the same object as text, seen through another interface, so SetFields below also
    // changes what is returned. A query of another kind goes back untouched.
    auto select = std::dynamic_pointer_cast<ISelectQueryText>(text);
    if (!select)
        return text;
    // Splitting at every comma may cut an expression in pieces, but joining with the same comma
    // restores it. For example "Name,DefaultPrice,Parent" becomes "Name,(sub-select) AS
    // DefaultPrice,Parent".
    QStringList fields = select->Fields().split(QLatin1Char(','));
    for (QString &field : fields)
    {
        const QString name = field.trimmed();
        if (name.compare(QLatin1String("DefaultPrice"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Commodity.DefaultPrice"), Qt::CaseInsensitive) == 0)
        {
            field = CommodityDefaultPriceSelect(GetStorage(Collection()->Storage()).get());
            break;
        }
    }
    select->SetFields(fields.join(QLatin1Char(',')));
    return text;
}

void RegisterCommodityList(TFormManager &manager)
{
    TListClassifiedRegInfo reg;
    reg.Id = QStringLiteral("CommodityList");
    reg.FormClass = FormClassOf<TfrmCommodityList>();
    reg.ItemClass = TCommodity::StoredClass();
    reg.GroupClass = TCommGroup::StoredClass();
    reg.CardFormId = QStringLiteral("CommodityCard");
    reg.GroupCardFormId = QStringLiteral("CommGroupCard");
    reg.OrderBy = QStringLiteral("Name_mir");
    reg.DefaultColumnsOrder = QStringLiteral("Name;UnitType;DefaultTradePlace;DefaultPrice;DefaultMoneyType;Parent");
    reg.RegisterWithPickLists(manager);
}

TCommodityMergeAction::TCommodityMergeAction(QObject *owner)
    : TMergeAction(owner, MergedClass())
{
}

const TStoredRecordClass *TCommodityMergeAction::MergedClass()
{
    return TCommodity::StoredClass();
}

// These rows are handled by BeforeMerge, where two prices for one trade place and money type have
// to be reconciled instead of just pointed at another commodity.
bool TCommodityMergeAction::IsReferenceExcluded(const QString &tableName, const QString &attrName) const
{
    return (SameName(tableName, QStringLiteral("CommPrice")) && SameName(attrName, QStringLiteral("Comm")));
}

void TCommodityMergeAction::BeforeMerge(const TMergeParams &params)
{
    // Each price of the removed commodity is offered to the kept one, which keeps the newer.
    const IStoragePtr storage = GetStorage();
    const IQueryPtr q = TCommPrice::StoredClass()->CreateSelectQuery(
        QString(), QStringLiteral("Comm = :Comm"), storage,
        {QStringLiteral("TradePlace"), QStringLiteral("MoneyType"), QStringLiteral("PriceDate"), QStringLiteral("Ref"),
         QStringLiteral("Price")});
    q->SetParamValueByName(QStringLiteral("Comm"), params.MergeWith);
    q->Execute();
    struct TRow
    {
        TId TradePlace, MoneyType, Ref;
        TDateTime Date;
        double Price;
    };
    // All rows are read before the first update, so the loop over the query never runs while the
    // same table is being written.
    QList<TRow> rows;
    while (q->Next())
        rows << TRow{q->GetValue(0).AsInt64(), q->GetValue(1).AsInt64(), q->GetValue(3).AsInt64(),
                     q->GetValue(2).AsDateTime(), q->GetValue(4).AsDouble()};
    for (const TRow &r : rows)
        UpdateCommPrice(storage, params.MergeSource, r.TradePlace, r.MoneyType, r.Date, r.Ref, r.Price);
}

namespace {
const bool UVLCommodityListRegistered = (RegisterCommodityList(GetFormManager()), RegisterMergeAction<TCommodityMergeAction>(), true);
} // namespace

#include "moc_UVLCommodityList.cpp"
