/*
 * Checks the value types under which attributes are published: how amounts are rounded and limited
 * on assignment, and how id types are bound to a stored class. TAmounts publishes a field for each
 * type under test, and the tests assign by attribute name through SetAttrValue, because the
 * rounding belongs to the published type and not to the C++ field. A refused value shows up as the
 * text returned by RaisedMessage, which is empty when nothing was raised.
 */
#include "RaisedMessage.h"
#include "UKAttrInfoTypeRegistry.h"
#include "UKCoatedObject.h"
#include "UKStoredObject.h"
#include "UVLType.h"
#include "UVLUserVL.h"

#include <gtest/gtest.h>
#include <functional>
#include <limits>

namespace {

class TAmounts : public TCoatedObject
{
    K_COATED(TAmounts, TCoatedObject)
public:
    // A fixed-point number: Raw counts ten-thousandths in a 64-bit integer, so 10.01 is held as
    // 100100.
    TCurrency Sum;
    TCurrency SumNonNeg;
    double Qty = 0;
    double Price = 0;
    double Percent = 0;
    double InterestRate = 0;
    TId User = 0;
    TIdList Users;

    static void Published(TPublisher<TAmounts> &p)
    {
        // Sum and SumNonNeg share one C++ type, and the four amounts after them are all double.
        // Only the type given here tells them apart, so a plain assignment to a field would bypass
        // the rounding these tests look for.
        p.Field<pt::TSum>("Sum", &TAmounts::Sum);
        p.Field<pt::TSumNonNeg>("SumNonNeg", &TAmounts::SumNonNeg);
        p.Field<pt::TQty>("Qty", &TAmounts::Qty);
        p.Field<pt::TPrice>("Price", &TAmounts::Price);
        p.Field<pt::TPercent>("Percent", &TAmounts::Percent);
        p.Field<pt::TInterestRate>("InterestRate", &TAmounts::InterestRate);
        p.Field<pt::TUserVLId>("User", &TAmounts::User);
        p.Field<pt::TUserVLIdList>("Users", &TAmounts::Users);
    }
};


} // namespace

TEST(VLType, AmountsAreRoundedOnAssignment)
{
    struct TCase
    {
        const char *Attr;
        double Given;
        double Kept;
    };
    const TCase cases[] = {
        // Sums: fixed point rounded to hundredths, halves away from zero.
        {"Sum", 10.005, 10.01},
        {"Sum", -10.005, -10.01},
        {"Sum", 10.0049, 10.00},
        {"Sum", 0.005, 0.01},
        {"Sum", -0.0049, 0.0},
        {"Sum", 2.675, 2.68}, // 2.67499999... as a double
        {"Sum", 1234567.125, 1234567.13},
        {"Sum", -1234567.125, -1234567.13},
        // A non-negative sum keeps its four decimals and its sign.
        {"SumNonNeg", 10.005, 10.005},
        {"SumNonNeg", -10.005, -10.005},
        {"SumNonNeg", 1.23456, 1.2346},
        // Quantities and prices: ten-thousandths, a fraction just below the half counting as the half.
        {"Qty", 1.23456, 1.2346},
        {"Qty", 1.234549999995, 1.2346},
        {"Qty", 1.23454, 1.2345},
        {"Qty", -1.23455, -1.2346},
        {"Price", 1.23456, 1.2346},
        {"Price", 1.234549999995, 1.2346},
        {"Price", 0.00004, 0.0},
        // Percents: hundredths.
        {"Percent", 1.23456, 1.23},
        {"Percent", 1.225, 1.23},
        {"Percent", -1.225, -1.23},
        {"Percent", 1.2249, 1.22},
        // Interest rates: ten-thousandths, from 0 up.
        {"InterestRate", 0.0, 0.0},
        {"InterestRate", 12.34565, 12.3457},
        {"InterestRate", 0.00005, 0.0001},
    };
    for (const TCase &c : cases) {
        TAmounts a;
        const QString attr = QString::fromLatin1(c.Attr);
        a.SetAttrValue(attr, c.Given);
        // The comparison tolerates only a few units in the last place of a double, so a result
        // that is off by one ten-thousandth still fails.
        EXPECT_DOUBLE_EQ(a.GetAttrValue(attr).AsDouble(), c.Kept) << c.Attr << " " << c.Given;
    }
}

TEST(VLType, SumsAreFixedPointAndInterestRatesNotNegative)
{
    const TAttrsInfoPtr info = TAmounts::GetAttrsInfo();
    // Both sums are currency attributes held as exact integers, while a quantity stays a
    // floating-point attribute.
    EXPECT_EQ(info->AttrInfoByName(QStringLiteral("Sum"))->AttrType, atCurrency);
    EXPECT_EQ(info->AttrInfoByName(QStringLiteral("SumNonNeg"))->AttrType, atCurrency);
    EXPECT_EQ(info->AttrInfoByName(QStringLiteral("Qty"))->AttrType, atFloat);
    TAmounts a;
    a.SetAttrValue(QStringLiteral("Sum"), 10.005);
    // 10.005 is 100050 ten-thousandths, exactly half a hundredth above 10.00, and goes up to
    // 100100.
    EXPECT_EQ(a.Sum.Raw, 100100);

    // A valid rate is set first, so the loop can show that a refused value leaves it in place.
    a.SetAttrValue(QStringLiteral("InterestRate"), 7.5);
    // -0.00005 is refused like -0.5: a value just under zero is not rounded up to an acceptable 0.
    for (double v : {-0.5, -0.00005}) {
        EXPECT_EQ(RaisedMessage([&] { a.SetAttrValue(QStringLiteral("InterestRate"), v); }),
                  QStringLiteral("Значение должно быть больше или равно 0"))
            << v;
        EXPECT_EQ(a.InterestRate, 7.5);
    }
}

// A sum keeps its kopecks at every size a currency holds and never changes its sign; what lies past
// the range is refused with the kernel's message and the sum keeps its value.
TEST(VLType, SumsAtTheLimitsKeepTheirKopecksAndTheirSign)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max(), min = std::numeric_limits<qint64>::min();
    // Can serve as a marker because no case expects this value as a result. The minimum itself
    // could not, since the last case expects it.
    constexpr qint64 refused = min + 1; // marks "out of range"
    struct TCase
    {
        const char *Attr;
        TVariant Given;
        qint64 Kept; // ten-thousandths
    };
    // One kopeck is 100 raw units, so the largest sum in whole kopecks is 9223372036854775800,
    // seven below the 64-bit maximum. The maximum itself therefore rounds down and is accepted,
    // while 922337203685477,59 would need 9223372036854775900 and is refused. Whole numbers meet
    // the same limit: 922337203685478 times 10000 is 9223372036854780000, which does not fit.
    // SumNonNeg is not rounded to kopecks and so reaches both ends of the range exactly.
    const TCase cases[] = {
        {"Sum", TCurrency::FromRaw(1234567890123456700), 1234567890123456700},
        {"Sum", TCurrency::FromRaw(-1234567890123456700), -1234567890123456700},
        {"Sum", TCurrency::FromRaw(1234567890123456750), 1234567890123456800},
        {"Sum", TCurrency::FromRaw(9223372036854775800), 9223372036854775800},
        {"Sum", TCurrency::FromRaw(max), 9223372036854775800},
        {"Sum", TCurrency::FromRaw(min), -9223372036854775800},
        {"Sum", QStringLiteral("123456789012345,67"), 1234567890123456700},
        {"Sum", QStringLiteral("-123456789012345,675"), -1234567890123456800},
        {"Sum", QStringLiteral("922337203685477,58"), 9223372036854775800},
        {"Sum", QStringLiteral("-922337203685477,58"), -9223372036854775800},
        {"Sum", QStringLiteral("922337203685477,59"), refused},
        {"Sum", QStringLiteral("1000000000000000"), refused},
        {"Sum", qint64(922337203685477), 9223372036854770000},
        {"Sum", qint64(922337203685478), refused},
        {"Sum", 1e15, refused},
        {"SumNonNeg", TCurrency::FromRaw(max), max},
        {"SumNonNeg", QStringLiteral("-922337203685477,5808"), min},
    };
    for (const TCase &c : cases) {
        const QString attr = QString::fromLatin1(c.Attr);
        SCOPED_TRACE(qPrintable(attr + u' ' + c.Given.AsString()));
        TAmounts a;
        // Starts from one kopeck, a value that no case expects as its result, so an assignment
        // that was refused can be told from one that took effect.
        a.SetAttrValue(attr, TCurrency::FromRaw(100));
        const QString message = RaisedMessage([&] { a.SetAttrValue(attr, c.Given); });
        if (c.Kept == refused) {
            // The digit groups are separated by no-break spaces; ordinary spaces would not compare
            // equal. The limits named are the outermost whole kopecks, not the raw ends of the
            // 64-bit range.
            EXPECT_EQ(message, QStringLiteral("Значение вне диапазона денежного типа: от "
                                              "-922\u00A0337\u00A0203\u00A0685\u00A0477,58 до "
                                              "922\u00A0337\u00A0203\u00A0685\u00A0477,58"));
            EXPECT_EQ(a.GetAttrValue(attr).AsCurrency().Raw, 100);
        } else {
            // If something was raised after all, the comparison prints its text.
            EXPECT_EQ(message, QString());
            EXPECT_EQ(a.GetAttrValue(attr).AsCurrency().Raw, c.Kept);
        }
    }
}

TEST(VLType, IdTypesAreKernelIdsBoundToTheirClass)
{
    const TAttrsInfoPtr info = TAmounts::GetAttrsInfo();
    // The cast gives null when the attribute is not described as an id, so the assertions below
    // must come before the members are read.
    const auto *user = dynamic_cast<TIdAttrInfo *>(info->AttrInfoByName(QStringLiteral("User")));
    const auto *users = dynamic_cast<TIdListAttrInfo *>(info->AttrInfoByName(QStringLiteral("Users")));
    ASSERT_NE(user, nullptr);
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(user->AttrType, atInt64);
    EXPECT_EQ(users->AttrType, atBlob);
    EXPECT_EQ(user->StoredClass, TUserVL::StoredClass());
    EXPECT_EQ(users->StoredClass, TUserVL::StoredClass());

    TAmounts a;
    // 5000000000 does not fit in 32 bits, so an id cut short on the way would be noticed.
    a.SetAttrValue(QStringLiteral("User"), qint64(5000000000));
    a.SetAttrValue(QStringLiteral("Users"), QStringLiteral("1;2;3"));
    EXPECT_EQ(a.User, 5000000000);
    EXPECT_EQ(a.Users, QStringLiteral("1;2;3"));
    // A reference holding 0 is no reference.
    a.SetAttrValue(QStringLiteral("User"), 0);
    EXPECT_TRUE(a.IsAttrNull(QStringLiteral("User")));

    const TAttrInfoTypeRegistry &r = GetAttrInfoTypeRegistry();
    // Each id type has to descend from the kernel's TId in the registry, whatever class it is
    // bound to. The type's name is printed on failure, since the loop alone would not tell which
    // one broke.
    for (const TTypeInfo *t : {
             TypeInfoOf<pt::TAccountId>(),          TypeInfoOf<pt::TAccountGroupId>(),
             TypeInfoOf<pt::TCommodityId>(),        TypeInfoOf<pt::TCommGroupId>(),
             TypeInfoOf<pt::TOrganizationId>(),     TypeInfoOf<pt::TOrganizationGroupId>(),
             TypeInfoOf<pt::TMoneyTypeId>(),        TypeInfoOf<pt::TUserVLId>(),
             TypeInfoOf<pt::TUnitTypeId>(),         TypeInfoOf<pt::TCalendarLabelId>(),
             TypeInfoOf<pt::TStoredReportGroupId>(), TypeInfoOf<pt::TMoneyTypeRateSourceId>(),
             TypeInfoOf<pt::TIncomePlanId>(),       TypeInfoOf<pt::TExpensePlanId>(),
             TypeInfoOf<pt::TMoneyTransferPlanId>(), TypeInfoOf<pt::TMoneyTransferId>(),
             TypeInfoOf<pt::TIncomeId>(),           TypeInfoOf<pt::TExpenseId>(),
             TypeInfoOf<pt::TCalendarEventId>(),    TypeInfoOf<pt::TCalendarRemindId>(),
             TypeInfoOf<pt::TBudgetNodeId>(),
         })
        EXPECT_TRUE(r.IsTypeOf(t, TypeInfoOf<pt::TId>())) << qPrintable(t->Name());
    // The list types descend from TIdList instead. Borrowings and lendings appear only here, not
    // among the single ids above.
    for (const TTypeInfo *t : {
             TypeInfoOf<pt::TAccountIdList>(),       TypeInfoOf<pt::TAccountGroupIdList>(),
             TypeInfoOf<pt::TCommodityIdList>(),     TypeInfoOf<pt::TCommGroupIdList>(),
             TypeInfoOf<pt::TOrganizationIdList>(),  TypeInfoOf<pt::TMoneyTypeIdList>(),
             TypeInfoOf<pt::TUserVLIdList>(),        TypeInfoOf<pt::TIncomePlanIdList>(),
             TypeInfoOf<pt::TExpensePlanIdList>(),   TypeInfoOf<pt::TMoneyTransferPlanIdList>(),
             TypeInfoOf<pt::TBorrowingIdList>(),     TypeInfoOf<pt::TLendingIdList>(),
         })
        EXPECT_TRUE(r.IsTypeOf(t, TypeInfoOf<pt::TIdList>())) << qPrintable(t->Name());
    // Sums: the non-negative sum is a sum, itself fixed point.
    EXPECT_TRUE(r.IsTypeOf(TypeInfoOf<pt::TSumNonNeg>(), TypeInfoOf<TCurrency>()));
    // TSumNonNeg counts as a TSum by descent even though it rounds differently: it keeps 10.005,
    // which a TSum turns into 10.01.
    EXPECT_TRUE(r.IsTypeOf(TypeInfoOf<pt::TSumNonNeg>(), TypeInfoOf<pt::TSum>()));
}
