/*
 * Checks the numeric codes that stand for classes and the registry that translates between the
 * two. A code is computed from the class name alone, so the tests pin known values. The registry
 * is filled by Register and then asked in either direction: the Find methods answer an unknown
 * class or code with 0 or nullptr, while the Get methods throw. Each registry is a local object,
 * so the tests do not affect one another.
 */
#include "UKCoatedObjectRegistry.h"
#include "UKException.h"

#include <gtest/gtest.h>

TEST(ClassCodes, ComputedFromTheNameBytesWithCase)
{
    EXPECT_EQ(ClassCodeOf(QStringLiteral("T")), 10084);
    EXPECT_EQ(ClassCodeOf(QStringLiteral("TA")), 12669);
    // Only the case of the last letter differs from the name before, and the code grows by 32,
    // just as the character code does from A to a.
    EXPECT_EQ(ClassCodeOf(QStringLiteral("Ta")), 12701);
    // Codes already stored in existing databases.
    const std::pair<const char *, int> stored[] = {
        {"TAccountBalanceReportFilter", 11387},
        {"TAccountRemainsFilter", 64425},
        {"TCashFlowReportFilter", 22340},
        {"TCreditReportFilter", 37241},
        {"TIncomeExpenseByReferenceReportFilter", 47833},
        {"TIncomeExpenseReportFilter", 56749},
        {"TIncomeExpenseDetailedReportFilter", 58662},
        {"TIncomeExpenseDynamicsReportFilter", 20632},
        {"TMoneyTypeRateDynamicsReportFilter", 38771},
        {"TPriceDynamicsReportFilter", 39510},
    };
    for (const auto &[name, code] : stored)
        EXPECT_EQ(ClassCodeOf(QString::fromLatin1(name)), code) << name;
}

namespace {
class TRegBase : public TObject
{
    K_CLASS(TRegBase, TObject)
};
// Derives from TRegBase, so it passes a check against that base, while TRegOther is a sibling that
// fails it and TRegLoose is never registered.
class TRegChild : public TRegBase
{
    K_CLASS(TRegChild, TRegBase)
};
class TRegOther : public TObject
{
    K_CLASS(TRegOther, TObject)
};
class TRegLoose : public TObject
{
    K_CLASS(TRegLoose, TObject)
};
} // namespace

TEST(ClassCodes, RegistryLooksUpBothWaysAndChecksTheBase)
{
    TCoatedObjectRegistry reg;
    reg.Register(TRegBase::StaticClass());
    reg.Register(TRegChild::StaticClass());
    reg.Register(TRegOther::StaticClass());
    const quint16 child = ClassCodeOf(TRegChild::StaticClass());
    EXPECT_EQ(reg.GetCode(TRegChild::StaticClass()), child);
    EXPECT_EQ(reg.GetClass(child), TRegChild::StaticClass());
    EXPECT_EQ(reg.GetClass(child, TRegBase::StaticClass()), TRegChild::StaticClass());
    EXPECT_EQ(reg.FindClass(1), nullptr);
    EXPECT_EQ(reg.FindCode(TRegLoose::StaticClass()), 0);

    // The exception is caught by hand because its text is checked too. FAIL reports the case in
    // which nothing was thrown.
    try {
        reg.GetClass(child, TRegOther::StaticClass());
        FAIL();
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Класс TRegChild с зарегистрированным кодом %1 не является потомком класса TRegOther")
                                   .arg(child));
    }
    try {
        reg.GetClass(1);
        FAIL();
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Класс с кодом 1 не зарегистрирован"));
    }
    try {
        reg.GetCode(TRegLoose::StaticClass());
        FAIL();
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Класс TRegLoose не зарегистрирован"));
    }
    const TCoatedClassArray all = reg.GetClasses();
    EXPECT_EQ(all.size(), 3);
    const TCoatedClassArray bases = reg.GetClasses(TRegBase::StaticClass());
    // The base itself counts as well: TRegBase and TRegChild are returned and TRegOther is not.
    EXPECT_EQ(bases.size(), 2);
    EXPECT_FALSE(bases.contains(TRegOther::StaticClass()));
}

TEST(ClassCodes, ACollisionIsRefused)
{
    TCoatedObjectRegistry reg;
    reg.Register(TRegBase::StaticClass());
    try {
        reg.Register(TRegBase::StaticClass()); // twice collides with itself
        FAIL();
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("%1: TRegBase").arg(ClassCodeOf(TRegBase::StaticClass())));
    }
    // The code is forced here, because two different names that happen to share one would be hard
    // to find.
    EXPECT_THROW(reg.RegisterWithCode(TRegOther::StaticClass(), ClassCodeOf(TRegBase::StaticClass())), EKernel);
    // A refused registration must leave no trace, or the class would have a code that leads back
    // to another class.
    EXPECT_EQ(reg.FindCode(TRegOther::StaticClass()), 0);
}
