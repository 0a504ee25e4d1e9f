/*
 * Checks that default-settings nodes survive being written out and read back. The first test works
 * on free-standing nodes: it fills one, turns it into XML, finds the class from that text, reads
 * the text into a second node and compares the two. The second goes through the settings manager
 * and the database: it saves the nodes, frees the manager, deletes a referenced money type and
 * looks at what a newly obtained manager loads.
 */
#include "FinanceTestEnv.h"
#include "UKDefaultSettingsManager.h"
#include "UKObjectAsString.h"
#include "UKUserSettings.h"
#include "UVLAccountDefaultSettings.h"
#include "UVLCommodityDefaultSettings.h"
#include "UVLExpenseDefaultSettings.h"
#include "UVLIncomeDefaultSettings.h"
#include "UVLIncomeExpensePlanDefaultSettings.h"
#include "UVLMoneyTransferDefaultSettings.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLOrganization.h"

namespace {

struct NodeXmlCase
{
    // Serves both to create the nodes and as the class expected back from the XML.
    const TClass *NodeClass;
    QString NodeName;
    QList<std::pair<QString, qint64>> Values; // attributes left out stay Null
};

// The node XML names its class by class code; a class missing from the
// registry would come back as nothing.
TEST(DefaultNodeXml, EveryNodeReadsBackIntoAnEqualObjectOfItsClass)
{
    const QList<NodeXmlCase> cases = {
        {TAccountDefaultSettings::StaticClass(), "Account", {{"Comm", 17}}},
        {TIncomeDefaultSettings::StaticClass(), "Income", {{"Account", 23}}},
        {TExpenseDefaultSettings::StaticClass(), "Expense", {{"Account", 29}}},
        {TIncomePlanDefaultSettings::StaticClass(), "IncomePlan", {{"Account", 31}}},
        {TExpensePlanDefaultSettings::StaticClass(), "ExpensePlan", {}},
        {TMoneyTransferDefaultSettings::StaticClass(),
         "MoneyTransfer",
         {{"CalcField", mtcfDestAmount}, {"Comm", 41}, {"FeeComm", 43}, {"Organization", 47}}},
        {TMoneyTransferDefaultSettings::StaticClass(), "MoneyTransfer", {{"CalcField", mtcfAmount}, {"FeeComm", 5}}},
    };
    for (const NodeXmlCase &c : cases) {
        SCOPED_TRACE(c.NodeClass->ClassName().toStdString());
        auto node = TDefaultSettingsNode::CreateNode(c.NodeClass, nullptr);
        EXPECT_EQ(node->NodeName(), c.NodeName);
        // Nulling the attributes first clears whatever the constructor set, so the values listed
        // in the case are the only ones left to compare.
        for (int i = 0; i < node->AttrCount(); ++i)
            node->SetAttrNull(node->AttrsInfo().AttrInfo(i)->Name, true);
        for (const auto &[name, value] : c.Values)
            node->SetAttrValue(name, value);

        const QString xml = ObjectToXmlText(node.get());
        const TCoatedClass *read = TopObjectClassOfXml(xml);
        ASSERT_NE(read, nullptr) << xml.toStdString();
        // The class is settled before the text is read into a copy; reading it into a node of
        // another class would compare unrelated attributes.
        ASSERT_EQ(read->Class(), c.NodeClass);
        auto copy = TDefaultSettingsNode::CreateNode(c.NodeClass, nullptr);
        XmlTextToObject(xml, copy.get());

        ASSERT_EQ(copy->AttrCount(), node->AttrCount());
        for (int i = 0; i < node->AttrCount(); ++i) {
            SCOPED_TRACE(i);
            // Null flags are compared apart from values, so that a Null read back as 0 counts as a
            // difference.
            EXPECT_EQ(copy->IsAttrIndexNull(i), node->IsAttrIndexNull(i));
            if (!node->IsAttrIndexNull(i)) {
                EXPECT_EQ(copy->AttrValue(i).AsInt64(), node->AttrValue(i).AsInt64());
            }
        }
        EXPECT_EQ(ObjectToXmlText(copy.get()), xml);
    }
}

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
    // Freeing the manager makes the next GetDefaultSettingsManager() load the nodes from the
    // database instead of returning the objects edited above. The pointers m and money must not be
    // used past this point.
    FreeDefaultSettingsManager();

    // The row goes while no manager is held, so the stale id can be noticed on loading. The
    // rouble's id, saved in the same node, has to survive.
    DeleteById(TMoneyType::StoredClass(), Storage, gone.Id());
    m = GetDefaultSettingsManager();
    EXPECT_EQ(m->GetNode<TMoneyTypeDefaultSettings>()->MoneyType, rub.Id());
    EXPECT_EQ(m->GetNode<TMoneyTypeDefaultSettings>()->CrossRateMoneyType, 0); // the money type is gone
    EXPECT_EQ(m->GetNode<TCommodityDefaultSettings>()->DefaultTradePlace, shop.Id());
}

} // namespace
