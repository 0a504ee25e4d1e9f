#pragma once
// Registry data modules of the reference books and accounts: captions,
// display types and the reference types other modules use for attributes
// that point at these classes.

#include "UKDefaultSettingsNodeRegistry.h"
#include "UKNamedObjectRegistry.h"
#include "UKType.h"

class TStoredRecordClass;

// Rows of a stored class read by id from the default storage. Stands in for
// the lookup collections of the application data module, which the window
// layer brings; references can be checked and shown without it.
class TStoredClassLookup : public IRepositoryLookup
{
public:
    explicit TStoredClassLookup(const TStoredRecordClass *cls)
        : m_class(cls)
    {
    }
    bool LookupValue(const TVariant &id, const QString &fieldName, TVariant &value) override;
    TCoatedCollection *LookupCollection() override { return nullptr; }

private:
    const TStoredRecordClass *m_class;
};

// The item of a module describing a stored class: table, lookup, captions.
void DescribeStoredClass(TdmRegistryItem &dm, const TStoredRecordClass *cls, const QString &objectName,
                         const QString &listCaption);
// Adds an attribute with its caption and, when given, its display type.
TRegistryAttr *AddRegistryAttr(const TRegistryItemPtr &item, const QString &name, const QString &caption,
                               const TRegistryAttrTypePtr &type = nullptr);

// An attribute the item already has (EKernel when it has none).
TRegistryAttr *ExistingRegistryAttr(const TRegistryItemPtr &item, const QString &name);

// A reference type showing the given attribute of the module's own item.
std::shared_ptr<TRegistryReferenceType> MakeReferenceType(const TRegistryItemPtr &item, const QString &display);

// The sign of a money type ("" for none) and an amount in the money display
// format (decimal comma, non-breaking thousands space), as lists show them.
QString MoneyTypeSignText(TId moneyType);
QString MoneyDisplayText(double value);

class TdmMoneyTypeRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmMoneyTypeRegistry, TdmNamedObjectRegistry)
public:
    TdmMoneyTypeRegistry();
    const std::shared_ptr<TRegistryReferenceType> rrtMoneyType;
    const std::shared_ptr<TRegistryReferenceType> rrtMoneyTypeSign;
};

class TdmCommGroupRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmCommGroupRegistry, TdmNamedObjectRegistry)
public:
    TdmCommGroupRegistry();
    const std::shared_ptr<TRegistryReferenceType> rrtCommGroup;
};

class TdmAccountGroupRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmAccountGroupRegistry, TdmNamedObjectRegistry)
public:
    TdmAccountGroupRegistry();
    const std::shared_ptr<TRegistryReferenceType> rrtAccountGroup;
};

class TdmOrganizationGroupRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmOrganizationGroupRegistry, TdmNamedObjectRegistry)
public:
    TdmOrganizationGroupRegistry();
    const std::shared_ptr<TRegistryReferenceType> rrtOrganizationGroup;
};

class TdmStoredReportGroupRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmStoredReportGroupRegistry, TdmNamedObjectRegistry)
public:
    TdmStoredReportGroupRegistry();
    const std::shared_ptr<TRegistryReferenceType> rrtStoredReportGroup;
};

class TdmOrganizationRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmOrganizationRegistry, TdmNamedObjectRegistry)
public:
    TdmOrganizationRegistry();
    const std::shared_ptr<TRegistryReferenceType> rrtOrganization;
};

class TdmUnitTypeRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmUnitTypeRegistry, TdmNamedObjectRegistry)
public:
    TdmUnitTypeRegistry();
    const std::shared_ptr<TRegistryReferenceType> rrtUnitTypeShortName;
    const std::shared_ptr<TRegistryReferenceType> rrtUnitTypeName;
};

class TdmCommodityRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmCommodityRegistry, TdmNamedObjectRegistry)
public:
    TdmCommodityRegistry();
    const std::shared_ptr<TRegistryReferenceType> rrtCommodityName;
    const std::shared_ptr<TRegistryReferenceType> rrtCommodityUnitType;
};

class TdmCalendarLabelRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmCalendarLabelRegistry, TdmNamedObjectRegistry)
public:
    TdmCalendarLabelRegistry();
    const std::shared_ptr<TRegistryReferenceType> rrtCalendarLabel;
};

class TdmUserVLRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmUserVLRegistry, TdmNamedObjectRegistry)
public:
    TdmUserVLRegistry();
    const std::shared_ptr<TRegistryReferenceType> rrtUserVLName;
};

class TdmMoneyTypeRateSourceRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmMoneyTypeRateSourceRegistry, TdmNamedObjectRegistry)
public:
    TdmMoneyTypeRateSourceRegistry();
    const std::shared_ptr<TRegistryEnumType> retUpdateKind = std::make_shared<TRegistryEnumType>();
};

class TdmAccountRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmAccountRegistry, TdmNamedObjectRegistry)
public:
    TdmAccountRegistry();
    const std::shared_ptr<TRegistryReferenceType> rrtAccount;
    const std::shared_ptr<TRegistryMultiReferenceType> rmftAccounts;
};

class TdmMoneyTypeDefaultSettingsRegistry : public TdmDefaultSettingsNodeRegistry
{
    K_CLASS(TdmMoneyTypeDefaultSettingsRegistry, TdmDefaultSettingsNodeRegistry)
public:
    TdmMoneyTypeDefaultSettingsRegistry();
};

class TdmCommodityDefaultSettingsRegistry : public TdmDefaultSettingsNodeRegistry
{
    K_CLASS(TdmCommodityDefaultSettingsRegistry, TdmDefaultSettingsNodeRegistry)
public:
    TdmCommodityDefaultSettingsRegistry();
};
