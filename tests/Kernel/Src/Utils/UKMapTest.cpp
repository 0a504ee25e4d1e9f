/*
 * Checks the maps from string keys to objects, strings, floats, integers and interfaces. The key
 * mode given on construction decides how a key is changed before it is stored or looked up: 0
 * keeps it, 1 upper-cases ASCII letters only, 2 upper-cases Cyrillic ones as well. Owning and
 * self-filled maps add rules about lifetime and creation, which the counters of the tracked
 * objects and fillers make visible. Where a map can be cloned, the clone keeps its class, mode and
 * entries but shares no later change.
 */
#include "ContainerTestObjects.h"
#include "UKMap.h"

#include <gtest/gtest.h>

namespace {

// One Put and one lookup under a key mode. Stored is the spelling Keys() must answer, which shows
// how the mode changed the key.
struct KeyModeCase
{
    int Mode;
    const char *Put;
    const char *Probe;
    bool Found;
    const char *Stored;
};

} // namespace

TEST(Map, KeyModesDecideHowKeysAreKeptAndFound)
{
    // For example, mode 1 stores "Счёт-a1" as "Счёт-A1", so a probe must match the case of the
    // Cyrillic letters but not of the Latin one. Mode 2 stores "СЧЁТ-A1", and a probe in any case
    // finds it.
    const KeyModeCase cases[] = {
        {0, "abc", "abc", true, "abc"},
        {0, "abc", "ABC", false, "abc"},
        {1, "abc", "ABC", true, "ABC"},
        {1, "abc", "aBc", true, "ABC"},
        {1, "счёт", "СЧЁТ", false, "счёт"}, // ASCII only: Cyrillic stays as given
        {1, "Счёт-a1", "Счёт-A1", true, "Счёт-A1"},
        {2, "счёт", "СЧЁТ", true, "СЧЁТ"},
        {2, "Счёт-a1", "сЧЁТ-A1", true, "СЧЁТ-A1"},
        {2, "abc", "ABC", true, "ABC"},
    };
    for (const KeyModeCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " put " << c.Put << " probe " << c.Probe);
        IStringMapPtr map = std::make_shared<TStringMap>(c.Mode);
        map->Put(QString::fromUtf8(c.Put), QStringLiteral("v"));
        EXPECT_EQ(map->Exists(QString::fromUtf8(c.Probe)), c.Found);
        EXPECT_EQ(map->Keys(), QStringList{QString::fromUtf8(c.Stored)});
        QString value;
        EXPECT_EQ(map->TryGetString(QString::fromUtf8(c.Probe), value), c.Found);
        if (c.Found) {
            EXPECT_EQ(value, QStringLiteral("v"));
            // Removal uses the probe's spelling and not the stored one, so Remove has to change
            // the key just as Put did.
            EXPECT_TRUE(map->Remove(QString::fromUtf8(c.Probe)));
            EXPECT_EQ(map->Count(), 0);
        }
    }
}

TEST(Map, KeysDifferingOnlyInCaseAreOneKeyUnderUpperCasing)
{
    IIntegerMapPtr map = std::make_shared<TIntegerMap>(1);
    map->Put(QStringLiteral("Name"), 1);
    map->Put(QStringLiteral("NAME"), 2);
    map->Put(QStringLiteral("name"), 3);
    EXPECT_EQ(map->Count(), 1);
    // All three puts landed on NAME and each replaced the value before it, so the last one, 3,
    // remains.
    EXPECT_EQ(map->GetInteger(QStringLiteral("nAmE")), 3);

    IIntegerMapPtr plain = std::make_shared<TIntegerMap>();
    plain->Put(QStringLiteral("b"), 1);
    plain->Put(QStringLiteral("B"), 2);
    plain->Put(QStringLiteral("a"), 3);
    // Without a mode the case is kept, so b and B are two keys, and the capital sorts first by
    // code unit.
    EXPECT_EQ(plain->Keys(), (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(Map, MissingKeyReadsRaiseMapErrorWithTheCallersKey)
{
    IObjectMapPtr objects = std::make_shared<TObjectMap>(1);
    IStringMapPtr strings = std::make_shared<TStringMap>(1);
    IFloatMapPtr floats = std::make_shared<TFloatMap>(1);
    IIntegerMapPtr integers = std::make_shared<TIntegerMap>(1);
    IInterfaceMapPtr interfaces = std::make_shared<TInterfaceMap>(1);
    const QString key = QStringLiteral("ключ-x");
    // Each kind of map has its own read method, and all of them must fail alike. The error carries
    // the key as the caller wrote it, "ключ-x", and not "ключ-X", the form mode 1 looks up.
    const std::function<void()> reads[] = {
        [&] { objects->GetItem(key); },  [&] { strings->GetString(key); },        [&] { floats->GetFloat(key); },
        [&] { integers->GetInteger(key); }, [&] { interfaces->GetInterface(key); },
    };
    for (const auto &read : reads) {
        try {
            read();
            ADD_FAILURE() << "no exception";
        } catch (const EKernel &) {
            // This handler stands first on purpose: if EMap derived from EKernel, it would be
            // taken here and fail the test.
            ADD_FAILURE() << "a missing key is not a kernel error";
        } catch (const EMap &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Объект с ключом \"ключ-x\" не существует."));
            EXPECT_EQ(e.Key, key);
        }
    }
    try {
        // Deleting a missing key raises EKernel, unlike the reads above, while Remove merely
        // answers false.
        strings->DeleteItem(QStringLiteral("нет"));
        FAIL() << "no exception";
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Объект с ключом \"нет\" не существует."));
    }
    EXPECT_FALSE(strings->Remove(QStringLiteral("нет")));
}

TEST(Map, TryGetLeavesNilAndGetDefAnswersTheDefault)
{
    int destroyed = 0;
    // These objects live on the stack, which works only because a plain TObjectMap does not own
    // its values.
    TTrackedObject present(&destroyed), fallback(&destroyed);
    IObjectMapPtr map = std::make_shared<TObjectMap>();
    map->Put(QStringLiteral("есть"), &present);
    // Starts non-null, so the nullptr below proves that a failed TryGet clears the variable.
    TObject *value = &fallback;
    EXPECT_FALSE(map->TryGet(QStringLiteral("нет"), value));
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(map->GetDef(QStringLiteral("нет"), &fallback), &fallback);
    EXPECT_EQ(map->GetDef(QStringLiteral("есть"), &fallback), &present);

    IFloatMapPtr floats = std::make_shared<TFloatMap>();
    EXPECT_EQ(floats->GetDef(QStringLiteral("x"), 1.5), 1.5);
    floats->Put(QStringLiteral("x"), 0.25);
    EXPECT_EQ(floats->GetDef(QStringLiteral("x"), 1.5), 0.25);
}

TEST(Map, OwningMapFreesRemovedReplacedAndRemainingObjects)
{
    int destroyed = 0;
    IObjectMapPtr map = std::make_shared<TObjectOwnerMap>(2);
    auto *first = new TTrackedObject(&destroyed);
    map->Put(QStringLiteral("a"), first);
    // Freeing the old value without comparing it to the new one would leave the map with a
    // dangling pointer here.
    map->Put(QStringLiteral("A"), first); // the same key and the very same object
    EXPECT_EQ(destroyed, 0);
    // A different object under the same key does free the old one, which brings the counter to 1.
    map->Put(QStringLiteral("a"), new TTrackedObject(&destroyed));
    EXPECT_EQ(destroyed, 1);
    map->Put(QStringLiteral("b"), new TTrackedObject(&destroyed));
    map->DeleteItem(QStringLiteral("B"));
    EXPECT_EQ(destroyed, 2);
    map->Put(QStringLiteral("c"), new TTrackedObject(&destroyed));
    // Two objects are left at this point, the replacement under A and the one under C, so the
    // counter goes from 2 to 4.
    map->Clear();
    EXPECT_EQ(destroyed, 4);
    map->Put(QStringLiteral("d"), new TTrackedObject(&destroyed));
    // This was the only reference, so the map is destroyed and frees its last object.
    map.reset();
    EXPECT_EQ(destroyed, 5);
}

TEST(Map, SelfFilledObjectMapCallsItsFillerOncePerKey)
{
    int destroyed = 0;
    auto filler = std::make_shared<TCountingObjectMapFiller>(&destroyed);
    IObjectMapPtr map = std::make_shared<TSelfFilledObjectMap>(filler, 2);
    // The key is missing, so the map asks its filler and keeps the new object under the
    // upper-cased key, while the filler sees the key as written.
    TObject *first = map->GetItem(QStringLiteral("группа"));
    EXPECT_EQ(static_cast<TTrackedObject *>(first)->Tag, QStringLiteral("группа")); // the caller's key
    EXPECT_EQ(map->GetItem(QStringLiteral("ГРУППА")), first);
    EXPECT_EQ(map->GetItem(QStringLiteral("Группа")), first);
    EXPECT_EQ(filler->Calls, 1);
    EXPECT_EQ(map->Keys(), QStringList{QStringLiteral("ГРУППА")});
    // Exists only looks: it neither calls the filler nor adds the key.
    EXPECT_FALSE(map->Exists(QStringLiteral("другая")));
    EXPECT_EQ(filler->Calls, 1);
    // The map owns its objects, as the last check shows, so a clone holding the same pointers
    // would free them twice.
    EXPECT_THROW(map->Clone(), EKernel);
    map.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(Map, SelfFilledInterfaceMapCallsItsFillerOncePerKeyAndClonesWithIt)
{
    auto filler = std::make_shared<TCountingInterfaceMapFiller>();
    IInterfaceMapPtr map = std::make_shared<TSelfFilledInterfaceMap>(filler, 1);
    IInterfacePtr x = map->GetInterface(QStringLiteral("x"));
    EXPECT_EQ(map->GetInterface(QStringLiteral("X")), x);
    EXPECT_EQ(filler->Calls, 1);

    IInterfaceMapPtr copy = map->Clone();
    // The clone took over the entry for x, so its filler is not called for it.
    EXPECT_EQ(copy->GetInterface(QStringLiteral("x")), x);
    EXPECT_EQ(filler->Calls, 1);
    // A new key in the clone goes to the same filler, whose counter rises to 2, and the result
    // stays in the clone.
    IInterfacePtr y = copy->GetInterface(QStringLiteral("y"));
    EXPECT_EQ(std::static_pointer_cast<TTrackedInterface>(y)->Tag, QStringLiteral("y"));
    EXPECT_EQ(filler->Calls, 2);
    EXPECT_FALSE(map->Exists(QStringLiteral("y")));
    EXPECT_TRUE(copy->Exists(QStringLiteral("Y")));
}

TEST(Map, DefValueStringMapAnswersItsDefaultForMissingKeys)
{
    auto map = std::make_shared<TDefValueStringMap>(QStringLiteral("по умолчанию"), 2);
    EXPECT_EQ(map->GetString(QStringLiteral("нет")), QStringLiteral("по умолчанию"));
    // Answering the default does not store it under the missing key.
    EXPECT_FALSE(map->Exists(QStringLiteral("нет")));
    map->Put(QStringLiteral("subfolder"), QStringLiteral("data"));
    EXPECT_EQ(map->GetString(QStringLiteral("SubFolder")), QStringLiteral("data"));

    IStringMapPtr copy = map->Clone();
    // The cast goes from the interface to the object behind it. A clone of class TStringMap would
    // raise EMap for the missing key below.
    EXPECT_EQ(dynamic_cast<TObject &>(*copy).ClassType(), TDefValueStringMap::StaticClass());
    EXPECT_EQ(copy->GetString(QStringLiteral("другое")), QStringLiteral("по умолчанию"));
    EXPECT_EQ(copy->GetString(QStringLiteral("SUBFOLDER")), QStringLiteral("data"));
}

TEST(Map, ClonesKeepKeyModeAndAreIndependent)
{
    IStringMapPtr map = std::make_shared<TStringMap>(1);
    map->Put(QStringLiteral("a"), QStringLiteral("1"));
    map->Put(QStringLiteral("b"), QStringLiteral("2"));
    IStringMapPtr copy = map->Clone();
    EXPECT_EQ(copy->Keys(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // This replaces the entry A in the clone alone, and the next line adds C there, so the source
    // still has two entries and its old value.
    copy->Put(QStringLiteral("a"), QStringLiteral("изменено"));
    copy->Put(QStringLiteral("c"), QStringLiteral("3"));
    EXPECT_EQ(copy->Count(), 3);
    EXPECT_EQ(map->GetString(QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(map->Count(), 2);

    int destroyed = 0;
    TTrackedObject obj(&destroyed);
    IObjectMapPtr refs = std::make_shared<TObjectMap>(2);
    refs->Put(QStringLiteral("я"), &obj);
    // Only the pointer is copied, and neither map owns the object, so dropping both destroys
    // nothing.
    IObjectMapPtr refsCopy = refs->Clone();
    EXPECT_EQ(refsCopy->GetItem(QStringLiteral("Я")), &obj);
    refsCopy.reset();
    refs.reset();
    EXPECT_EQ(destroyed, 0);

    auto shared = std::make_shared<TTrackedInterface>(QStringLiteral("i"));
    IInterfaceMapPtr interfaces = std::make_shared<TInterfaceMap>();
    interfaces->Put(QStringLiteral("i"), shared);
    IInterfaceMapPtr interfacesCopy = interfaces->Clone();
    // The three owners are the local variable and one entry in each map. Once one map is gone and
    // the other is cleared, the variable is the only owner left.
    EXPECT_EQ(shared.use_count(), 3);
    interfaces.reset();
    interfacesCopy->Clear();
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(Map, KeySetsCompareByKeysUnderTheirKeyModes)
{
    struct Case
    {
        QStringList A;
        int ModeA;
        QStringList B;
        int ModeB;
        bool Same;
    };
    // Keys are compared as stored, so "ключ" in mode 2 equals "КЛЮЧ" in mode 0, but mode 1 leaves
    // Cyrillic alone and the two differ. A repeated x counts once.
    const Case cases[] = {
        {{"a", "b"}, 1, {"B", "A"}, 1, true},
        {{"a", "b"}, 0, {"B", "A"}, 0, false},
        {{"a"}, 0, {"a", "b"}, 0, false},
        {{"a", "b"}, 0, {"a"}, 0, false},
        {{}, 0, {}, 2, true},
        {{"x", "x", "y"}, 0, {"y", "x"}, 0, true},
        {{"ключ"}, 2, {"КЛЮЧ"}, 0, true},
        {{"ключ"}, 1, {"КЛЮЧ"}, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.A.join(',').toStdString() << " / " << c.B.join(',').toStdString());
        IObjectMapPtr a = CreateKeySet(c.A, c.ModeA);
        IObjectMapPtr b = CreateKeySet(c.B, c.ModeB);
        EXPECT_EQ(SameKeySets(a, b), c.Same);
        // Both directions are tried because a comparison that only looked for a's keys in b would
        // accept {a} against {a, b}.
        EXPECT_EQ(SameKeySets(b, a), c.Same);
    }
    IObjectMapPtr set = CreateKeySet({QStringLiteral("b"), QStringLiteral("a")}, 1);
    EXPECT_EQ(set->Keys(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // A key set is an object map with null values, so a present key answers nullptr and raises
    // nothing.
    EXPECT_EQ(set->GetItem(QStringLiteral("a")), nullptr);
    // A null map counts as an empty set.
    EXPECT_TRUE(SameKeySets(nullptr, CreateKeySet({}, 0)));
    EXPECT_FALSE(SameKeySets(nullptr, set));
}

TEST(Map, ClonesOfEveryValueKindKeepTheirClassAndKeyMode)
{
    // Each maker returns just the clone, and its source is destroyed when the lambda ends, so the
    // clone must not depend on it.
    const std::function<IMapPtr()> makers[] = {
        [] { auto m = std::make_shared<TObjectMap>(1); m->Put(QStringLiteral("a"), nullptr); return IMapPtr(m->Clone()); },
        [] { auto m = std::make_shared<TStringMap>(1); m->Put(QStringLiteral("a"), QStringLiteral("x")); return IMapPtr(m->Clone()); },
        [] { auto m = std::make_shared<TFloatMap>(1); m->Put(QStringLiteral("a"), 0.5); return IMapPtr(m->Clone()); },
        [] { auto m = std::make_shared<TIntegerMap>(1); m->Put(QStringLiteral("a"), 7); return IMapPtr(m->Clone()); },
        [] { auto m = std::make_shared<TInterfaceMap>(1); m->Put(QStringLiteral("a"), nullptr); return IMapPtr(m->Clone()); },
    };
    // The order must match the makers, since both arrays are read with the same index.
    const TClass *classes[] = {TObjectMap::StaticClass(), TStringMap::StaticClass(), TFloatMap::StaticClass(),
                               TIntegerMap::StaticClass(), TInterfaceMap::StaticClass()};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(classes[i]->ClassName().toStdString());
        IMapPtr copy = makers[i]();
        // The class and key mode are read from the object behind the interface. A cast to a
        // reference throws if the clone is not a TCustomMap.
        auto &object = dynamic_cast<TCustomMap &>(*copy);
        EXPECT_EQ(object.ClassType(), classes[i]);
        EXPECT_EQ(object.KeyMode(), 1);
        EXPECT_TRUE(copy->Exists(QStringLiteral("A")));
        EXPECT_EQ(copy->Keys(), QStringList{QStringLiteral("A")});
    }
    auto floats = std::make_shared<TFloatMap>(2);
    floats->Put(QStringLiteral("курс"), 1.25);
    IFloatMapPtr floatsCopy = floats->Clone();
    // Mode 2 makes this the clone's existing key, so the value is replaced there while the source
    // keeps 1.25.
    floatsCopy->Put(QStringLiteral("КУРС"), 2.5);
    EXPECT_EQ(floats->GetFloat(QStringLiteral("Курс")), 1.25);
    EXPECT_EQ(floatsCopy->GetFloat(QStringLiteral("курс")), 2.5);
}

TEST(Map, SelfFilledMapsWithoutFillerRaiseTheMissingKeyErrorAndKeepNothing)
{
    IObjectMapPtr objects = std::make_shared<TSelfFilledObjectMap>(nullptr, 1);
    IInterfaceMapPtr interfaces = std::make_shared<TSelfFilledInterfaceMap>(nullptr, 1);
    // With no filler there is nothing to make a value from, so a miss raises the usual error and
    // must not leave an empty entry, as the counts below check.
    EXPECT_THROW(objects->GetItem(QStringLiteral("k")), EMap);
    EXPECT_THROW(interfaces->GetInterface(QStringLiteral("k")), EMap);
    EXPECT_EQ(objects->Count(), 0);
    EXPECT_EQ(interfaces->Count(), 0);
    // A null value put by hand is a present entry, so reading it answers nullptr and does not
    // raise EMap.
    interfaces->Put(QStringLiteral("k"), nullptr);
    EXPECT_EQ(interfaces->GetInterface(QStringLiteral("K")), nullptr);
}
