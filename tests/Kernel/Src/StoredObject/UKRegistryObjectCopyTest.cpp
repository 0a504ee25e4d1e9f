/*
 * Checks that AssignFrom consults the registry item whose repository name matches the object's
 * table and leaves out attributes marked SkipOnCopy, while a class without such an item is copied
 * whole.
 */
#include "StoredTestClasses.h"
#include "UKRegistry.h"
#include "UKVersionedObject.h"

namespace {
class TCopyNote : public TVersionedObject
{
    K_STORED_RECORD(TCopyNote, TVersionedObject)
public:
    QString Text;
    static void Published(TPublisher<TCopyNote> &p) { p.Field("Text", &TCopyNote::Text); }
    static QString GetTableName() { return QStringLiteral("CopyNote"); }
};

// The same attributes in a table the registry does not know.
class TCopyPlainNote : public TVersionedObject
{
    K_STORED_RECORD(TCopyPlainNote, TVersionedObject)
public:
    QString Text;
    static void Published(TPublisher<TCopyPlainNote> &p) { p.Field("Text", &TCopyPlainNote::Text); }
    static QString GetTableName() { return QStringLiteral("CopyPlainNote"); }
};
} // namespace

TEST(RegistryObjectCopy, AttributesMarkedSkipOnCopyAreLeftOut)
{
    auto item = std::make_shared<TRegistryItem>();
    item->SetRepositoryName("CopyNote");
    item->Attrs().AddAttr("ObjVersion")->SkipOnCopy = true;
    item->Attrs().AddAttr("Text");
    // From here the item can be found by its name, which equals TCopyNote's table name.
    item->SetRegistry(&GetRegistry());

    TCopyNote source, target;
    source.SetAttrValue("Text", "copied");
    source.SetAttrValue("ObjVersion", 7);
    // A value of its own, so that a version copied by mistake would show as 7 instead of 2.
    target.SetAttrValue("ObjVersion", 2);
    target.AssignFrom(source);
    EXPECT_EQ(target.Text, "copied");
    EXPECT_EQ(target.ObjVersion, 2);

    TCopyPlainNote plainSource, plainTarget;
    plainSource.SetAttrValue("Text", "all");
    plainSource.SetAttrValue("ObjVersion", 7);
    plainTarget.AssignFrom(plainSource);
    EXPECT_EQ(plainTarget.ObjVersion, 7) << "a class without a registry item is copied completely";
    EXPECT_EQ(plainTarget.Text, "all");
    // Takes the item out of the process-wide registry, so that later tests do not meet it.
    item->SetRegistry(nullptr);
}
