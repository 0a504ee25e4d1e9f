/*
 * Exercises objects whose fields are read and written by attribute name, with a null flag and a
 * modified flag for each attribute, and the notices they send. An assignment by name may be
 * refused by a validator; otherwise it stores the value, marks the attribute and tells the
 * consumers of the object and of its owners. Edit levels keep values and flags for a later cancel,
 * and update brackets fold many notices into one. A recorder is declared before the object it
 * watches, so it is still alive when the object is destroyed.
 */
#include "CollectedExceptions.h"
#include "TestCoatedClasses.h"
#include "UKAppException.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <utility>

using namespace CoatedTest;

namespace {
// The text that names an attribute, not its value: s.Name below is the field itself, while Name is
// passed to the attribute interface.
const QString Name = QStringLiteral("Name");
const QString Count = QStringLiteral("Count");
} // namespace

TEST(CoatedObject, NewObjectIsNullExceptNeverNullAttributes)
{
    TSample s;
    EXPECT_TRUE(s.IsAttrNull(Name));
    EXPECT_TRUE(s.GetAttrValue(Count).IsNull());
    EXPECT_FALSE(s.IsAttrNull(QStringLiteral("Active")));
    // An attribute that is never null reads as its zero value from the start, here false, and for
    // the enumeration below the number 0.
    EXPECT_EQ(s.GetAttrValue(QStringLiteral("Active")), TVariant(false));
    EXPECT_EQ(s.GetAttrValue(QStringLiteral("Shade")), TVariant(0));
    EXPECT_FALSE(s.IsModified());

    s.SetAttrValue(QStringLiteral("Shade"), 1);
    EXPECT_EQ(s.Shade, TShade::Dark);
    s.SetAttrValue(QStringLiteral("Price"), 12.5);
    // The raw value counts ten-thousandths: 12.5 is stored as 125000.
    EXPECT_EQ(s.Price.Raw, 125000);
    EXPECT_EQ(s.GetAttrValue(QStringLiteral("price")).AsCurrency().Raw, 125000);
}

TEST(CoatedObject, EveryAssignmentMarksAndNotifiesButIfChangedOnlyOnChange)
{
    TRecorder rec;
    TSample s;
    s.SetAttrValue(Name, QStringLiteral("Abc"));
    // The first assignment has set the mark, so it is cleared before the recorder is attached. The
    // log then shows only what the second, equal assignment causes.
    s.ClearModified();
    s.AddConsumer(&rec);
    const int nameIndex = s.AttrIndex(Name);

    s.SetAttrValue(Name, QStringLiteral("Abc"));
    EXPECT_TRUE(s.IsAttrModified(Name));
    // The change of the modified state is announced before the value. A change of one attribute
    // has the attribute's index as its code.
    EXPECT_EQ(rec.Codes(), (QList<int>{ncModifiedChanged, nameIndex}));
    EXPECT_EQ(rec.Log.first().Params, (TVariantDynArray{true}));

    s.ClearModified();
    rec.Log.clear();
    s.SetAttrValueIfChanged(Name, QStringLiteral("Abc"));
    EXPECT_FALSE(s.IsModified());
    EXPECT_TRUE(rec.Log.isEmpty());
    // Texts compare case-sensitively; numbers by value.
    s.SetAttrValueIfChanged(Name, QStringLiteral("abc"));
    EXPECT_EQ(s.Name, u"abc");
    s.SetAttrValue(Count, 3);
    s.ClearModified();
    // A double is compared with the integer field by value, so 3.0 is no change and no mark is
    // set.
    s.SetAttrValueIfChanged(Count, 3.0);
    EXPECT_FALSE(s.IsModified());
    // Null differs from 3, so this counts as a change even though the method skips equal values.
    s.SetAttrValueIfChanged(Count, TVariant::Null());
    EXPECT_TRUE(s.IsAttrNull(Count));
    s.RemoveConsumer(&rec);
}

TEST(CoatedObject, RefusedAssignmentLeavesTheAttributeAlone)
{
    TSample s;
    s.SetAttrValue(Count, 4);
    s.ClearModified();
    // 11 is beyond what the validator of Count accepts. The old 4 has to survive together with
    // both flags, so the check must come before anything is stored.
    EXPECT_THROW(s.SetAttrValue(Count, 11), EGUIException);
    EXPECT_EQ(s.Count, 4);
    EXPECT_FALSE(s.IsAttrNull(Count));
    EXPECT_FALSE(s.IsAttrModified(Count));

    TSample fresh;
    EXPECT_THROW(fresh.SetAttrValue(QStringLiteral("Percent"), -1), EGUIException);
    // A refused first value must not clear the null flag, or the attribute would show a zero that
    // nobody entered.
    EXPECT_TRUE(fresh.IsAttrNull(QStringLiteral("Percent")));
    EXPECT_FALSE(fresh.IsModified());
}

TEST(CoatedObject, NullAssignments)
{
    TSample s;
    // An Int64 set to an empty text becomes Null.
    s.SetAttrValue(QStringLiteral("Ref"), 5);
    s.SetAttrValue(QStringLiteral("Ref"), QString());
    EXPECT_TRUE(s.IsAttrNull(QStringLiteral("Ref")));
    // Null is a flag beside the field, and the field itself goes back to zero.
    EXPECT_EQ(s.Ref, 0);
    // A setter that turns a Null into a value keeps the attribute non-Null.
    s.SetAttrValue(QStringLiteral("Sticky"), TVariant::Null());
    EXPECT_FALSE(s.IsAttrNull(QStringLiteral("Sticky")));
    EXPECT_EQ(s.Sticky, 7);
    EXPECT_FALSE(s.IsSettingNull(QStringLiteral("Sticky")));
    // Null runs the validators with the zero value: a minimum above zero rejects it.
    s.SetAttrValue(Name, QStringLiteral("x"));
    s.SetAttrValue(Name, TVariant::Null());
    EXPECT_TRUE(s.IsAttrNull(Name));
    EXPECT_EQ(s.Name, QString());
    // SetAttrNull (False) gives the zero value only to a Null attribute.
    s.SetAttrNull(QStringLiteral("Amount"), false);
    EXPECT_EQ(s.GetAttrValue(QStringLiteral("Amount")), TVariant(0.0));
    s.SetAttrValue(Count, 2);
    // Count holds 2 and is not Null, so nothing happens. With true the value is dropped in any
    // case.
    s.SetAttrNull(Count, false);
    EXPECT_EQ(s.Count, 2);
    s.SetAttrNull(Count, true);
    EXPECT_TRUE(s.IsAttrNull(Count));
}

TEST(CoatedObject, CancelRestoresValuesAndModifiedBitsWithOneNotification)
{
    TRecorder rec;
    TSample s;
    s.SetAttrValue(Name, QStringLiteral("one"));
    s.ClearModified();
    s.AddConsumer(&rec);
    s.Edited.clear();
    s.BeginEdit();
    s.SetAttrValue(Name, QStringLiteral("two"));
    s.SetAttrValue(Count, 5);
    // Direct edits are reported by index in the order of the assignments. The size is checked
    // again after the cancel, which must add nothing.
    EXPECT_EQ(s.Edited, (QList<int>{s.AttrIndex(Name), s.AttrIndex(Count)}));
    // Drops the notices of the two assignments, so that the log holds only what the cancel sends.
    rec.Log.clear();

    EXPECT_EQ(s.CancelEdit(), TCancelResult::Restored);
    EXPECT_EQ(s.Name, u"one");
    EXPECT_TRUE(s.IsAttrNull(Count));
    // The marks were clear when the level was opened, and the cancel brings back that state rather
    // than marking the restored attributes.
    EXPECT_FALSE(s.IsModified());
    EXPECT_EQ(rec.Codes(), (QList<int>{ncAllChanged}));
    EXPECT_EQ(s.Edited.size(), 2); // restoring is no direct edit
    EXPECT_EQ(s.EditLevelCount(), 0);
    s.RemoveConsumer(&rec);
}

TEST(CoatedObject, NestedEditLevels)
{
    TSample s;
    s.BeginEdit();
    s.SetAttrValue(Name, QStringLiteral("A"));
    s.BeginEdit();
    s.SetAttrValue(Count, 1);
    // Only the inner level is undone. It was opened when Name was already A, so Name and its mark
    // stay, and Count becomes Null again.
    EXPECT_EQ(s.CancelEdit(), TCancelResult::Restored);
    EXPECT_EQ(s.Name, u"A");
    EXPECT_TRUE(s.IsAttrNull(Count));
    EXPECT_TRUE(s.IsAttrModified(Name));
    EXPECT_FALSE(s.IsAttrModified(Count));
    // Closes the outer level and keeps its changes. A later cancel could no longer bring back the
    // empty Name.
    s.CommitEdit();
    EXPECT_EQ(s.EditLevelCount(), 0);
    EXPECT_EQ(s.Name, u"A");
    EXPECT_TRUE(s.IsAttrModified(Name));
}

TEST(CoatedObject, CancelWithoutLevelHandsTheObjectToItsOwner)
{
    TRecorder rec;
    auto s = std::make_unique<TSample>();
    // Remembered for comparison only, because the object is destroyed by the call below.
    TEventNotifier *sender = s.get();
    s->AddConsumer(&rec);
    // Takes the unique_ptr by reference, so that it can release the object and leave the caller
    // with a null pointer when no edit level is open.
    CancelEditOrDiscard(s);
    EXPECT_EQ(s, nullptr);
    // The object's own -2 (its Items collection sends one of its own).
    const auto own = std::count_if(rec.Log.cbegin(), rec.Log.cend(), [sender](const TRecorder::TEntry &e) {
        return e.Sender == sender && e.Code == ncDestroying;
    });
    EXPECT_EQ(own, 1);

    // With a level open the object stays.
    auto t = std::make_unique<TSample>();
    t->BeginEdit();
    CancelEditOrDiscard(t);
    EXPECT_NE(t, nullptr);
}

namespace {
// Removes itself on its first notification, adding another consumer then.
class TSelfRemover : public IConsumer
{
public:
    TEventNotifier *Target;
    IConsumer *ToAdd;
    int Calls = 0;
    void ObjectChanged(TEventNotifier *, int, int, const TVariantDynArray &) override
    {
        ++Calls;
        Target->RemoveConsumer(this);
        if (ToAdd)
            Target->AddConsumer(ToAdd);
        // Cleared so that a further call could not add the same consumer twice.
        ToAdd = nullptr;
    }
};

class TThrower : public IConsumer
{
public:
    void ObjectChanged(TEventNotifier *, int, int, const TVariantDynArray &) override
    {
        throw EGUIException(QStringLiteral("consumer failed"));
    }
};
} // namespace

TEST(EventNotifier, ConsumerListsAreReentrant)
{
    TRecorder late, other; // consumers outlive the object they watch
    TSelfRemover remover;
    TSample s;
    remover.Target = &s;
    remover.ToAdd = &late;
    s.AddConsumer(&remover);
    s.AddConsumer(&other);
    // Registered twice on purpose, with other in between, so that removing it during the first
    // call also concerns an entry the loop has yet to reach.
    s.AddConsumer(&remover);
    s.Notify(&s, 3);
    EXPECT_EQ(remover.Calls, 1); // its second entry was blanked
    // The consumer was appended while the notice was being delivered and still receives that same
    // notice.
    EXPECT_EQ(late.Codes(), (QList<int>{3}));
    // Of the entries remover, other, remover and late, the two removed ones are blanked during the
    // loop and squeezed out after it, which keeps the positions steady while it runs.
    ASSERT_EQ(s.ConsumerCount(), 2); // squeezed, order kept
    EXPECT_EQ(s.GetConsumer(0), &other);
    EXPECT_EQ(s.GetConsumer(1), &late);
}

TEST(EventNotifier, UpdateBracketAndConsumerExceptions)
{
    TRecorder rec;
    TCollectedExceptions caught;
    TThrower thrower;
    TSample s;
    // Registered ahead of the recorder, so the recorder can only log something if delivery goes on
    // after the exception.
    s.AddConsumer(&thrower);
    s.AddConsumer(&rec);
    s.BeginUpdate();
    s.SetAttrValue(Name, QStringLiteral("a"));
    s.SetAttrValue(Count, 2);
    s.EndUpdate(true);
    EXPECT_EQ(rec.Codes(), (QList<int>{ncAllChanged}));
    // One entry shows that the thrower was called once for the whole bracket. The exception does
    // not leave EndUpdate but ends up in the collector.
    EXPECT_EQ(caught.Messages, (QStringList{QStringLiteral("consumer failed")}));
    rec.Log.clear();
    s.BeginUpdate();
    s.SetAttrValue(Count, 3);
    // With false the bracket closes silently, and the change of Count is never announced.
    s.EndUpdate(false);
    EXPECT_TRUE(rec.Log.isEmpty());
    // Starts with a value, so that an empty result proves that the call cleared it when no
    // consumer gave an answer.
    TVariant result = 5;
    s.CallSpecialConsumer(1, {}, result);
    EXPECT_TRUE(result.IsEmpty());
}

TEST(CoatedObject, ChangesBubbleThroughOwnersWithDepth)
{
    TRecorder onOwner, onItems;
    TSample s;
    s.AddConsumer(&onOwner);
    s.Items->AddConsumer(&onItems);
    TCoatedObject *item = s.Items->Add();
    EXPECT_EQ(item->Owner(), s.Items.get());
    EXPECT_TRUE(s.IsModified());
    onOwner.Log.clear();
    onItems.Log.clear();
    s.ClearModified();
    EXPECT_FALSE(s.Items->Modified());
    // Cleared once more, so that a notice sent while the marks were being reset cannot be taken
    // for one of the item.
    onOwner.Log.clear();

    item->SetAttrValue(QStringLiteral("Caption"), QStringLiteral("x"));
    EXPECT_TRUE(s.Items->Modified());
    EXPECT_TRUE(s.IsModified());
    // The item's own change reaches the owner at depth 2, sent by the item.
    const auto &last = onOwner.Log.last();
    EXPECT_EQ(last.Sender, item);
    // Caption is the first attribute of the item, so its index 0 is the code. The index belongs to
    // the sender's attributes, not to those of the owner.
    EXPECT_EQ(last.Code, 0);
    // The depth counts the steps from the sender: 1 at the collection and 2 at the object that
    // owns it.
    EXPECT_EQ(last.Depth, 2);
    EXPECT_EQ(onItems.Log.last().Depth, 1);

    onOwner.Log.clear();
    s.Items->Delete(0);
    EXPECT_TRUE(onOwner.Codes().contains(ncDestroying));
    s.RemoveConsumer(&onOwner);
    s.Items->RemoveConsumer(&onItems);
}

TEST(CoatedObject, NotifyAttrsChanged)
{
    TRecorder rec;
    TSample s;
    s.AddConsumer(&rec);
    s.NotifyAttrsChanged(QStringLiteral("count;NAME"));
    s.NotifyAttrsChanged(QString());
    // Names match without regard to case and notices follow the order of the text, so Count with
    // index 1 comes before Name with 0. An empty text announces that everything changed.
    EXPECT_EQ(rec.Codes(), (QList<int>{1, 0, ncAllChanged}));
    EXPECT_THROW(s.NotifyAttrsChanged(QStringLiteral("Nope")), EInvalidAttrName);
    EXPECT_TRUE(s.AttrIndexIn(1, QStringLiteral("Name;COUNT")));
    EXPECT_FALSE(s.AttrIndexIn(99, QStringLiteral("Name")));
    s.RemoveConsumer(&rec);
}

TEST(CoatedObject, AssignCopiesInOneUpdateWithoutDirectEdits)
{
    TRecorder rec;
    TSample src;
    src.SetAttrValue(Name, QStringLiteral("src"));
    src.SetAttrValue(Count, 9);
    src.Items->Add()->SetAttrValue(QStringLiteral("Caption"), QStringLiteral("c1"));
    // The target class has an attribute Extra that the source lacks, and two items where the
    // source has one. The first must be kept and the second replaced.
    TSampleEx dst;
    dst.SetAttrValue(QStringLiteral("Extra"), QStringLiteral("kept"));
    dst.Items->Add();
    dst.Items->Add();
    dst.ClearModified();
    dst.Edited.clear();
    dst.AddConsumer(&rec);

    dst.Assign(src);
    // Values, flags and items are copied within one update, so a consumer never sees a half-copied
    // object.
    EXPECT_EQ(rec.Codes(), (QList<int>{ncAllChanged}));
    EXPECT_TRUE(dst.Edited.isEmpty());
    EXPECT_EQ(dst.Name, u"src");
    EXPECT_EQ(dst.Count, 9);
    EXPECT_TRUE(dst.IsAttrNull(QStringLiteral("Amount")));
    // Amount was Null on both sides. Copying a Null still counts as an assignment and sets the
    // mark.
    EXPECT_TRUE(dst.IsAttrModified(QStringLiteral("Amount")));
    EXPECT_EQ(dst.Extra, u"kept");
    ASSERT_EQ(dst.Items->Count(), 1);
    EXPECT_EQ(dst.Items->GetItem(0)->GetAttrValue(QStringLiteral("Caption")), TVariant(QStringLiteral("c1")));
    dst.RemoveConsumer(&rec);
}

namespace {
class TFilteredSample : public TSample
{
    K_COATED(TFilteredSample, TSample)
public:
    QList<bool> FullAssign;
    void BeforeAssignFrom(const TCoatedObject &, TBitArray &values, TBitArray &) override
    {
        // A set bit takes the attribute out of the copy.
        values.SetBit(AttrIndex(QStringLiteral("Count")), true);
    }
    void AttrEdited(int index) override
    {
        TSample::AttrEdited(index);
        // The flag is true only while the assignment runs, so it has to be sampled here, during
        // each edit.
        FullAssign.append(IsFullAssignInProgress());
    }
};
} // namespace

TEST(CoatedObject, AssignFromIsADirectEditWithExclusions)
{
    TSampleEx src;
    src.SetAttrValue(Name, QStringLiteral("n"));
    src.SetAttrValue(Count, 3);
    src.Items->Add()->SetAttrValue(QStringLiteral("Caption"), QStringLiteral("c"));
    TFilteredSample dst;
    dst.AssignFrom(src);
    EXPECT_EQ(dst.Name, u"n");
    EXPECT_TRUE(dst.IsAttrNull(Count)); // excluded
    EXPECT_EQ(dst.Items->Count(), 1);
    // Without this check an empty list would satisfy the next one without proving anything.
    ASSERT_FALSE(dst.FullAssign.isEmpty());
    // TFilteredSample and TSampleEx are siblings: not a full copy.
    EXPECT_FALSE(dst.FullAssign.contains(true));

    TFilteredSample same;
    same.AssignFrom(dst);
    // Both objects have the same class, so each edit sees a full copy, although Count is still
    // left out by BeforeAssignFrom.
    EXPECT_TRUE(same.FullAssign.contains(true));
    EXPECT_FALSE(same.FullAssign.contains(false));
    EXPECT_FALSE(same.IsFullAssignInProgress());
}

namespace {
// Sets a default through the attribute interface in its constructor.
class TWithDefault : public TCoatedObject
{
    K_COATED(TWithDefault, TCoatedObject)
public:
    qint32 Code = 0;
    // Runs before the members of a derived class are constructed, so the attribute interface must
    // already work at that moment.
    TWithDefault() { SetAttrValue(QStringLiteral("Code"), 5); }
    static void Published(TPublisher<TWithDefault> &p) { p.Field("Code", &TWithDefault::Code); }
};

class TWithDefaultEx : public TWithDefault
{
    K_COATED(TWithDefaultEx, TWithDefault)
public:
    QString Label;
    static void Published(TPublisher<TWithDefaultEx> &p) { p.Field("Label", &TWithDefaultEx::Label); }
};
} // namespace

TEST(CoatedObject, AncestorConstructorsMayUseTheAttributeInterface)
{
    TWithDefaultEx obj;
    // The ancestor's constructor has used the attributes before the derived part existed. The
    // finished object must still know both and keep the value and flags of Code.
    EXPECT_EQ(obj.AttrCount(), 2);
    EXPECT_EQ(obj.GetAttrValue(QStringLiteral("Code")), TVariant(5));
    EXPECT_TRUE(obj.IsAttrModified(QStringLiteral("Code")));
    EXPECT_TRUE(obj.IsAttrNull(QStringLiteral("Label")));
    EXPECT_FALSE(obj.IsAttrModified(QStringLiteral("Label")));
}

namespace {
// Integer attributes V<first> .. V<last - 1> of a class with more attributes
// than one word of flags holds, published through getters and setters.
template <class C, int... I>
void PublishWide(TPublisher<C> &p, std::integer_sequence<int, I...>, int first)
{
    // Static, so that the character pointers passed to Property stay valid after this function
    // returns.
    static const QList<QByteArray> names = [] {
        QList<QByteArray> n;
        for (int i = 0; i < 140; ++i)
            n << "V" + QByteArray::number(i);
        return n;
    }();
    (p.Property(names[first + I].constData(), &C::template Get<I>, &C::template Set<I>), ...);
}

// 60 attributes; its constructor sets the last of them.
class TWideBase : public TCoatedObject
{
    K_COATED(TWideBase, TCoatedObject)
public:
    std::array<qint32, 140> V{};
    TWideBase() { SetAttrValue(QStringLiteral("V59"), 59); }
    template <int I>
    qint32 Get() const
    {
        return V[I];
    }
    template <int I>
    void Set(qint32 v)
    {
        V[I] = v;
    }
    static void Published(TPublisher<TWideBase> &p) { PublishWide(p, std::make_integer_sequence<int, 60>(), 0); }
};

// 80 more: 140 attributes, whose flags reach a third word.
class TWide : public TWideBase
{
    K_COATED(TWide, TWideBase)
public:
    template <int I>
    qint32 Get() const
    {
        return V[60 + I];
    }
    template <int I>
    void Set(qint32 v)
    {
        V[60 + I] = v;
    }
    static void Published(TPublisher<TWide> &p) { PublishWide(p, std::make_integer_sequence<int, 80>(), 60); }
};
} // namespace

TEST(CoatedObject, FlagsOfAttributesPastTheFirstWordAreKeptApart)
{
    // The values lie on both sides of the word borders: 63 and 64, 127 and 128, and 139 as the
    // last. A shift that ignores the word would mix up 0, 64 and 128.
    const QList<int> indexes{0, 1, 63, 64, 65, 100, 127, 128, 139};
    for (int i : indexes) {
        SCOPED_TRACE(i);
        TWide obj;
        ASSERT_EQ(obj.AttrCount(), 140);
        const QString name = QStringLiteral("V%1").arg(i);
        // Applies a check to the other eight indexes, which shows that setting one flag did not
        // touch a neighbour or the same bit in another word.
        const auto others = [&](auto check) {
            for (int j : indexes)
                if (j != i)
                    check(j);
        };
        // What the ancestor's constructor set keeps its flags.
        EXPECT_EQ(obj.GetAttrValue(QStringLiteral("V59")), TVariant(59));
        EXPECT_TRUE(obj.IsAttrModified(QStringLiteral("V59")));
        obj.ClearModified();
        EXPECT_TRUE(obj.IsAttrNull(name));

        // The offset keeps this value apart from those the other attributes get below, which are
        // at most 139.
        obj.SetAttrValue(name, i + 1000);
        EXPECT_FALSE(obj.IsAttrNull(name));
        EXPECT_TRUE(obj.IsAttrModified(name));
        others([&](int j) {
            EXPECT_TRUE(obj.IsAttrNull(QStringLiteral("V%1").arg(j))) << j;
            EXPECT_FALSE(obj.IsAttrModified(QStringLiteral("V%1").arg(j))) << j;
        });

        obj.ClearModified();
        EXPECT_FALSE(obj.IsModified());
        // Clearing the marks must leave the values and null flags as they are.
        EXPECT_EQ(obj.GetAttrValue(name), TVariant(i + 1000));

        // An edit level restores the value, its null flag and its modified flag.
        obj.BeginEdit();
        obj.SetAttrNull(name, true);
        // Changes every other flag in the opposite direction, from Null to a value, while the
        // attribute under test becomes Null. The cancel then has to restore both directions in all
        // three words.
        others([&](int j) { obj.SetAttrValue(QStringLiteral("V%1").arg(j), j); });
        EXPECT_TRUE(obj.IsAttrNull(name));
        EXPECT_TRUE(obj.IsAttrModified(name));
        EXPECT_EQ(obj.CancelEdit(), TCancelResult::Restored);
        EXPECT_EQ(obj.GetAttrValue(name), TVariant(i + 1000));
        EXPECT_FALSE(obj.IsModified());
        others([&](int j) { EXPECT_TRUE(obj.IsAttrNull(QStringLiteral("V%1").arg(j))) << j; });
        EXPECT_EQ(obj.EditLevelCount(), 0);
    }
}

// A line's edit level that changed nothing is cancelled without a value written back: the
// owner stays unmodified and hears nothing, as a card would ask to save what it hears of.
// A level that changed a value still puts it back and tells.
TEST(CoatedObject, CancellingAnEditThatChangedNothingLeavesItsOwnerUnmodified)
{
    TRecorder onOwner;
    TSample s;
    TCoatedObject *item = s.Items->Add();
    item->SetAttrValue(QStringLiteral("Caption"), QStringLiteral("x"));
    // Adding the item and setting its caption have marked the owner, so it is cleared before the
    // edit begins.
    s.ClearModified();
    s.AddConsumer(&onOwner);
    item->BeginEdit();
    EXPECT_EQ(item->CancelEdit(), TCancelResult::Restored);
    EXPECT_EQ(item->EditLevelCount(), 0);
    EXPECT_FALSE(s.IsModified());
    EXPECT_TRUE(onOwner.Log.isEmpty());

    item->BeginEdit();
    item->SetAttrValue(QStringLiteral("Caption"), QStringLiteral("y"));
    // Drops the notice of the edit itself, so whatever is logged from here on was sent by the
    // cancel.
    onOwner.Log.clear();
    EXPECT_EQ(item->CancelEdit(), TCancelResult::Restored);
    EXPECT_EQ(item->GetAttrValue(QStringLiteral("Caption")).AsString(), u"x");
    EXPECT_FALSE(onOwner.Log.isEmpty());
    s.RemoveConsumer(&onOwner);
}
