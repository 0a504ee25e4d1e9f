#include "../Utils/OldSchemaStorage.h"
#include "BudgetBandsText.h"
#include "QtPrinters.h"
#include "UKObjectAsString.h"
#include "UVLBudgetDefaultSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

std::unique_ptr<TBudgetDefaultSettings> UVLBudgetDefaultSettingsTestNode()
{
    return TDefaultSettingsNode::CreateNode<TBudgetDefaultSettings>(nullptr);
}

TEST(BudgetDefaultSettings, TheBuiltInBandsAreThoseOfTheUpdate)
{
    const auto node = UVLBudgetDefaultSettingsTestNode();
    EXPECT_EQ(BudgetBandsText(*node->IncomeColors), "0-50:5460991 50-100:6619135 100-open:65408");
    EXPECT_EQ(BudgetBandsText(*node->ExpenseColors),
              "0-50:65408 50-80:6488063 80-100:5606655 100-120:5329407 120-open:9259743");
}

TEST(BudgetDefaultSettings, TheColourOfAProgress)
{
    const auto node = UVLBudgetDefaultSettingsTestNode();
    const qint32 red = 5460991, yellow = 6619135, green = 65408, fallback = 0x008000;
    struct TCase
    {
        double Percent;
        qint32 Color;
    } cases[] = {{0, red}, {49.9, red}, {50, yellow}, {99.99, yellow}, {100, green}, {1000, green}, {-1, fallback}};
    for (const TCase &c : cases)
        EXPECT_EQ(node->IncomeColors->GetColor(fallback, c.Percent), c.Color) << c.Percent;
    TBudgetProgressColors none;
    EXPECT_EQ(none.GetColor(fallback, 50), fallback);
}

TEST(BudgetDefaultSettings, EditingBordersKeepsTheBandsInOrder)
{
    const auto node = UVLBudgetDefaultSettingsTestNode();
    TBudgetProgressColors &income = *node->IncomeColors;
    // 60 as the second band's lower border moves the first band's upper one.
    income.GetBand(1)->SetAttrValue("LowBorder", 60);
    EXPECT_EQ(BudgetBandsText(income), "0-60:5460991 60-100:6619135 100-open:65408");
    // An upper border below the lower one pulls the lower one down with it.
    income.GetBand(1)->SetAttrValue("HighBorder", 40);
    EXPECT_EQ(BudgetBandsText(income), "0-40:5460991 40-40:6619135 40-open:65408");
    // Above the last band's lower border, the last band keeps its own (open) upper border.
    income.GetBand(1)->SetAttrValue("HighBorder", 150);
    EXPECT_EQ(BudgetBandsText(income), "0-40:5460991 40-150:6619135 150-open:65408");
    // Raising a border past the next one's raises that one too.
    TBudgetProgressColors &expense = *node->ExpenseColors;
    expense.GetBand(0)->SetAttrValue("HighBorder", 90);
    EXPECT_EQ(BudgetBandsText(expense),
              "0-90:65408 90-90:6488063 90-100:5606655 100-120:5329407 120-open:9259743");
    // A band inserted in the middle starts empty; a first band's lower border stays 0.
    auto *inserted = static_cast<TBudgetProgressColor *>(expense.Insert(2));
    EXPECT_EQ(inserted->GetAttrValue("LowBorder").AsDouble(), 90);
    EXPECT_EQ(inserted->GetAttrValue("HighBorder").AsDouble(), 90);
    expense.GetBand(0)->SetAttrValue("LowBorder", 10);
    EXPECT_EQ(expense.GetBand(0)->GetAttrValue("LowBorder").AsDouble(), 0);
    // Negative borders are stored as 0.
    income.GetBand(0)->SetAttrValue("HighBorder", -5);
    EXPECT_EQ(income.GetBand(0)->GetHighBorder(), 0);
}

TEST(BudgetDefaultSettings, TheBandsReadBackAsWritten)
{
    const auto written = UVLBudgetDefaultSettingsTestNode();
    const auto read = UVLBudgetDefaultSettingsTestNode();
    read->IncomeColors->Clear();
    read->ExpenseColors->Clear();
    XmlTextToObject(ObjectToXmlText(written.get()), read.get());
    for (bool income : {true, false})
        EXPECT_EQ(BudgetBandsText(*read->Colors(income)).toStdString(),
                  BudgetBandsText(*written->Colors(income)).toStdString());
}

class BudgetDefaultSettingsUpgrade : public TOldSchemaStorageTest
{
};

TEST_F(BudgetDefaultSettingsUpgrade, TheUpdatedItemReadsIntoTheBuiltInBands)
{
    // Every step, the one that rewrites the stored settings into today's form included.
    WalkTo(99, 0, 0);
    const TVariantDynArray items = Column(QStringLiteral("SELECT Data FROM DefaultSettingsItem WHERE Name = 'Budget'"));
    ASSERT_FALSE(items.isEmpty());
    const auto builtIn = UVLBudgetDefaultSettingsTestNode();
    for (const TVariant &data : items) {
        const auto read = UVLBudgetDefaultSettingsTestNode();
        read->IncomeColors->Clear();
        read->ExpenseColors->Clear();
        XmlTextToObject(data.AsString(), read.get());
        for (bool income : {true, false})
            EXPECT_EQ(BudgetBandsText(*read->Colors(income)),
                      BudgetBandsText(*builtIn->Colors(income)));
    }
}

} // namespace
