/*
 * Tests how coated objects are turned into a stream of events and back. TCoatedObjectWriter walks
 * an object and calls a write assistant for each object, collection and value; the recording
 * assistants here log those calls as text to compare. In the other direction a scripted reader, or
 * the writer itself, feeds the same calls to a reader destination that fills objects. Begin and
 * End calls must nest properly, and the stack-based assistant enforces this. Class descriptions
 * are an optional extra that an assistant takes through a second interface.
 */
#include "TestStreamClasses.h"
#include "UKCoatedObjectRegistry.h"
#include "UKCoatedObjectStreamer.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace StreamTest;

namespace {

// Records the events as text lines.
class TRecordingAssistant : public ICoatedObjectWriteAssistant
{
public:
    QStringList Log;
    // The logged parts are class number, registry code, class name and attribute name; a null
    // class is logged as a dash.
    void BeginCollection(int n, quint16 r, const TCoatedClass *&cls, const QString &name) override
    {
        Log << QStringLiteral("BeginCollection %1 %2 %3 %4").arg(n).arg(r).arg(cls ? cls->ClassName() : "-", name);
    }
    void EndCollection() override { Log << QStringLiteral("EndCollection"); }
    void BeginObject(int n, quint16 r, const TCoatedClass *&cls, const QString &name) override
    {
        Log << QStringLiteral("BeginObject %1 %2 %3 %4").arg(n).arg(r).arg(cls ? cls->ClassName() : "-", name);
    }
    void EndObject() override { Log << QStringLiteral("EndObject"); }
    void WriteValue(const QString &name, const TVariant &value) override
    {
        // Null is logged apart from a value, so an unset attribute can be told from one that holds
        // an empty text.
        Log << QStringLiteral("Value %1=%2").arg(name, value.IsNull() ? QStringLiteral("<null>") : value.AsString());
    }
};

// Adds the class description calls as a second interface; the writer sends them only to an
// assistant that has it.
class TRecordingMetaAssistant : public TRecordingAssistant, public ICoatedObjectWriteMetaDataAssistant
{
public:
    void BeginClass(int n) override { Log << QStringLiteral("BeginClass %1").arg(n); }
    void DeclareAttr(const QString &name, int kind, int type) override
    {
        Log << QStringLiteral("Declare %1 %2 %3").arg(name).arg(kind).arg(type);
    }
    void EndClass() override { Log << QStringLiteral("EndClass"); }
};

// Replays a fixed list of events.
class TScriptReadAssistant : public ICoatedObjectReadAssistant
{
public:
    std::function<void(ICoatedObjectWriteAssistant &)> Script;
    bool Replay(const ICoatedObjectWriteAssistantPtr &dest) override
    {
        Script(*dest);
        return true;
    }
};

// Codes are looked up at run time, so the expected events do not depend on particular numbers.
QString R(const TClass *cls)
{
    return QString::number(ClassCodeOf(cls));
}

} // namespace

TEST(CoatedObjectWriterTest, EventsFollowTheWalkWithClassDescriptionsWhereFirstMet)
{
    TAllTypes obj;
    obj.SetAttrValue(QStringLiteral("Name"), QStringLiteral("n"));
    obj.SetAttrValue(QStringLiteral("Ratio"), 2.0);
    obj.Lines->Add();
    obj.Lines->Add();
    const auto rec = std::make_shared<TRecordingMetaAssistant>();
    TCoatedObjectWriter(rec).Write(&obj);

    const QString all = R(TAllTypes::StaticClass()), line = R(TLine::StaticClass()), det = R(TDetail::StaticClass());
    // Each class is described once, just before its first use: the second TLine item reuses number
    // 2 without another BeginClass. Value attributes are declared with kind 0, Lines with 1 and
    // Detail with 2. Active and Flag are written as False and not as Null although nobody set
    // them. The root object and the items have an empty name, which leaves the trailing space.
    const QStringList expected = {
        "BeginClass 1", "Declare Count 0 0", "Declare Big 0 1", "Declare Active 0 2", "Declare Name 0 3",
        "Declare Ratio 0 4", "Declare Moment 0 5", "Declare Money 0 6", "Declare Data 0 7",
        "Declare Lines 1 0", "Declare Detail 2 0", "EndClass",
        "BeginObject 1 " + all + " TAllTypes ", "Value Count=<null>", "Value Big=<null>", "Value Active=False",
        "Value Name=n", "Value Ratio=2", "Value Moment=<null>", "Value Money=<null>", "Value Data=<null>",
        "BeginClass 2", "Declare Caption 0 3", "EndClass",
        "BeginCollection 2 " + line + " TLine Lines",
        "BeginObject 2 " + line + " TLine ", "Value Caption=<null>", "EndObject",
        "BeginObject 2 " + line + " TLine ", "Value Caption=<null>", "EndObject",
        "EndCollection",
        "BeginClass 3", "Declare Flag 0 2", "EndClass",
        "BeginObject 3 " + det + " TDetail Detail", "Value Flag=False", "EndObject",
        "EndObject"};
    EXPECT_EQ(rec->Log, expected);
}

TEST(CoatedObjectWriterTest, AssistantWithoutMetaDataGetsNoClassDescriptions)
{
    TAllTypes obj;
    const auto rec = std::make_shared<TRecordingAssistant>();
    TCoatedObjectWriter writer(rec);
    writer.Write(&obj);
    writer.Write(&obj); // the same writer keeps its class numbers
    // The filter matches any line containing Class, which covers both BeginClass and EndClass.
    EXPECT_TRUE(rec->Log.filter(QStringLiteral("Class")).isEmpty());
    // The space after the 1 keeps a number such as 10 from matching.
    EXPECT_EQ(rec->Log.filter(QStringLiteral("BeginObject 1 ")).size(), 2);
}

TEST(CoatedObjectWriterTest, EndObjectIsSentWhenTheWalkRaises)
{
    class TFailing : public TRecordingAssistant
    {
    public:
        void WriteValue(const QString &name, const TVariant &value) override
        {
            TRecordingAssistant::WriteValue(name, value);
            if (name == u"Caption")
                RaiseKernelError(QStringLiteral("boom"));
        }
    };
    TAllTypes obj;
    // With one line added, Caption is reached inside that item, so three levels are open when the
    // value raises: the item, Lines and the root. They close in this order, which the last three
    // log entries show.
    obj.Lines->Add();
    const auto rec = std::make_shared<TFailing>();
    EXPECT_THROW(TCoatedObjectWriter(rec).Write(&obj), EKernel);
    EXPECT_EQ(rec->Log.mid(rec->Log.size() - 3), (QStringList{"EndObject", "EndCollection", "EndObject"}));
}

TEST(CoatedObjectReaderTest, ReplayIntoObjectsAndCollections)
{
    TAllTypes source;
    source.SetAttrValue(QStringLiteral("Count"), 9);
    source.Lines->Add()->SetAttrValue(QStringLiteral("Caption"), QStringLiteral("a"));
    source.Lines->Add()->SetAttrValue(QStringLiteral("Caption"), QStringLiteral("b"));
    source.Detail->SetAttrValue(QStringLiteral("Flag"), true);

    // A writer feeding the reader destination directly copies the tree.
    TAllTypes target;
    // The target already has a line of its own and reading appends: 1 + 2 makes 3, so the source's
    // second line ends up at index 2.
    target.Lines->Add();
    const auto dest = std::make_shared<TCoatedObjectReaderDest>(&target);
    TCoatedObjectWriter(dest).Write(&source);
    // A depth of 0 means that each Begin call was matched by its End.
    EXPECT_EQ(dest->StackDepth(), 0);
    EXPECT_EQ(target.Count, 9);
    ASSERT_EQ(target.Lines->Count(), 3);
    EXPECT_EQ(static_cast<TLine *>(target.Lines->GetItem(2))->Caption, QStringLiteral("b"));
    EXPECT_TRUE(target.Detail->Flag);
}

TEST(CoatedObjectReaderTest, ReadNewCreatesTheRegisteredClass)
{
    const auto script = std::make_shared<TScriptReadAssistant>();
    const quint16 code = ClassCodeOf(TAllTypes::StaticClass());
    script->Script = [code](ICoatedObjectWriteAssistant &d) {
        const TCoatedClass *cls = nullptr;
        d.BeginObject(0, code, cls, QString());
        d.WriteValue(QStringLiteral("Count"), 4);
        // A name the class does not have is passed over without raising, and Count keeps its 4.
        d.WriteValue(QStringLiteral("NoSuchAttr"), 1);
        // The event gives neither a code nor a class for the collection; the reader fills in
        // itemCls through the reference, with the item class of Lines.
        const TCoatedClass *itemCls = nullptr;
        d.BeginCollection(0, 0, itemCls, QStringLiteral("Lines"));
        EXPECT_EQ(itemCls, TLine::CoatedClass());
        const TCoatedClass *wrong = TDetail::CoatedClass();
        d.BeginObject(0, 0, wrong, QString()); // not of the item class: skipped
        // The value inside the skipped object is dropped with it, but the EndObject must still
        // follow to keep the nesting in step.
        d.WriteValue(QStringLiteral("Caption"), QStringLiteral("lost"));
        d.EndObject();
        d.EndCollection();
        d.EndObject();
    };
    std::unique_ptr<TCoatedObject> obj;
    ASSERT_TRUE(TCoatedObjectReader(script).ReadNew(obj));
    auto *all = dynamic_cast<TAllTypes *>(obj.get());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->Count, 4);
    EXPECT_EQ(all->Lines->Count(), 0);
}

TEST(CoatedObjectReaderTest, ReadNewWithAnUnregisteredCodeRaises)
{
    const auto script = std::make_shared<TScriptReadAssistant>();
    script->Script = [](ICoatedObjectWriteAssistant &d) {
        const TCoatedClass *cls = nullptr;
        // Code 3 belongs to no registered class and cls is null, so there is nothing to create;
        // the error leaves the caller's pointer null.
        d.BeginObject(0, 3, cls, QString());
    };
    std::unique_ptr<TCoatedObject> obj;
    EXPECT_THROW(TCoatedObjectReader(script).ReadNew(obj), EKernel);
    EXPECT_EQ(obj, nullptr);
}

TEST(CoatedObjectStackAssistantTest, ProtocolViolationsAreAssertions)
{
    TCoatedObjectStackBasedWriteAssistant a;
    const TCoatedClass *cls = nullptr;
    // With no object open, a value, a collection and an EndObject are each refused.
    EXPECT_THROW(a.WriteValue(QStringLiteral("X"), 1), EKernel);
    EXPECT_THROW(a.BeginCollection(0, 0, cls, QStringLiteral("C")), EKernel);
    EXPECT_THROW(a.EndObject(), EKernel);
    a.BeginObject(0, 0, cls, QString());
    a.BeginCollection(0, 0, cls, QStringLiteral("C"));
    // Directly inside a collection, a value and another collection are refused. The refused calls
    // leave the stack as it was, so the two End calls bring the depth back to 0.
    EXPECT_THROW(a.WriteValue(QStringLiteral("X"), 1), EKernel);
    EXPECT_THROW(a.BeginCollection(0, 0, cls, QStringLiteral("D")), EKernel);
    a.EndCollection();
    a.EndObject();
    EXPECT_EQ(a.StackDepth(), 0);
}

TEST(CoatedObjectHostedAssistantTest, ForwardsEverythingAndClassCallsOnlyWhenTaken)
{
    TAllTypes obj;
    const auto plain = std::make_shared<TRecordingAssistant>();
    const auto meta = std::make_shared<TRecordingMetaAssistant>();
    const auto direct = std::make_shared<TRecordingMetaAssistant>();
    // The same object is written through a host around each kind of assistant, and once without a
    // host to give the log that both are measured against.
    TCoatedObjectWriter(std::make_shared<TCoatedObjectHostedWriteAssistant>(plain)).Write(&obj);
    TCoatedObjectWriter(std::make_shared<TCoatedObjectHostedWriteAssistant>(meta)).Write(&obj);
    TCoatedObjectWriter(direct).Write(&obj);
    EXPECT_EQ(meta->Log, direct->Log);
    // The plain log must equal the direct one with just the class description lines taken out, in
    // the same order.
    QStringList withoutClasses;
    for (const QString &line : direct->Log)
        if (!line.startsWith(u"BeginClass") && !line.startsWith(u"Declare") && !line.startsWith(u"EndClass"))
            withoutClasses << line;
    EXPECT_EQ(plain->Log, withoutClasses);
}
