/*
 * Checks the kernel's exceptions with their exact messages, and the class references that K_CLASS
 * gives to descendants of TObject. EGUIException derives from EKernel, so a handler for EKernel
 * takes both, and the tests tell them apart by a cast or by the order of handlers.
 */
#include "UKException.h"
#include "UKObject.h"

#include <gtest/gtest.h>

TEST(KernelExceptions, CheckIndexPassesInsideAndRaisesOutside)
{
    // The index itself is returned, and both bounds are inclusive, so the range 0 to 0 admits one
    // value.
    EXPECT_EQ(CheckIndex(3, 0, 3), 3);
    EXPECT_EQ(CheckIndex(0, 0, 0), 0);
    try {
        CheckIndex(5, 0, 3);
        FAIL() << "no exception";
    } catch (const ECheckIndexException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral(" 5 вне диапазона допустимых значений от 0 до 3."));
        EXPECT_EQ(e.Index, 5);
        EXPECT_EQ(e.Low, 0);
        EXPECT_EQ(e.High, 3);
    }
    EXPECT_THROW(CheckIndex(0, 0, -1), ECheckIndexException); // empty range
}

TEST(KernelExceptions, MessagesAndHierarchy)
{
    EXPECT_EQ(EInvalidAttrName(QStringLiteral("Имя")).Message(), QStringLiteral("Неверное имя атрибута: \"Имя\"."));
    EXPECT_EQ(ENotImplemented().Message(), QStringLiteral("Данная возможность еще не реализована!"));
    EXPECT_EQ(ETreeIntegrity(QStringLiteral("TAccountGroup")).Message(),
              QStringLiteral("Обнаружена циклическая зависимость в классе \"TAccountGroup\"."));

    try {
        RaiseGUIErrorFmt(QStringLiteral("%d"), {7});
        FAIL();
    } catch (const EKernel &e) {
        // The exception was caught by its base type, so only the cast shows which kind was thrown.
        EXPECT_NE(dynamic_cast<const EGUIException *>(&e), nullptr);
        EXPECT_EQ(e.Message(), QStringLiteral("7"));
        EXPECT_STREQ(e.what(), "7");
    }
    try {
        RaiseKernelErrorFmt(QStringLiteral("Ошибка %s"), {QStringLiteral("тест")});
        // This handler must stay ahead of the one for EKernel, which would otherwise take a user
        // error as well.
        FAIL();
    } catch (const EGUIException &) {
        FAIL() << "internal errors are not user errors";
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка тест"));
    }
}

TEST(KernelExceptions, GetExceptionMessageInsideHandler)
{
    try {
        throw EKernel(QStringLiteral("текст"));
    } catch (...) {
        // The function gets no argument and finds the exception being handled, so it is called
        // inside the catch block.
        EXPECT_EQ(GetExceptionMessage(), QStringLiteral("текст"));
    }
    try {
        throw std::runtime_error(std::string(2000, 'x'));
    } catch (...) {
        // The 2000 characters thrown come back cut to 1024.
        EXPECT_EQ(GetExceptionMessage().size(), 1024);
    }
    try {
        throw 42;
    } catch (...) {
        // An int has no what(), yet the user must still get some text.
        EXPECT_FALSE(GetExceptionMessage().isEmpty());
    }
}

namespace {
class TShape : public TObject
{
    K_CLASS(TShape, TObject)
};
class TCircle : public TShape
{
    K_CLASS(TCircle, TShape)
};
class TAbstractThing : public TObject
{
    K_CLASS(TAbstractThing, TObject)
public:
    // Left pure so that the class cannot be instantiated: its class reference answers false from
    // CanCreate and throws from Create.
    virtual void Run() = 0;
};
} // namespace

TEST(KernelClasses, ClassReferencesAndVirtualConstructors)
{
    TCircle c;
    // Through a base reference the name and ancestry must still come from the object's actual
    // class.
    const TObject &o = c;
    EXPECT_EQ(o.ClassName(), QStringLiteral("TCircle"));
    EXPECT_TRUE(o.InheritsFrom(TShape::StaticClass()));
    EXPECT_TRUE(o.InheritsFrom(TCircle::StaticClass()));
    EXPECT_FALSE(TShape::StaticClass()->InheritsFrom(TCircle::StaticClass()));
    // Create returns a raw pointer that the caller has to delete.
    std::unique_ptr<TObject> made(TCircle::StaticClass()->Create());
    EXPECT_EQ(made->ClassType(), TCircle::StaticClass());
    EXPECT_FALSE(TAbstractThing::StaticClass()->CanCreate());
    EXPECT_THROW(TAbstractThing::StaticClass()->Create(), EKernel);
}
