#pragma once
// The application data module: every reference book's lookup collection,
// loaded once at start-up, with its dataset and data source for the lookup
// editors of cards and lists; while it exists the registry looks references
// up in these collections instead of reading rows one by one.

#include "UKRegistry.h"

#include <QList>
#include <QObject>
#include <memory>
#include <vector>

class TCoatedCollection;
class TCoatedColDataSet;
class TDataSource;
class TStoredCollection;

class TDM : public QObject
{
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    TCoatedColDataSet *ccdUserVL = nullptr;
    TCoatedColDataSet *ccdCommodities = nullptr;
    TCoatedColDataSet *ccdUnitTypes = nullptr;
    TCoatedColDataSet *ccdAccounts = nullptr;
    TCoatedColDataSet *ccdOrganizations = nullptr;
    TCoatedColDataSet *ccdMoneyTypes = nullptr;
    TCoatedColDataSet *ccdCommGroups = nullptr;
    TCoatedColDataSet *ccdCalendarLabels = nullptr;
    TCoatedColDataSet *ccdMoneyTransferPlans = nullptr;
    TCoatedColDataSet *ccdIncomePlans = nullptr;
    TCoatedColDataSet *ccdExpensePlans = nullptr;
    TCoatedColDataSet *ccdAccountGroups = nullptr;
    TCoatedColDataSet *ccdOrganizationGroups = nullptr;
    TCoatedColDataSet *ccdMoneyTypeRateSources = nullptr;
    TCoatedColDataSet *ccdStoredReportGroups = nullptr;

    TDataSource *dsUserVL = nullptr;
    TDataSource *dsCommodities = nullptr;
    TDataSource *dsUnitTypes = nullptr;
    TDataSource *dsAccounts = nullptr;
    TDataSource *dsOrganizations = nullptr;
    TDataSource *dsMoneyTypes = nullptr;
    TDataSource *dsCommGroups = nullptr;
    TDataSource *dsCalendarLabels = nullptr;
    TDataSource *dsMoneyTransferPlans = nullptr;
    TDataSource *dsIncomePlans = nullptr;
    TDataSource *dsExpensePlans = nullptr;
    TDataSource *dsAccountGroups = nullptr;
    TDataSource *dsOrganizationGroups = nullptr;
    TDataSource *dsMoneyTypeRatePlugins = nullptr;
    TDataSource *dsStoredReportGroups = nullptr;

    // The collection behind a dataset of this module.
    TCoatedCollection *CollectionOf(const TCoatedColDataSet *dataSet) const;

private:
    struct TBinding
    {
        TRegistryItem *Item;
        IRepositoryLookupPtr Previous;
    };
    // Loads the collection, opens its dataset and, with a repository name,
    // makes it that registry item's lookup.
    TCoatedColDataSet *Add(std::unique_ptr<TStoredCollection> collection, const QString &dataSetName,
                           TDataSource *&source, const QString &sourceName, const QString &repositoryName);

    std::vector<std::unique_ptr<TStoredCollection>> m_collections;
    QList<TBinding> m_bindings;
};

// The module while it exists (nil before start-up made it and after it went).
TDM *DM();
