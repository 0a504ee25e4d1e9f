/*
 * Loads the reference-book collections one after another and puts a dataset and a data source over
 * each, so that lookup editors and the registry share the same loaded rows. The constructor passes
 * each collection to Add, which reloads it, opens its dataset and, given a repository name, swaps
 * it in as that registry item's lookup while remembering the previous one. The module owns the
 * collections, and the registry's lookups are built on raw pointers to them, so the previous
 * lookups must go back before the collections die. DM() gives the module from the end of its
 * construction to the start of its destruction.
 */
#include "UVLDM.h"

#include "UKAutoRefreshCollection.h"
#include "UKCoatedDataSet.h"
#include "UVLAccount.h"
#include "UVLAccountGroup.h"
#include "UVLCalendarLabel.h"
#include "UVLCommGroup.h"
#include "UVLCommodity.h"
#include "UVLExpensePlan.h"
#include "UVLIncomePlan.h"
#include "UVLMoneyTransferPlan.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRateSource.h"
#include "UVLOrganization.h"
#include "UVLOrganizationGroup.h"
#include "UVLStoredReportGroup.h"
#include "UVLUnitType.h"
#include "UVLUserVL.h"

namespace {
// Returns the pointer by reference, so the constructor and destructor can write the same slot that
// DM() reads.
TDM *&Instance()
{
    static TDM *dm = nullptr;
    return dm;
}
} // namespace

TDM *DM()
{
    return Instance();
}

TDM::TDM(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    try {
        ccdUserVL = Add(std::make_unique<TUserVLLookupCollection>(), QStringLiteral("ccdUserVL"), dsUserVL,
                        QStringLiteral("dsUserVL"), QStringLiteral("UserVL"));
        ccdCommodities = Add(std::make_unique<TCommodityLookupCollection>(), QStringLiteral("ccdCommodities"),
                             dsCommodities, QStringLiteral("dsCommodities"), QStringLiteral("Commodity"));
        ccdUnitTypes = Add(std::make_unique<TUnitTypeLookupCollection>(), QStringLiteral("ccdUnitTypes"), dsUnitTypes,
                           QStringLiteral("dsUnitTypes"), QStringLiteral("UnitType"));
        ccdAccounts = Add(std::make_unique<TAccountLookupCollection>(), QStringLiteral("ccdAccounts"), dsAccounts,
                          QStringLiteral("dsAccounts"), QStringLiteral("Account"));
        ccdOrganizations = Add(std::make_unique<TOrganizationLookupCollection>(), QStringLiteral("ccdOrganizations"),
                               dsOrganizations, QStringLiteral("dsOrganizations"), QStringLiteral("Organization"));
        ccdMoneyTypes = Add(std::make_unique<TMoneyTypeLookupCollection>(), QStringLiteral("ccdMoneyTypes"),
                            dsMoneyTypes, QStringLiteral("dsMoneyTypes"), QStringLiteral("MoneyType"));
        ccdCommGroups = Add(std::make_unique<TCommGroupLookupCollection>(), QStringLiteral("ccdCommGroups"),
                            dsCommGroups, QStringLiteral("dsCommGroups"), QStringLiteral("CommGroup"));
        ccdCalendarLabels = Add(std::make_unique<TCalendarLabelLookupCollection>(), QStringLiteral("ccdCalendarLabels"),
                                dsCalendarLabels, QStringLiteral("dsCalendarLabels"), QStringLiteral("CalendarLabel"));
        // The three plan books have no collection type of their own: they share
        // TNamedObjectLookupCollection, and the class passed to it tells which records it holds.
        ccdMoneyTransferPlans =
            Add(std::make_unique<TNamedObjectLookupCollection>(nullptr, TMoneyTransferPlan::CoatedClass()),
                QStringLiteral("ccdMoneyTransferPlans"), dsMoneyTransferPlans, QStringLiteral("dsMoneyTransferPlans"),
                QStringLiteral("MoneyTransferPlan"));
        ccdIncomePlans = Add(std::make_unique<TNamedObjectLookupCollection>(nullptr, TIncomePlan::CoatedClass()),
                             QStringLiteral("ccdIncomePlans"), dsIncomePlans, QStringLiteral("dsIncomePlans"),
                             QStringLiteral("IncomePlan"));
        ccdExpensePlans = Add(std::make_unique<TNamedObjectLookupCollection>(nullptr, TExpensePlan::CoatedClass()),
                              QStringLiteral("ccdExpensePlans"), dsExpensePlans, QStringLiteral("dsExpensePlans"),
                              QStringLiteral("ExpensePlan"));
        ccdAccountGroups = Add(std::make_unique<TAccountGroupLookupCollection>(), QStringLiteral("ccdAccountGroups"),
                               dsAccountGroups, QStringLiteral("dsAccountGroups"), QStringLiteral("AccountGroup"));
        ccdOrganizationGroups =
            Add(std::make_unique<TOrganizationGroupLookupCollection>(), QStringLiteral("ccdOrganizationGroups"),
                dsOrganizationGroups, QStringLiteral("dsOrganizationGroups"), QStringLiteral("OrganizationGroup"));
        // Rate sources are looked up by their own windows only.
        ccdMoneyTypeRateSources =
            Add(std::make_unique<TMoneyTypeRateSourceLookupCollection>(), QStringLiteral("ccdMoneyTypeRateSources"),
                dsMoneyTypeRatePlugins, QStringLiteral("dsMoneyTypeRatePlugins"), QString());
        ccdStoredReportGroups =
            Add(std::make_unique<TStoredReportGroupLookupCollection>(), QStringLiteral("ccdStoredReportGroups"),
                dsStoredReportGroups, QStringLiteral("dsStoredReportGroups"), QStringLiteral("StoredReportGroup"));
    } catch (...) {
        // A constructor that throws gets no destructor call, yet the members are still destroyed,
        // collections included. Without this loop the registry would keep lookups into freed
        // collections, for example when the tenth book fails to load after nine were bound.
        for (const TBinding &b : std::as_const(m_bindings))
            b.Item->SetRepositoryLookup(b.Previous);
        throw;
    }
    // Published last, so code that runs during loading sees DM() as nil and not a half-filled
    // module.
    Instance() = this;
}

TDM::~TDM()
{
    // The slot is cleared only by the module that holds it; destroying another instance leaves the
    // current one in place.
    if (Instance() == this)
        Instance() = nullptr;
    // The registry reads rows from the database again.
    for (const TBinding &b : std::as_const(m_bindings))
        b.Item->SetRepositoryLookup(b.Previous);
    // Datasets close before their collections go.
    for (TCoatedColDataSet *ds : findChildren<TCoatedColDataSet *>())
        ds->Close();
}

// Ownership of the collection passes to the module, while the dataset and the data source become
// its QObject children. The data source comes back through the reference parameter, the dataset as
// the result.
TCoatedColDataSet *TDM::Add(std::unique_ptr<TStoredCollection> collection, const QString &dataSetName,
                            TDataSource *&source, const QString &sourceName, const QString &repositoryName)
{
    // Loading comes first, so a failed load throws before a dataset exists or the registry is
    // touched.
    collection->Reload();
    auto *ds = new TCoatedColDataSet(this);
    ds->setObjectName(dataSetName);
    ds->SetCollection(collection.get());
    source = new TDataSource(this);
    source->setObjectName(sourceName);
    source->SetDataSet(ds);
    ds->Open();
    if (!repositoryName.isEmpty())
        if (TRegistryItem *item = GetRegistry().FindItem(repositoryName)) {
            // The old lookup is noted before it is replaced, which is what lets the destructor or
            // the failed constructor put it back. A name the registry does not find is skipped,
            // and the dataset works without a binding.
            m_bindings.append({item, item->RepositoryLookup()});
            item->SetRepositoryLookup(std::make_shared<TCoatedCollectionLookup>(collection.get()));
        }
    // Moving the unique_ptr does not move the object, so the raw pointers given to the dataset and
    // the lookup stay valid.
    m_collections.push_back(std::move(collection));
    return ds;
}

TCoatedCollection *TDM::CollectionOf(const TCoatedColDataSet *dataSet) const
{
    return dataSet ? dataSet->Collection() : nullptr;
}

#include "moc_UVLDM.cpp"
