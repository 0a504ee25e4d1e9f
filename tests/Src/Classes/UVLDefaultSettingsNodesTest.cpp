#include "FinanceTestEnv.h"
#include "UKDefaultSettingsManager.h"
#include "UVLCommodityDefaultSettings.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLOrganization.h"

namespace {

class DefaultNodes : public TFinanceDbTest
{
};

TEST_F(DefaultNodes, MoneyTypeAndCommodityNodesAreStoredUnderTheirNamesAndDropMissingReferences)
{
    TMoneyType rub;
    rub.SetAttrValue("Name", "Тестовый рубль");
    rub.Save();
    TMoneyType gone;
    gone.SetAttrValue("Name", "Тестовая марка");
    gone.Save();
    TOrganization shop;
    shop.SetAttrValue("Name", "Тестовый магазин");
    shop.Save();

    TDefaultSettingsManager *m = GetDefaultSettingsManager();
    auto *money = m->GetNode<TMoneyTypeDefaultSettings>();
    money->SetAttrValue("MoneyType", rub.Id());
    money->SetAttrValue("CrossRateMoneyType", gone.Id());
    m->GetNode<TCommodityDefaultSettings>()->SetAttrValue("DefaultTradePlace", shop.Id());
    m->Settings()->Save();
    EXPECT_NE(m->Settings()->FindItem(money), nullptr);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM DefaultSettingsItem WHERE Name IN ('MoneyType', 'Commodity')").AsInteger(), 2);
    FreeDefaultSettingsManager();

    DeleteById(TMoneyType::StoredClass(), Storage, gone.Id());
    m = GetDefaultSettingsManager();
    EXPECT_EQ(m->GetNode<TMoneyTypeDefaultSettings>()->MoneyType, rub.Id());
    EXPECT_EQ(m->GetNode<TMoneyTypeDefaultSettings>()->CrossRateMoneyType, 0); // the money type is gone
    EXPECT_EQ(m->GetNode<TCommodityDefaultSettings>()->DefaultTradePlace, shop.Id());
}

} // namespace
