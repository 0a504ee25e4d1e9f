/*
 * Checks that transaction codes 0 to 11 each have a text and a colour, and that codes outside that
 * range give an empty text and no colour. The twelve codes share six colour attributes, so the
 * test first gives every attribute its own value and then reads the colours back by code.
 */
#include "UVLTransaction.h"
#include "UVLTransactionColorSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(Transactions, EveryCodeHasItsTextAndColourAndNoneOutsideTheRange)
{
    TTransactionColorSettings colors;
    // The position in this list decides the test colour: index 0 gets 0x1FF and index 5 gets
    // 0x6FF, so a code that reads the wrong attribute cannot match by chance.
    const QStringList attrs = {"IncomeColor",          "ExpenseColor",        "MoneyTransferColor",
                               "MoneyExchangeColor",   "CreditPrincipalColor", "CreditInterestColor"};
    // BGR integers as Windows keeps them: 0x0000FF is red.
    for (int i = 0; i < attrs.size(); ++i)
        colors.SetAttrValue(attrs.at(i), 0x100 * (i + 1) + 0xFF);
    const struct
    {
        int Code;
        const char *Text;
        const char *Attr;
    } cases[] = {
        {0, "Доход", "IncomeColor"},
        {1, "Расход", "ExpenseColor"},
        {2, "Перевод денег", "MoneyTransferColor"},
        {3, "Обмен валюты", "MoneyExchangeColor"},
        {4, "Получение кредита", "CreditPrincipalColor"},
        {5, "Выплата основного долга по кредиту", "CreditPrincipalColor"},
        {6, "Плата за обслуживание по кредиту", "CreditInterestColor"},
        {7, "Увеличение долга по кредиту", "CreditPrincipalColor"},
        {8, "Выдача займа", "CreditPrincipalColor"},
        {9, "Возврат основного долга по займу", "CreditPrincipalColor"},
        {10, "Плата за обслуживание по займу", "CreditInterestColor"},
        {11, "Увеличение долга по займу", "CreditPrincipalColor"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(TransactionTypeText(c.Code), QString::fromUtf8(c.Text));
        const std::optional<qint32> color = colors.ColorOf(c.Code);
        // Ends the test before an empty optional is dereferenced below.
        ASSERT_TRUE(color.has_value());
        // The expected colour is rebuilt from the attribute's position: code 7 uses
        // CreditPrincipalColor at index 4, which gives 0x5FF.
        EXPECT_EQ(*color, 0x100 * (attrs.indexOf(c.Attr) + 1) + 0xFF);
    }
    // -1 and 12 are the nearest codes on either side of the valid range.
    for (int code : {-1, 12, 100}) {
        EXPECT_EQ(TransactionTypeText(code), "");
        EXPECT_FALSE(colors.ColorOf(code).has_value());
    }
    // A colour the user did not choose is none.
    TTransactionColorSettings unset;
    // Code 0 is valid, so the empty result here comes from the unset colour and not from the code.
    EXPECT_FALSE(unset.ColorOf(0).has_value());
    EXPECT_EQ(TTransactionColorSettings::GetNodeName(), "TransactionColor");
    EXPECT_TRUE(TTransaction::GetTableName().isEmpty());
}

} // namespace
