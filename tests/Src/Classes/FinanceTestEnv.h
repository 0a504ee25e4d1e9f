#pragma once
// A restored template database with the registry wired as start-up wires it
// (upper-case mirrors, every registry data module), and small money-moving
// classes over the operation tables whose balance adjusters stand in for the
// real documents.

#include "../Utils/TemplateStorage.h"
#include "UKDefaultSettingsManager.h"
#include "UKRegistry.h"
#include "UKRegistryItemDM.h"
#include "UKRegistryUpperMirror.h"
#include "UKSysUtils.h"
#include "UKVersionedObject.h"
#include "UVLAccount.h"
#include "UVLAccountAdjust.h"
#include "UVLMoneyType.h"
#include "UVLType.h"

// Adds Total to Account at TransferDate.
class TTestIncome : public TVersionedObject
{
    K_STORED_RECORD(TTestIncome, TVersionedObject)
public:
    TId Account = 0;
    TId MoneyType = 0;
    TCurrency Total;
    TDateTime TransferDate;
    static void Published(TPublisher<TTestIncome> &p)
    {
        p.Field<pt::TAccountId>("Account", &TTestIncome::Account);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TTestIncome::MoneyType);
        p.Field<pt::TSum>("Total", &TTestIncome::Total);
        p.Field<pt::TDate>("TransferDate", &TTestIncome::TransferDate);
    }
    static QString GetTableName() { return QStringLiteral("Income"); }
};

// Takes Total off Account, but only while DiscType is 1 (a filtered adjuster).
class TTestExpense : public TVersionedObject
{
    K_STORED_RECORD(TTestExpense, TVersionedObject)
public:
    TId Account = 0;
    qint32 DiscType = 0;
    TCurrency Total;
    TDateTime TransferDate;
    static void Published(TPublisher<TTestExpense> &p)
    {
        p.Field<pt::TAccountId>("Account", &TTestExpense::Account);
        p.Field("DiscType", &TTestExpense::DiscType);
        p.Field<pt::TSum>("Total", &TTestExpense::Total);
        p.Field<pt::TDate>("TransferDate", &TTestExpense::TransferDate);
    }
    static QString GetTableName() { return QStringLiteral("Expense"); }
};

// Takes Amount off Source and adds DestAmount to Dest.
class TTestTransfer : public TVersionedObject
{
    K_STORED_RECORD(TTestTransfer, TVersionedObject)
public:
    TId Source = 0;
    TCurrency Amount;
    TId Dest = 0;
    TCurrency DestAmount;
    TId Organization = 0;
    TId Comm = 0;
    TDateTime TransferDate;
    static void Published(TPublisher<TTestTransfer> &p)
    {
        p.Field<pt::TAccountId>("Source", &TTestTransfer::Source);
        p.Field<pt::TSum>("Amount", &TTestTransfer::Amount);
        p.Field<pt::TAccountId>("Dest", &TTestTransfer::Dest);
        p.Field<pt::TSum>("DestAmount", &TTestTransfer::DestAmount);
        p.Field<pt::TOrganizationId>("Organization", &TTestTransfer::Organization);
        p.Field<pt::TCommodityId>("Comm", &TTestTransfer::Comm);
        p.Field<pt::TDate>("TransferDate", &TTestTransfer::TransferDate);
    }
    static QString GetTableName() { return QStringLiteral("MoneyTransfer"); }
};

// Hooked into the saves of the stand-ins only: the program's list of what
// moves money (GetAccountAdjust) already reads these tables through the real
// classes, and the per-date totals would count them twice.
inline const bool FinanceTestAdjustersRegistered = [] {
    auto hook = [](const TStoredRecordClass *cls, const QString &account, bool subtract, const QStringList &names,
                   const TVariantDynArray &values, const QString &amount) {
        GetStoredRecordOperationHandlers()->Register(
            cls->Class(), std::make_shared<TAccountAdjuster>(cls, account, subtract, names, values,
                                                             QStringLiteral("TransferDate"), amount));
    };
    hook(TTestIncome::StoredClass(), "Account", false, {}, {}, "Total");
    hook(TTestExpense::StoredClass(), "Account", true, {"DiscType"}, {1}, "Total");
    hook(TTestTransfer::StoredClass(), "Dest", false, {}, {}, "DestAmount");
    hook(TTestTransfer::StoredClass(), "Source", true, {}, {}, "Amount");
    return true;
}();

// The registry as start-up wires it (upper-case mirrors, every data module), once per test program.
inline void WireRegistryOnce()
{
    static const TRegistryUpperMirrorChangeHandlerPtr mirrors = [] {
        auto m = TRegistryUpperMirrorChangeHandler::Install(GetRegistry());
        GetRegistryDataModules().CreateAll();
        return m;
    }();
}

class TFinanceDbTest : public TTemplateStorageTest
{
protected:
    void SetUp() override
    {
        WireRegistryOnce();
        TTemplateStorageTest::SetUp();
    }

    void TearDown() override
    {
        // The default-settings manager was loaded from this test's database.
        FreeDefaultSettingsManager();
        TTemplateStorageTest::TearDown();
    }

    TVariant Cell(const QString &sql, const TVariantDynArray &params = {})
    {
        const TVariantDynArray c = Column(sql, params);
        return c.isEmpty() ? TVariant::Null() : c.first();
    }

    // The stored balance and totals date of an account, read straight from its row.
    double Balance(TId account) { return Cell("SELECT Balance FROM Account WHERE Id = ?", {account}).AsDouble(); }
    TVariant InvalidDate(TId account)
    {
        return Cell("SELECT TotalInvalidDate FROM Account WHERE Id = ?", {account});
    }


    TId NewAccount(const QString &name, TId moneyType = 0, const TVariant &invalidDate = TVariant::Null())
    {
        TAccount a;
        a.SetAttrValue("Name", name);
        if (moneyType)
            a.SetAttrValue("MoneyType", moneyType);
        a.SetAttrValue("TotalInvalidDate", invalidDate);
        a.Save();
        return a.Id();
    }
};

// A named object of class T saved in the default storage; answers its id.
template <class T>
TId NewNamed(const QString &name)
{
    T o;
    o.SetAttrValue("Name", name);
    o.Save();
    return o.Id();
}

// A household of two money types and three accounts: two in roubles, one in dollars.
class THouseholdDbTest : public TFinanceDbTest
{
protected:
    void SetUp() override
    {
        TFinanceDbTest::SetUp();
        if (HasFatalFailure())
            return;
        Rub = NewNamed<TMoneyType>("Рубль");
        Usd = NewNamed<TMoneyType>("Доллар");
        A = NewAccount("Кошелек", Rub);
        B = NewAccount("Карта", Rub);
        U = NewAccount("Валютный", Usd);
    }

    TId Rub = 0, Usd = 0, A = 0, B = 0, U = 0;
};

inline TDateTime Day(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}
