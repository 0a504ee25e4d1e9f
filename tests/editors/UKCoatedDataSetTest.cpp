/*
 * Checks the datasets that present one object or a collection of objects both as a Qt item model
 * and as a cursor with browse, edit and insert states. Changes are made from either side, through
 * fields and setData or directly on the objects, and the tests compare the object's values, the
 * model's rows and signals, and the events that reach linked controls. Editing rests on the
 * object's edit levels: Edit opens one, Post keeps its changes and Cancel rolls them back. A
 * collection may also load page by page, and then moving the cursor or fetchMore decides how much
 * is read.
 */
#include "EditorTestClasses.h"
#include "EditorTestSupport.h"
#include "RaisedMessage.h"
#include "UKAppException.h"
#include "UKCoatedDataSet.h"
#include "UKSysUtils.h"

#include "../Kernel/Src/StoredObject/StoredTestClasses.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace EditorTest;

namespace {

// The collection holds the new item and the returned pointer is for access only. ClearModified
// comes last, so the item starts as unmodified although its attributes have just been set.
TThing *AddThing(TThings &things, const QString &name, int count = 0)
{
    auto *t = static_cast<TThing *>(things.Add());
    t->SetAttrValue("Name", name);
    t->SetAttrValue("Count", count);
    t->ClearModified();
    return t;
}

// Reads through the model as a view would, so it lists rows in their displayed order and includes
// an inserted item that has not been posted.
QStringList Names(const TCoatedDataSet &ds)
{
    QStringList out;
    const int col = ds.FieldByName("Name")->Index();
    for (int r = 0; r < ds.rowCount(); ++r)
        out << ds.data(ds.index(r, col)).toString();
    return out;
}

// Records what the dataset tells a control.
class TRecordingLink : public TDataLink
{
public:
    // One entry per call in the order of arrival; tests clear it to leave out what opening or
    // earlier steps have sent.
    QStringList Events;
    void ActiveChanged() override { Events << "active"; }
    void DataSetChanged() override { Events << "dataset"; }
    void DataSetScrolled(int) override { Events << "scrolled"; }
    // A null field means that the record as a whole has changed, which is logged as "record" and
    // not by a field name.
    void RecordChanged(TField *f) override { Events << (f ? "field " + f->FieldName() : QStringLiteral("record")); }
    void UpdateData() override
    {
        Events << "update";
        if (OnUpdate)
            OnUpdate();
    }
    // Lets a test play the part of a control that writes its text into a field when asked; left
    // empty, the request is just logged.
    std::function<void()> OnUpdate;
};

} // namespace

// Each value attribute of the object becomes one field and one column. Size is the text length for
// strings and 0 for the other types, and a read-only attribute also loses the editable flag of its
// cell.
TEST(CoatedDataSet, FieldsFollowTheValueAttributes)
{
    TThing t;
    TCoatedObjDataSet ds;
    ds.SetObject(&t);
    ds.Open();
    struct TCase
    {
        const char *Name;
        TFieldType Type;
        int Size;
        bool ReadOnly;
    };
    const TCase cases[] = {
        {"Id", ftLargeint, 0, false},   {"Day", ftDate, 0, false},     {"Income", ftCurrency, 0, false},
        {"Count", ftInteger, 0, false}, {"Name", ftString, 10, false}, {"Note", ftString, 1024, false},
        {"Rate", ftFloat, 0, false},    {"Done", ftBoolean, 0, false}, {"Clock", ftTime, 0, false},
        {"Code", ftString, 1024, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TField *f = ds.FieldByName(c.Name);
        EXPECT_EQ(f->DataType(), c.Type);
        EXPECT_EQ(f->Size(), c.Size);
        EXPECT_EQ(f->ReadOnly(), c.ReadOnly);
        EXPECT_EQ(ds.flags(ds.index(0, f->Index())).testFlag(Qt::ItemIsEditable), !c.ReadOnly);
    }
    EXPECT_EQ(ds.columnCount(), t.AttrCount());
    EXPECT_EQ(RaisedMessage([&] { ds.FieldByName("Nope"); }), "Поле 'Nope' не найдено");
}

// A failed Open must leave Active false, so that a source can still be set and the dataset opened.
// Once it is open the source is locked, and even setting it to null is refused.
TEST(CoatedDataSet, OpeningWithoutSourceRaisesAndStaysClosed)
{
    TCoatedObjDataSet ods;
    EXPECT_EQ(RaisedMessage([&] { ods.Open(); }), "Нет источника данных");
    EXPECT_FALSE(ods.Active());
    TCoatedColDataSet cds;
    EXPECT_EQ(RaisedMessage([&] { cds.Open(); }), "Нет источника данных");
    EXPECT_FALSE(cds.Active());
    TThing t;
    ods.SetObject(&t);
    ods.Open();
    EXPECT_EQ(RaisedMessage([&] { ods.SetObject(nullptr); }), "Невозможно выполнить эту операцию на открытом наборе данных");
    EXPECT_EQ(RaisedMessage([&] { ods.Insert(); }), "Новые записи не могут быть добавлены");
    EXPECT_EQ(RaisedMessage([&] { ods.Delete(); }), "Новые записи не могут быть добавлены");
}

TEST(CoatedDataSet, CellsReadTheObjectAndNullIsNoValue)
{
    TThing t;
    t.SetAttrValue("Name", "Хлеб");
    t.SetAttrValue("Income", TCurrency::FromDouble(1234.5));
    t.SetAttrValue("Day", EncodeDate(2024, 3, 5));
    TCoatedObjDataSet ds;
    ds.SetObject(&t);
    ds.Open();
    // Display role gives the formatted text and edit role the raw value, from the single row that
    // an object dataset has.
    auto cell = [&](const char *name, int role = Qt::DisplayRole) {
        return ds.data(ds.index(0, ds.FieldByName(name)->Index()), role);
    };
    EXPECT_EQ(cell("Name").toString(), "Хлеб");
    // Thousands are separated by a no-break space and decimals by a comma, so 1234.5 shows as 1,
    // U+00A0, 234,50. An ordinary space in the expected text would fail.
    EXPECT_EQ(cell("Income").toString(), QString("1") + QChar(0xA0) + "234,50");
    EXPECT_DOUBLE_EQ(cell("Income", Qt::EditRole).toDouble(), 1234.5);
    EXPECT_EQ(cell("Day").toString(), "05.03.2024");
    EXPECT_EQ(cell("Day", Qt::EditRole).toDate(), QDate(2024, 3, 5));
    EXPECT_FALSE(cell("Note").isValid()) << "Null is no value, not an empty text";
    EXPECT_FALSE(cell("Note", Qt::EditRole).isValid());
    // The text hook serves registry texts.
    ds.FieldByName("Count")->OnGetText = [](const TField *, const TVariant &v, bool, QString &text) {
        text = QStringLiteral("шт. ") + v.AsString();
    };
    // Set after the hook was installed and without reopening, so the cell must read the object at
    // the time it is asked.
    t.SetAttrValue("Count", 3);
    EXPECT_EQ(cell("Count").toString(), "шт. 3");
}

// Follows one object through Cancel, Post and the refusals. The edit level count is checked beside
// the dataset state because the two must move together: 1 while editing and 0 after either way
// out.
TEST(CoatedDataSet, EditPostAndCancelUseTheEditLevels)
{
    TCaughtExceptions caught;
    TThing t;
    t.SetAttrValue("Name", "old");
    t.ClearModified();
    TCoatedObjDataSet ds;
    ds.SetObject(&t);
    ds.Open();

    ds.Edit();
    EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
    EXPECT_EQ(t.EditLevelCount(), 1);
    ds.FieldByName("Name")->SetValue("new");
    EXPECT_TRUE(ds.Modified());
    ds.Cancel();
    EXPECT_EQ(t.Name, "old");
    EXPECT_FALSE(t.IsAttrModified("Name")) << "cancel restores the modified bit too";
    EXPECT_EQ(t.EditLevelCount(), 0);
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);

    ds.Edit();
    ds.FieldByName("Name")->SetValue("new");
    ds.Post();
    EXPECT_EQ(t.Name, "new");
    // Post ends the edit but does not save the object, so the attribute remains marked as
    // modified.
    EXPECT_TRUE(t.IsAttrModified("Name"));
    EXPECT_EQ(t.EditLevelCount(), 0);

    // A field write outside editing, and of a read-only field.
    EXPECT_EQ(RaisedMessage([&] { ds.FieldByName("Name")->SetValue("x"); }),
              "Набор данных не находится в режиме редактирования или вставки");
    ds.Edit();
    EXPECT_EQ(RaisedMessage([&] { ds.FieldByName("Code")->SetValue("x"); }), "Поле 'Code' не может быть изменено");
    // The object's own rules: the value stays.
    EXPECT_FALSE(RaisedMessage([&] { ds.FieldByName("Count")->SetValue(101); }).isEmpty());
    // The refused 101 has not reached the object, and the dataset is still in edit state, which is
    // why Cancel follows.
    EXPECT_EQ(t.Count, 0);
    ds.Cancel();

    // A read-only dataset refuses editing.
    ds.SetReadOnly(true);
    EXPECT_EQ(RaisedMessage([&] { ds.Edit(); }), "Невозможно изменить набор данных, доступный только для чтения");
    // Edit raises to its caller, whereas setData returns false and has the message reported. Views
    // call setData from event handling, where an exception should not pass through Qt. The one
    // caught message comes from this call, as RaisedMessage took the one before.
    EXPECT_FALSE(ds.setData(ds.index(0, ds.FieldByName("Name")->Index()), "y"));
    EXPECT_EQ(caught.Messages, QStringList{"Невозможно изменить набор данных, доступный только для чтения"});
}

// Post first collects what the controls hold and may then be stopped by an exception from
// BeforePost. The refusal must lose nothing: the edit level stays open and a second Post can
// succeed.
TEST(CoatedDataSet, PostAsksTheControlsAndBeforePostMayVeto)
{
    TThing t;
    TCoatedObjDataSet ds;
    ds.SetObject(&t);
    TDataSource src;
    src.SetDataSet(&ds);
    TRecordingLink link;
    link.SetDataSource(&src);
    ds.Open();
    // Stands for an edit box whose text is not yet in the field. Without the request during Post,
    // "typed" would never reach the object.
    link.OnUpdate = [&] { ds.FieldByName("Name")->SetValue("typed"); };
    ds.Edit();
    ds.BeforePost = [](TCoatedDataSet *) { throw EGUIException("нельзя"); };
    EXPECT_EQ(RaisedMessage([&] { ds.Post(); }), "нельзя");
    EXPECT_EQ(ds.State(), TDataSetState::dsEdit) << "a refused post stays in edit state";
    // The level is still open, so the edit could be cancelled as well as posted again.
    EXPECT_EQ(t.EditLevelCount(), 1);
    ds.BeforePost = nullptr;
    ds.Post();
    EXPECT_EQ(t.Name, "typed");
    EXPECT_TRUE(link.Events.contains("update"));
    EXPECT_EQ(src.ShownCoatedObject(), &t);
}

// The object is written directly, bypassing the dataset, which must notice and pass the change on
// to the model's signal and to the linked control. In browse state this does not make the dataset
// modified; in edit state it does.
TEST(CoatedDataSet, ChangeFromCodeReachesViewAndControls)
{
    TThing t;
    TCoatedObjDataSet ds;
    ds.SetObject(&t);
    TDataSource src;
    src.SetDataSet(&ds);
    TRecordingLink link;
    link.SetDataSource(&src);
    ds.Open();
    QSignalSpy changed(&ds, &QAbstractItemModel::dataChanged);
    // Drops the events of connecting and opening, so that the exact comparison below sees the one
    // change.
    link.Events.clear();
    t.SetAttrValue("Name", "fromCode");
    ASSERT_EQ(changed.count(), 1);
    const int col = ds.FieldByName("Name")->Index();
    // The first signal's first argument is its top left index, so this checks that the change is
    // reported for the cell of Name.
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), ds.index(0, col));
    EXPECT_EQ(link.Events, QStringList{"field Name"});
    EXPECT_FALSE(ds.Modified());
    ds.Edit();
    t.SetAttrValue("Note", "x");
    EXPECT_TRUE(ds.Modified()) << "in edit state a change from code makes the dataset modified";
    ds.Post();
    link.Events.clear();
    t.SetAttrValue("Name", "afterPost");
    EXPECT_EQ(link.Events, QStringList{"field Name"}) << "after a post the controls still follow the object";
    ds.Edit();
    t.SetAttrValue("Name", "edited");
    link.Events.clear();
    ds.Cancel();
    EXPECT_EQ(t.Name, "afterPost");
    EXPECT_FALSE(link.Events.contains("field Name")) << "the rollback is the dataset's own change";
    // After a rollback the controls are told to reread everything once, instead of field by field.
    EXPECT_TRUE(link.Events.contains("dataset"));
}

// The dataset does not own its source, so it must let go by itself when the source is destroyed; a
// pointer kept past that would dangle.
TEST(CoatedDataSet, FreedObjectClosesItsDataSet)
{
    auto t = std::make_unique<TThing>();
    TCoatedObjDataSet ds;
    ds.SetObject(t.get());
    ds.Open();
    // Being in edit state makes this the harder case: the object goes while the dataset has an
    // edit level open on it.
    ds.Edit();
    t.reset();
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.Object(), nullptr);
    EXPECT_EQ(ds.rowCount(), 0);

    auto things = std::make_unique<TThings>();
    AddThing(*things, "a");
    TCoatedColDataSet cds;
    cds.SetCollection(things.get());
    cds.Open();
    things.reset();
    EXPECT_FALSE(cds.Active());
    EXPECT_EQ(cds.Collection(), nullptr);
}

TEST(CoatedColDataSet, AppendCancelAndPost)
{
    TThings things;
    TCoatedColDataSet ds;
    ds.SetCollection(&things);
    ds.Open();
    // Checks the model after every signal and ends the run on the first inconsistency, such as
    // rows inserted without the matching begin and end signals.
    QAbstractItemModelTester tester(&ds, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(ds.IsEmpty());
    ds.Append();
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
    // The item joins the collection at Append and not at Post, which is why Cancel has to take it
    // out again.
    EXPECT_EQ(things.LoadedCount(), 1);
    EXPECT_EQ(ds.rowCount(), 1) << "the inserted item is a row of the view";
    EXPECT_EQ(ds.RecordCount(), 0) << "but no record until posted";
    ds.Cancel();
    EXPECT_EQ(things.LoadedCount(), 0);
    EXPECT_EQ(ds.rowCount(), 0);

    ds.Append();
    ds.FieldByName("Name")->SetValue("first");
    ds.Post();
    EXPECT_EQ(things.LoadedCount(), 1);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.CurrentObject(), things.GetItem(0));
    // RecNo counts from 1, while GetItem and the model's rows count from 0.
    EXPECT_EQ(ds.RecNo(), 1);
}

// While an insert is pending, rows and records differ. With the cursor on b, Insert gives the rows
// a, new, b, c but still 3 records, and RecNo stays 2 for b. After Post there are 4 records, and
// RecNo 2 now means the new one at index 1.
TEST(CoatedColDataSet, InsertGoesBeforeTheCurrentRecordAndCountsWhenPosted)
{
    TThings things;
    for (const char *n : {"a", "b", "c"})
        AddThing(things, n);
    TCoatedColDataSet ds;
    ds.SetCollection(&things);
    ds.Open();
    QAbstractItemModelTester tester(&ds, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Insert();
    ds.FieldByName("Name")->SetValue("new");
    EXPECT_EQ(Names(ds), (QStringList{"a", "new", "b", "c"}));
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 2) << "the current record is still b, the insert left out";
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.CurrentObject(), things.GetItem(1));
    EXPECT_EQ(ds.RecNo(), 2);
}

// After a delete the next record becomes current, or the previous one if there is none. With
// nothing left the dataset stays open with a null current object, and a further Delete raises.
TEST(CoatedColDataSet, DeletingTheLastItemLeavesAnOpenEmptyDataSet)
{
    TThings things;
    AddThing(things, "a");
    AddThing(things, "b");
    TCoatedColDataSet ds;
    ds.SetCollection(&things);
    ds.Open();
    QAbstractItemModelTester tester(&ds, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ds.Last();
    ds.Delete();
    EXPECT_EQ(Names(ds), QStringList{"a"});
    EXPECT_EQ(ds.CurrentObject(), things.GetItem(0)) << "the record before takes its place";
    ds.Delete();
    EXPECT_TRUE(ds.Active());
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(ds.CurrentObject(), nullptr);
    EXPECT_EQ(RaisedMessage([&] { ds.Delete(); }), "Невозможно выполнить эту операцию на пустом наборе данных");
}

TEST(CoatedColDataSet, ModelFollowsEveryChangeOfTheCollection)
{
    TThings things;
    for (int i = 0; i < 6; ++i)
        AddThing(things, QString::number(i));
    TCoatedColDataSet ds;
    ds.SetCollection(&things);
    ds.Open();
    QAbstractItemModelTester tester(&ds, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ds.SetCurrentRow(2);
    // Remembered as a pointer, because the changes below shift its row; the cursor must follow the
    // object and not the row number.
    TCoatedObject *current = ds.CurrentObject();
    ASSERT_EQ(static_cast<TThing *>(current)->Name, "2");

    struct TCase
    {
        const char *What;
        std::function<void()> Change;
        QStringList Rows;
    };
    // The cases build on each other: each starts from the rows the one before left, so their order
    // matters. Move takes the final index: from x, 0, 1, 2, 3, 4, 5, Move(1, 5) takes out 0 and
    // puts it at index 5, giving x, 1, 2, 3, 4, 0, 5.
    const TCase cases[] = {
        {"insert", [&] { AddThing(things, "x"); things.Move(6, 0); }, {"x", "0", "1", "2", "3", "4", "5"}},
        {"move down", [&] { things.Move(1, 5); }, {"x", "1", "2", "3", "4", "0", "5"}},
        {"move up", [&] { things.Move(5, 1); }, {"x", "0", "1", "2", "3", "4", "5"}},
        {"exchange far", [&] { things.Exchange(0, 6); }, {"5", "0", "1", "2", "3", "4", "x"}},
        {"exchange near", [&] { things.Exchange(4, 3); }, {"5", "0", "1", "3", "2", "4", "x"}},
        {"remove", [&] { things.Delete(1); }, {"5", "1", "3", "2", "4", "x"}},
        {"sort", [&] {
             things.Sort([](TCoatedObject *a, TCoatedObject *b) {
                 return static_cast<TThing *>(a)->Name.compare(static_cast<TThing *>(b)->Name);
             });
         }, {"1", "2", "3", "4", "5", "x"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        c.Change();
        EXPECT_EQ(Names(ds), c.Rows);
        // Sorting is checked for the order of rows alone; which object is current afterwards is
        // left open here.
        if (QString(c.What) != "sort") {
            EXPECT_EQ(ds.CurrentObject(), current) << "the current object stays current";
            EXPECT_EQ(ds.CurrentRow(), current->Index());
        }
    }
    // Removing the current object makes the next one current.
    current = ds.CurrentObject();
    // Needs the current object not to be the last one, since the check reads the item that moves
    // up into the same row.
    const int row = ds.CurrentRow();
    things.Delete(row);
    EXPECT_EQ(ds.CurrentObject(), things.GetItem(row));
    // A change of a cell from code is a dataChanged of that cell.
    QSignalSpy changed(&ds, &QAbstractItemModel::dataChanged);
    things.GetItem(3)->SetAttrValue("Note", "n");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), ds.index(3, ds.FieldByName("Note")->Index()));
}

TEST(CoatedColDataSet, EditingAnItemThatGoesAwayLeavesBrowseState)
{
    TThings things;
    AddThing(things, "a");
    AddThing(things, "b");
    TCoatedColDataSet ds;
    ds.SetCollection(&things);
    ds.Open();
    ds.Edit();
    // Deletes the very item being edited, straight from the collection. The dataset must give up
    // the edit and move on to b, which is then row 0.
    things.Delete(0);
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(static_cast<TThing *>(ds.CurrentObject())->Name, "b");
    // setData edits the row's object through its rules.
    const QModelIndex cell = ds.index(0, ds.FieldByName("Count")->Index());
    // The dataset is in browse state here, so setData starts the edit itself. It leaves it open,
    // which is what allows the Cancel at the end to undo it.
    EXPECT_TRUE(ds.setData(cell, 7));
    EXPECT_EQ(static_cast<TThing *>(things.GetItem(0))->Count, 7);
    TCaughtExceptions caught;
    // The object refuses 500: the exception is reported, setData returns false and the 7 from the
    // call before stays.
    EXPECT_FALSE(ds.setData(cell, 500));
    EXPECT_EQ(caught.Messages.size(), 1);
    EXPECT_EQ(static_cast<TThing *>(things.GetItem(0))->Count, 7);
    ds.Cancel();
    // Both setData calls fell within one edit, so Cancel goes back past the 7 to the 0 the item
    // was added with.
    EXPECT_EQ(static_cast<TThing *>(things.GetItem(0))->Count, 0);
}

// Count serves as the identity of an item, since two names differ only in case. Locate moves the
// cursor to the first match, while Lookup returns values and leaves it alone.
TEST(CoatedColDataSet, LocateAndLookup)
{
    TThings things;
    AddThing(things, "Хлеб", 1);
    AddThing(things, "Молоко", 2);
    AddThing(things, "молоко", 3);
    TCoatedColDataSet ds;
    ds.SetCollection(&things);
    ds.Open();
    struct TLocate
    {
        const char *Keys;
        TVariant Values;
        TLocateOptions Options;
        int Found; // Count of the found item, 0: none
    };
    // The first match in collection order wins: ignoring case, "МОЛОКО" finds item 2 and not item
    // 3. Several keys take a list of values in the same order, so "молоко" with 3 finds item 3.
    const TLocate locates[] = {
        {"Name", "молоко", 0, 3},
        {"Name", "МОЛОКО", loCaseInsensitive, 2},
        {"Name", "Мол", loPartialKey, 2},
        {"Name", "мол", loPartialKey | loCaseInsensitive, 2},
        {"Name;Count", QList<TVariant>{"молоко", 3}, 0, 3},
        {"Name", "Сыр", 0, 0},
    };
    for (const TLocate &l : locates) {
        SCOPED_TRACE(l.Keys);
        // Puts the cursor back on item 1, so that a failed search can be recognised by the cursor
        // still being there.
        ds.First();
        EXPECT_EQ(ds.Locate(l.Keys, l.Values, l.Options), l.Found != 0);
        EXPECT_EQ(static_cast<TThing *>(ds.CurrentObject())->Count, l.Found ? l.Found : 1);
    }
    ds.First();
    struct TLookup
    {
        const char *Keys;
        TVariant Values;
        const char *Results;
        TVariant Expected;
    };
    // Field names may be separated by a comma or a semicolon. One result field gives a plain value
    // and several give an array in the order asked, so "Count,Name" returns 1 and "Хлеб". Without
    // a match the result is an empty variant, and case counts.
    const TLookup lookups[] = {
        {"Name", "Молоко", "Count", 2},
        {"Name,Count", QList<TVariant>{"молоко", 3}, "Count", 3},
        {"Name;Count", QList<TVariant>{"молоко", 3}, "Count", 3},
        {"Name", "Хлеб", "Count,Name", QList<TVariant>{1, "Хлеб"}},
        {"Name", "МОЛОКО", "Count", TVariant()},
    };
    for (const TLookup &l : lookups) {
        SCOPED_TRACE(l.Keys);
        const TVariant v = ds.Lookup(l.Keys, l.Values, l.Results);
        // The types are compared first, as the branches below read the value as an array or a
        // scalar and check nothing more for an empty one.
        EXPECT_EQ(v.Type(), l.Expected.Type());
        if (v.IsArray()) {
            EXPECT_EQ(v.AsArray(), l.Expected.AsArray());
        } else if (!v.IsEmpty()) {
            EXPECT_TRUE(v == l.Expected);
        }
        EXPECT_EQ(ds.RecNo(), 1) << "lookup leaves the cursor";
    }
}

// Reads 120 rows in pages of 50. The loaded count goes from 50 to 100 when the cursor passes
// record 50, and to 120 with fetchMore, which finds the last 20. Until then rowCount and
// RecordCount cover just what has been loaded.
TEST(CoatedColDataSet, LazyCollectionIsFetchedOnlyAsAsked)
{
    TStoredTestDb db;
    // Ids run from 1 to 120 and names from "0" to "119", so a row's name equals its index when the
    // rows come in id order.
    for (int i = 0; i < 120; ++i)
        db.Exec("INSERT INTO Doc (Id, Name, Done) VALUES (:Id, :N, FALSE)", {i + 1, QString::number(i)});
    TTestDocs docs;
    docs.SetPageSize(50);
    docs.Reload();
    TCoatedColDataSet ds;
    ds.SetCollection(&docs);
    ds.Open();
    EXPECT_EQ(docs.LoadedCount(), 50) << "opening reads the first record's page";
    EXPECT_EQ(ds.rowCount(), 50);
    EXPECT_EQ(ds.RecordCount(), 50);
    // Record 50 is the last of the first page, so going there reads nothing; the step to 51 is
    // what brings in the next page.
    ds.SetRecNo(50);
    EXPECT_EQ(docs.LoadedCount(), 50);
    ds.Next();
    EXPECT_EQ(docs.LoadedCount(), 100);
    EXPECT_EQ(ds.rowCount(), 100);
    EXPECT_EQ(ds.RecNo(), 51);
    ASSERT_TRUE(ds.canFetchMore(QModelIndex()));
    EXPECT_EQ(docs.LoadedCount(), 100) << "a view asks at every layout; asking reads nothing";
    ds.fetchMore(QModelIndex());
    EXPECT_EQ(ds.rowCount(), 120);
    EXPECT_FALSE(ds.canFetchMore(QModelIndex()));
    EXPECT_EQ(ds.data(ds.index(119, ds.FieldByName("Name")->Index())).toString(), "119");
    // Items added after the last row was read still become rows.
    for (int i = 0; i < 2; ++i) {
        // The last page has been read by now, so these rows come from Add alone: the first lands
        // in row 120 and makes 121 rows, the second in row 121 and makes 122.
        TCoatedObject *added = docs.Add();
        EXPECT_EQ(ds.rowCount(), 121 + i);
        EXPECT_EQ(ds.ObjectAt(120 + i), added);
        // Row 0 must still be the first item, so the additions have not shifted the link between
        // rows and items.
        EXPECT_EQ(ds.ObjectAt(0), docs.GetItem(0));
    }
}
