/*
 * Checks the sparse arrays, which map signed 64-bit keys to objects, strings, floats, integers or
 * interfaces. The tests follow values from Put to the getters and look at missing keys,
 * replacement, removal and cloning. Ownership is made visible by counting: tracked objects raise a
 * counter when destroyed, and interface values are checked through use_count. The self-filled
 * arrays ask a filler for a value on the first read of a key and keep the answer. Counters are
 * declared before the arrays so that they are still alive when the last object goes.
 */
#include "ContainerTestObjects.h"
#include "UKSparseArray.h"

#include <gtest/gtest.h>

#include <limits>

// Keys are put in as 5, -1, 3 and come back sorted as signed numbers. A null value still takes up
// a key and counts.
TEST(SparseArray, KeysAscend)
{
    IObjectSparseArrayPtr arr = std::make_shared<TObjectSparseArray>();
    for (qint64 k : {5, -1, 3})
        arr->Put(k, nullptr);
    EXPECT_EQ(arr->Keys(), (TInt64DynArray{-1, 3, 5}));
    EXPECT_EQ(arr->Count(), 3);
}

TEST(SparseArray, MissingKeyReadsRaiseSparseArrayErrorNotKernelError)
{
    // Too large for 32 bits, so a key cut short on its way into the message or the Key field would
    // be noticed.
    const qint64 key = 5000000000LL;
    int destroyed = 0;
    TTrackedObject obj(&destroyed);
    const QString text = QStringLiteral("Элемент с индексом 5000000000 не существует.");

    IObjectSparseArrayPtr objects = std::make_shared<TObjectSparseArray>();
    objects->Put(1, &obj);
    IStringSparseArrayPtr strings = std::make_shared<TStringSparseArray>();
    IFloatSparseArrayPtr floats = std::make_shared<TFloatSparseArray>();
    IIntegerSparseArrayPtr integers = std::make_shared<TIntegerSparseArray>();
    IInterfaceSparseArrayPtr interfaces = std::make_shared<TInterfaceSparseArray>();

    // Wrapping the getters in lambdas lets one loop demand the same error from all five value
    // kinds.
    const std::function<void()> reads[] = {
        [&] { objects->GetItem(key); },         [&] { strings->GetString(key); },
        [&] { floats->GetFloat(key); },         [&] { integers->GetInteger(key); },
        [&] { interfaces->GetInterface(key); },
    };
    for (const auto &read : reads) {
        // The EKernel handler stands first on purpose: if ESparseArray derived from EKernel, the
        // exception would land there and fail the test.
        try {
            read();
            ADD_FAILURE() << "no exception";
        } catch (const EKernel &) {
            ADD_FAILURE() << "a missing key is not a kernel error";
        } catch (const ESparseArray &e) {
            EXPECT_EQ(e.Message(), text);
            EXPECT_EQ(e.Key, key);
        }
    }
}

// The two ways to delete differ on a missing key: DeleteItem raises, while Remove reports false
// and changes nothing.
TEST(SparseArray, DeleteItemOfMissingKeyRaisesKernelErrorRemoveAnswersFalse)
{
    IStringSparseArrayPtr arr = std::make_shared<TStringSparseArray>();
    arr->Put(2, QStringLiteral("два"));
    try {
        arr->DeleteItem(3);
        FAIL() << "no exception";
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Элемент с индексом 3 не существует."));
    }
    EXPECT_FALSE(arr->Remove(3));
    EXPECT_TRUE(arr->Remove(2));
    EXPECT_FALSE(arr->Exists(2));
    EXPECT_EQ(arr->Count(), 0);
}

TEST(SparseArray, TryGetLeavesNilAndGetDefAnswersTheDefault)
{
    int destroyed = 0;
    TTrackedObject present(&destroyed), fallback(&destroyed);
    IObjectSparseArrayPtr arr = std::make_shared<TObjectSparseArray>();
    arr->Put(1, &present);

    // Starts as a valid pointer, so the null below proves that a failed TryGet clears its output
    // and does not leave the old value. The string further down starts non-empty for the same
    // reason.
    TObject *value = &fallback;
    EXPECT_FALSE(arr->TryGet(2, value));
    EXPECT_EQ(value, nullptr);
    EXPECT_TRUE(arr->TryGet(1, value));
    EXPECT_EQ(value, &present);
    EXPECT_EQ(arr->GetDef(2, &fallback), &fallback);
    EXPECT_EQ(arr->GetDef(1, &fallback), &present);

    IStringSparseArrayPtr strings = std::make_shared<TStringSparseArray>();
    QString text = QStringLiteral("старое");
    EXPECT_FALSE(strings->TryGetString(1, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(strings->GetDef(1, QStringLiteral("нет")), QStringLiteral("нет"));
}

TEST(SparseArray, ReferencingArrayNeverFreesItsObjects)
{
    int destroyed = 0;
    {
        // These objects live on the stack, so a delete by the array would be a serious error.
        // Replacing, removing, clearing and finally destroying the array with key 3 still filled
        // must all leave the counter at 0; it reaches 2 when the block ends.
        TTrackedObject a(&destroyed), b(&destroyed);
        {
            IObjectSparseArrayPtr arr = std::make_shared<TObjectSparseArray>();
            arr->Put(1, &a);
            arr->Put(1, &b);
            arr->Put(2, &a);
            arr->Remove(2);
            arr->Clear();
            arr->Put(3, &a);
        }
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(SparseArray, OwningArrayFreesRemovedReplacedAndRemainingObjects)
{
    int destroyed = 0;
    IObjectSparseArrayPtr arr = std::make_shared<TObjectOwnerSparseArray>();
    // On the heap, because the array takes ownership and deletes it.
    auto *first = new TTrackedObject(&destroyed);
    arr->Put(1, first);
    // Freeing the old value without comparing pointers would leave the slot pointing at a
    // destroyed object.
    arr->Put(1, first); // the very same object: kept
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(arr->GetItem(1), first);

    arr->Put(1, new TTrackedObject(&destroyed)); // replaced: the old one goes
    EXPECT_EQ(destroyed, 1);

    arr->Put(2, new TTrackedObject(&destroyed));
    arr->DeleteItem(2);
    EXPECT_EQ(destroyed, 2);
    arr->Put(3, new TTrackedObject(&destroyed));
    EXPECT_TRUE(arr->Remove(3));
    EXPECT_EQ(destroyed, 3);

    arr->Put(4, new TTrackedObject(&destroyed));
    arr->Put(5, nullptr);
    // Two objects are left, under keys 1 and 4, so the counter goes from 3 to 5. The null under
    // key 5 adds nothing.
    arr->Clear();
    EXPECT_EQ(destroyed, 5);
    EXPECT_EQ(arr->Count(), 0);

    arr->Put(6, new TTrackedObject(&destroyed));
    // Dropping the last reference destroys the array, which frees the object still held under key
    // 6.
    arr.reset();
    EXPECT_EQ(destroyed, 6);
}

TEST(SparseArray, SelfFilledObjectArrayCallsItsFillerOncePerKey)
{
    int destroyed = 0;
    auto filler = std::make_shared<TCountingObjectArrayFiller>(&destroyed);
    IObjectSparseArrayPtr arr = std::make_shared<TSelfFilledObjectSparseArray>(filler);

    TObject *seven = arr->GetItem(7);
    // The cast relies on this filler producing TTrackedObject, whose Tag holds the key as text.
    EXPECT_EQ(static_cast<TTrackedObject *>(seven)->Tag, QStringLiteral("7"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(arr->GetItem(7), seven);
    // Four reads of key 7, one call: the first answer was stored and the same pointer was handed
    // out again.
    EXPECT_EQ(filler->Calls, 1);
    arr->GetItem(8);
    EXPECT_EQ(filler->Calls, 2);

    // Only the getter fills.
    TObject *value = nullptr;
    // TryGet, GetDef and Exists treat key 9 as missing, and the call count stays at 2.
    EXPECT_FALSE(arr->TryGet(9, value));
    EXPECT_EQ(arr->GetDef(9, nullptr), nullptr);
    EXPECT_FALSE(arr->Exists(9));
    EXPECT_EQ(filler->Calls, 2);

    // A failing filler leaves no key behind.
    EXPECT_THROW(arr->GetItem(-1), EKernel);
    EXPECT_FALSE(arr->Exists(-1));

    // The filled objects are owned.
    arr->Remove(8);
    // Removing key 8 frees one filled object, and destroying the array frees the other, under key
    // 7.
    EXPECT_EQ(destroyed, 1);
    arr.reset();
    EXPECT_EQ(destroyed, 2);
}

TEST(SparseArray, SelfFilledStringArrayCallsItsFillerOncePerKeyAndClonesWithIt)
{
    auto filler = std::make_shared<TCountingStringArrayFiller>();
    auto arr = std::make_shared<TSelfFilledStringSparseArray>(filler);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(arr->GetString(12), QStringLiteral("#12"));
    EXPECT_EQ(filler->Calls, 1);

    // A value put in before the first read is returned as it is, without asking the filler.
    arr->Put(13, QStringLiteral("задано"));
    EXPECT_EQ(arr->GetString(13), QStringLiteral("задано"));
    EXPECT_EQ(filler->Calls, 1);

    // The clone carries the stored values and shares the filler. Keys 12 and 13 are therefore
    // answered without a call, while key 14 raises the shared count to 2 and is stored in the copy
    // alone.
    IStringSparseArrayPtr copy = arr->Clone();
    // The cast crosses from the array interface to TObject, to show that the clone has the same
    // class and is not a plain string array.
    EXPECT_EQ(dynamic_cast<TObject &>(*copy).ClassType(), TSelfFilledStringSparseArray::StaticClass());
    EXPECT_EQ(copy->GetString(13), QStringLiteral("задано"));
    EXPECT_EQ(copy->GetString(12), QStringLiteral("#12"));
    EXPECT_EQ(filler->Calls, 1);
    EXPECT_EQ(copy->GetString(14), QStringLiteral("#14"));
    EXPECT_EQ(filler->Calls, 2);
    EXPECT_FALSE(arr->Exists(14));
}

TEST(SparseArray, TypedValuesRoundTripAndClonesAreIndependent)
{
    IStringSparseArrayPtr strings = std::make_shared<TStringSparseArray>();
    IFloatSparseArrayPtr floats = std::make_shared<TFloatSparseArray>();
    IIntegerSparseArrayPtr integers = std::make_shared<TIntegerSparseArray>();
    // The limits of the type and -1 must come back unchanged; none of them may be mistaken for a
    // missing entry.
    const qint32 lowest = std::numeric_limits<qint32>::min();

    strings->Put(1, QStringLiteral("один"));
    strings->Put(1, QStringLiteral("один!"));
    floats->Put(-4, 0.1);
    floats->Put(-4, -2.5);
    integers->Put(9, lowest);
    integers->Put(10, -1);
    integers->Put(11, std::numeric_limits<qint32>::max());

    EXPECT_EQ(strings->GetString(1), QStringLiteral("один!"));
    EXPECT_EQ(floats->GetFloat(-4), -2.5);
    EXPECT_EQ(integers->GetInteger(9), lowest);
    EXPECT_EQ(integers->GetInteger(10), -1);
    EXPECT_EQ(integers->GetDef(12, 77), 77);

    // The clones are changed after copying and the originals read again, so shared storage would
    // show up as a changed or missing value.
    IStringSparseArrayPtr strings2 = strings->Clone();
    IFloatSparseArrayPtr floats2 = floats->Clone();
    IIntegerSparseArrayPtr integers2 = integers->Clone();
    strings2->Put(1, QStringLiteral("изменено"));
    floats2->Put(-4, 8.0);
    integers2->Remove(9);

    EXPECT_EQ(strings->GetString(1), QStringLiteral("один!"));
    EXPECT_EQ(floats->GetFloat(-4), -2.5);
    EXPECT_EQ(integers->Keys(), (TInt64DynArray{9, 10, 11}));
    EXPECT_EQ(integers2->Keys(), (TInt64DynArray{10, 11}));
    EXPECT_EQ(integers2->GetInteger(11), std::numeric_limits<qint32>::max());
    EXPECT_EQ(floats2->GetFloat(-4), 8.0);
}

TEST(SparseArray, InterfaceArrayHoldsOneReferencePerValue)
{
    auto a = std::make_shared<TTrackedInterface>(QStringLiteral("a"));
    auto b = std::make_shared<TTrackedInterface>(QStringLiteral("b"));
    IInterfaceSparseArrayPtr arr = std::make_shared<TInterfaceSparseArray>();
    arr->Put(1, a);
    arr->Put(2, a);
    // The local variable and two slots make 3 references.
    EXPECT_EQ(a.use_count(), 3);
    arr->Put(2, b); // replaced: a loses one reference
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_EQ(b.use_count(), 2);

    IInterfaceSparseArrayPtr copy = arr->Clone();
    EXPECT_EQ(copy->GetInterface(1), a);
    // The clone holds its own reference under key 1, so a goes from 2 back to 3. Removing the key
    // from the original and dropping the copy then bring it down to 1.
    EXPECT_EQ(a.use_count(), 3);

    arr->Remove(1);
    EXPECT_EQ(a.use_count(), 2);
    copy.reset();
    EXPECT_EQ(a.use_count(), 1);
    // Key 2 of the original was the last slot holding b, since the copy is already gone; only the
    // local variable remains.
    arr->Clear();
    EXPECT_EQ(b.use_count(), 1);
}

TEST(SparseArray, CloneOfReferencingArraySharesObjectsOwningArrayRefuses)
{
    int destroyed = 0;
    TTrackedObject a(&destroyed);
    IObjectSparseArrayPtr arr = std::make_shared<TObjectSparseArray>();
    arr->Put(4, &a);
    arr->Put(-4, nullptr);
    // Copies the pointers, not the objects. Two arrays may share them because neither frees them.
    IObjectSparseArrayPtr copy = arr->Clone();
    EXPECT_EQ(dynamic_cast<TObject &>(*copy).ClassType(), TObjectSparseArray::StaticClass());
    EXPECT_EQ(copy->Keys(), (TInt64DynArray{-4, 4}));
    EXPECT_EQ(copy->GetItem(4), &a);

    IObjectSparseArrayPtr owner = std::make_shared<TObjectOwnerSparseArray>();
    owner->Put(1, new TTrackedObject(&destroyed));
    // With a shared pointer in two owning arrays both would delete the same object, so cloning is
    // refused.
    EXPECT_THROW(owner->Clone(), EKernel);
    owner.reset();
    // The refused clone left ownership where it was, and the object is freed once. The stack
    // object is still alive and not counted.
    EXPECT_EQ(destroyed, 1);
}

// The ids are the keys and the values are null, so the duplicate 7 collapses into one entry.
// Reading an id that is present gives null and does not raise, which is why membership has to be
// asked through Exists.
TEST(SparseArray, CreateIdSetHoldsEachIdOnceWithNilValues)
{
    IObjectSparseArrayPtr set = CreateIdSet({7, 3, 7, -2});
    EXPECT_EQ(set->Keys(), (TInt64DynArray{-2, 3, 7}));
    EXPECT_TRUE(set->Exists(3));
    EXPECT_FALSE(set->Exists(4));
    EXPECT_EQ(set->GetItem(7), nullptr);
    EXPECT_EQ(CreateIdSet({})->Count(), 0);
}

TEST(SparseArray, ClassReferencesFollowTheValueKinds)
{
    EXPECT_TRUE(TSelfFilledObjectSparseArray::StaticClass()->InheritsFrom(TObjectOwnerSparseArray::StaticClass()));
    EXPECT_TRUE(TObjectOwnerSparseArray::StaticClass()->InheritsFrom(TReferencedItemSparseArray::StaticClass()));
    EXPECT_TRUE(TSelfFilledStringSparseArray::StaticClass()->InheritsFrom(TStringSparseArray::StaticClass()));
    // The shared base of the object arrays can be named as a class but not created.
    EXPECT_FALSE(TReferencedItemSparseArray::StaticClass()->CanCreate());
    // A text array is not an object array: reading its slots as objects would be unsound.
    IInterfacePtr strings = std::make_shared<TStringSparseArray>();
    EXPECT_EQ(Supports<IObjectSparseArray>(strings), nullptr);
    EXPECT_NE(Supports<ISparseArray>(strings), nullptr);
}

// Without a filler these behave like plain arrays: a read of a missing key raises and must not
// leave an empty entry behind, and values put in by hand still work.
TEST(SparseArray, SelfFilledArraysWithoutFillerRaiseTheMissingKeyErrorAndKeepNothing)
{
    IObjectSparseArrayPtr objects = std::make_shared<TSelfFilledObjectSparseArray>(nullptr);
    IStringSparseArrayPtr strings = std::make_shared<TSelfFilledStringSparseArray>(nullptr);
    EXPECT_THROW(objects->GetItem(4), ESparseArray);
    EXPECT_THROW(strings->GetString(4), ESparseArray);
    EXPECT_EQ(objects->Count(), 0);
    EXPECT_EQ(strings->Count(), 0);
    strings->Put(4, QStringLiteral("четыре"));
    EXPECT_EQ(strings->GetString(4), QStringLiteral("четыре"));
}
