/*
 * Builds a small published collection, fills it by attribute name and prints it through a text
 * template. An item of the collection becomes a record and a published attribute a field, so the
 * template refers to the same names that Published declares.
 */
#include "UKCoatedCollectionReport.h"

#include "TextReportTemplate.h"
#include "UKCoatedObject.h"

#include <gtest/gtest.h>

namespace {

class TRemain : public TCoatedObject
{
    K_COATED(TRemain, TCoatedObject)
public:
    QString Account;
    double Remain = 0;
    static void Published(TPublisher<TRemain> &p)
    {
        p.Field("Account", &TRemain::Account);
        p.Field("Remain", &TRemain::Remain);
    }
};
class TRemains : public TCoatedCollection
{
    K_COATED_COLLECTION(TRemains, TCoatedCollection, TRemain)
};

} // namespace

TEST(CoatedCollectionReport, OneRecordPerItemOneFieldPerAttribute)
{
    TRemains remains;
    const std::pair<const char *, double> rows[] = {{"Кошелек", 120.5}, {"Банк", 3000}};
    for (const auto &[account, remain] : rows) {
        TCoatedObject *item = remains.Add();
        // The literals are UTF-8 bytes, hence the explicit conversion before the attribute is set.
        item->SetAttrValue("Account", QString::fromUtf8(account));
        item->SetAttrValue("Remain", remain);
    }
    auto t = std::make_shared<TTextReportTemplate>(QStringLiteral(
        "<Report><Band type=\"MasterData\" height=\"6\"><Text name=\"Row\" width=\"100\" height=\"6\" "
        "floatFormat=\"0.00\">[Account]: [Remain]</Text></Band>"
        "<Band type=\"Summary\" height=\"6\"><Text name=\"Sum\" width=\"100\" height=\"6\">[SUM(Remain)] [Unknown]</Text>"
        "</Band></Report>"),
        QStringLiteral("Remains"));
    auto report = TFreeRepBasedReport::Make<TCoatedCollectionReport>(t, nullptr, &remains);
    ASSERT_EQ(report->GetPageCount(), 1);
    // The rows use the format 0.00, while the sum has none: 120.5 + 3000 prints as 3120,5. The
    // unknown name yields empty text, which leaves the trailing space.
    EXPECT_EQ(report->Pages()[0].Texts(), QStringList({"Кошелек: 120,50", "Банк: 3000,00", "3120,5 "}));
    EXPECT_EQ(report->SettingsKey(), "Remains");
}
