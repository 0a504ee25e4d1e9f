/*
 * These tests check that a window's place and size, its splitter and its grid layout survive
 * closing and reopening through the stored user settings. The fixture registers three small window
 * classes with a form manager, ties settings classes to them and supplies a test database. A
 * typical test opens a window by id, changes it, closes it so that its settings are written, then
 * opens the id again and compares. Others skip the first window and save a settings object
 * directly, or apply grid settings to an open grid. The ties between window and settings classes
 * outlive a test, so the fixture has to undo them.
 */
#include "CardTestClasses.h"
#include "EditorTestSupport.h"
#include "UKCoatedObjectRegistry.h"
#include "UKFormSettings.h"
#include "MdiTestHost.h"
#include "WindowTestSupport.h"
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>

using namespace WindowTest;
using namespace CardTest;

// A list-like window: a grid over the things above a bottom pane that keeps its height.
class TfrmLayoutTest : public TfrmUnique
{
    Q_OBJECT
public:
    explicit TfrmLayoutTest(const TFormContext &context)
        : TfrmUnique(context)
    {
        setObjectName("frmLayoutTest");
        setWindowTitle("Вещи");
        auto *layout = new QVBoxLayout(this);
        splMain = new QSplitter(Qt::Vertical, this);
        splMain->setObjectName("splMain");
        // The grid is the splitter's first child and the label its second, so the tests read
        // sizes()[0] as the grid and sizes()[1] as the bottom pane.
        dbgItems = new TDBGrid(splMain);
        dbgItems->setObjectName("dbgItems");
        auto *bottom = new QLabel("Выбор", splMain);
        // With stretch 1 against 0, extra height goes to the grid and the bottom pane keeps its
        // own.
        splMain->setStretchFactor(0, 1);
        splMain->setStretchFactor(1, 0);
        layout->addWidget(splMain);
        things.Reload();
        dataSet.SetCollection(&things);
        dataSet.Open();
        source.SetDataSet(&dataSet);
        dbgItems->SetDataSource(&source);
        (void)bottom;
        resize(500, 360);
    }
    // The grid is a child widget and is deleted by the base class destructor, after the members
    // source and dataSet are gone. It has to let go of source while that still exists.
    ~TfrmLayoutTest() override { dbgItems->SetDataSource(nullptr); }
    QSplitter *splMain;
    TDBGrid *dbgItems;
    // Members are destroyed in reverse order: source before the data set it points at, and the
    // data set before the collection it shows. Keep this order of declaration.
    TCardThings things;
    TCoatedColDataSet dataSet;
    TDataSource source;
};

class TfrmFixedTest : public TfrmUnique
{
    Q_OBJECT
public:
    explicit TfrmFixedTest(const TFormContext &context)
        : TfrmUnique(context)
    {
        setObjectName("frmFixedTest");
        // A stored width and height must have no effect on this window, which leaves the position
        // as the only thing to restore.
        setFixedSize(260, 140);
    }
};

class TfrmLimitedTest : public TfrmUnique
{
    Q_OBJECT
public:
    explicit TfrmLimitedTest(const TFormContext &context)
        : TfrmUnique(context)
    {
        setObjectName("frmLimitedTest");
        // One window covers three cases: both minimums, a maximum width, and no maximum height.
        setMinimumSize(200, 150);
        setMaximumWidth(450);
        resize(300, 200);
    }
};

// The layout of the list-like window, grid included.
class TLayoutTestSettings : public TUniqueFormSizePosSettings
{
    K_COATED(TLayoutTestSettings, TUniqueFormSizePosSettings)
public:
    std::unique_ptr<TJvDBUltimGridSettings> Items = std::make_unique<TJvDBUltimGridSettings>();
    // The published name "Items" is the one the stored XML is searched for.
    static void Published(TPublisher<TLayoutTestSettings> &p) { p.Field("Items", &TLayoutTestSettings::Items); }
    // The cast is unchecked. It holds because SetUp ties this settings class to TfrmLayoutTest and
    // to no other window class.
    void ApplyToForm() override
    {
        TUniqueFormSizePosSettings::ApplyToForm();
        Items->ApplyToGrid(static_cast<TfrmLayoutTest *>(Form())->dbgItems);
    }
    void ReadFromForm() override
    {
        TUniqueFormSizePosSettings::ReadFromForm();
        Items->ReadFromGrid(static_cast<TfrmLayoutTest *>(Form())->dbgItems);
    }
};

namespace {

const TCoatedClassRegistrar<TLayoutTestSettings> UKFormSettingsTestRegLayoutTestSettings;

class FormSettingsTest : public ::testing::Test, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        // The database is made before the first window opens and dropped after the last one
        // closes, because windows load their things and their settings from it.
        db = std::make_unique<TCardTestDb>();
        db->AddThing("Б", 1);
        db->AddThing("А", 2);
        ShowMdiHost(1000, 700);
        // LayoutTest and LayoutTestPick share one window class under two ids, which lets a test
        // tell settings kept by id from settings kept by class.
        for (const auto &[id, factory] : std::initializer_list<std::pair<QString, TFormFactory>>{
                 {"LayoutTest", FormClassOf<TfrmLayoutTest>()},
                 {"LayoutTestPick", FormClassOf<TfrmLayoutTest>()},
                 {"FixedTest", FormClassOf<TfrmFixedTest>()},
                 {"LimitedTest", FormClassOf<TfrmLimitedTest>()}})
        {
            TRegInfo reg;
            reg.Id = id;
            reg.FormClass = factory;
            reg.Register(manager);
        }
        // TfrmLayoutTest is also a TfrmUnique, so both ties fit it. The tests expect the closer
        // one to win: the stored codes must include that of TLayoutTestSettings.
        AssociateFormSettings<TfrmLayoutTest, TLayoutTestSettings>(manager);
        AssociateFormSettings<TfrmUnique, TUniqueFormSizePosSettings>(manager);
    }
    void TearDown() override
    {
        CloseAllForms();
        // Every later form would keep its settings in a table other suites have not.
        DissociateFormSettings(&TfrmLayoutTest::staticMetaObject);
        DissociateFormSettings(&TfrmUnique::staticMetaObject);
        db.reset();
    }
    // The result stays null unless OpenForm sets it. Pending events are handled before returning,
    // so that callers can read settled geometry.
    template <class T>
    T *Open(const QString &id)
    {
        T *form = nullptr;
        manager.OpenForm(id, QString(), nullptr, form);
        PumpEvents();
        return form;
    }
    // A failed ASSERT leaves only this helper, not the test that called it. The pointer must not
    // be used after this call.
    void Close(TfrmUnique *form)
    {
        ASSERT_TRUE(form->CloseForm());
        PumpEvents();
    }
    // A key without a row gives value(0) a default variant. The check on LayoutTestPick counts on
    // that reading as an empty string.
    QString StoredXml(const QString &key)
    {
        return db->Column("SELECT Data FROM UserSettings WHERE SettingsKey = ?", {TVariant(key)}).value(0).AsString();
    }
    // Sorted by code, so that a test can compare the whole list.
    QList<qint64> StoredCodes(const QString &key)
    {
        QList<qint64> out;
        for (const TVariant &v : db->Column("SELECT c.RegCode FROM UserSettingsCode c JOIN UserSettings s ON "
                                            "s.Id = c.UserSettings WHERE s.SettingsKey = ? ORDER BY c.RegCode",
                                            {TVariant(key)}))
            out << v.AsInt64();
        return out;
    }
    static QStringList ColumnOrder(const TDBGrid *grid)
    {
        QStringList out;
        for (int i = 0; i < grid->ColumnCount(); ++i)
            out << grid->Column(i)->FieldName();
        return out;
    }

    std::unique_ptr<TCardTestDb> db;
};

} // namespace

TEST(FormSettingsClasses, OnlyTheFormSettingsHaveClassCodes)
{
    TCoatedObjectRegistry &r = GetCoatedObjectRegistry();
    EXPECT_EQ(r.FindClass(35269), TUniqueFormSettings::StaticClass());
    EXPECT_EQ(r.FindClass(51715), TUniqueFormSizePosSettings::StaticClass());
    // Code 0 means the class has none. These two are parts held inside a form's settings, not
    // settings saved under a key themselves.
    EXPECT_EQ(r.FindCode(TJvDBUltimGridSettings::StaticClass()), 0);
    EXPECT_EQ(r.FindCode(TSplitterPositions::StaticClass()), 0);
}

TEST_F(FormSettingsTest, LayoutIsStoredUnderTheFormIdAndComesBack)
{
    auto *form = Open<TfrmLayoutTest>("LayoutTest");
    ASSERT_NE(form, nullptr);
    TDBGrid *grid = form->dbgItems;
    EXPECT_EQ(ColumnOrder(grid), QStringList({"Id", "ObjVersion", "Name", "Kind", "Owner", "Amount"}));
    form->SubWindow()->setGeometry(30, 40, 520, 380);
    // Moving Amount from last to first shifts the other five by one and keeps their order, as the
    // check after reopening shows.
    FindGridColumn(grid, "Amount")->SetIndex(0);
    FindGridColumn(grid, "Name")->SetWidth(177);
    FindGridColumn(grid, "ObjVersion")->SetVisible(false);
    grid->SetSortedFields({{"Kind", false}, {"Name", true}});
    const int bottom = form->splMain->sizes()[1];
    // What the grid loses the bottom pane gains. The sum is unchanged, so the splitter has no
    // reason to rescale the two sizes.
    form->splMain->setSizes({form->splMain->sizes()[0] - 40, bottom + 40});
    // The stored figure counts the handle too. In a splitter 300 high with a handle of 5 and a
    // bottom pane of 100, the handle's top is at 195, and 300 - 195 = 105 = 100 + 5.
    const int storedBottom = form->splMain->sizes()[1] + form->splMain->handleWidth();
    Close(form);

    const QString xml = StoredXml("LayoutTest");
    for (const char *part : {"SplitterPositions", "splMain", "Items", "SortedFields", "Amount"})
        EXPECT_TRUE(xml.contains(part)) << part << "\n" << xml.toStdString();
    EXPECT_TRUE(StoredXml("LayoutTestPick").isEmpty());
    EXPECT_TRUE(StoredCodes("LayoutTest").contains(ClassCodeOf(TLayoutTestSettings::StaticClass())));
    EXPECT_FALSE(StoredCodes("LayoutTest").contains(ClassCodeOf(TJvDBUltimGridSettings::StaticClass())));

    // Loading into a fresh object checks the stored values themselves, apart from how a window
    // applies them.
    TLayoutTestSettings stored;
    ASSERT_TRUE(GetUserSettingsManager()->TryLoad(&stored, "LayoutTest"));
    ASSERT_EQ(stored.SplitterPositions->Count(), 1);
    EXPECT_EQ(static_cast<TSplitterPosition *>(stored.SplitterPositions->GetItem(0))->Top, storedBottom)
        << "a bottom pane stores the parent's height less the handle's top";
    // The width is that of the sub-window with its frame, as set by setGeometry above.
    EXPECT_EQ(stored.Width, 520);

    form = Open<TfrmLayoutTest>("LayoutTest");
    grid = form->dbgItems;
    EXPECT_EQ(form->SubWindow()->geometry(), QRect(30, 40, 520, 380));
    EXPECT_EQ(ColumnOrder(grid), QStringList({"Amount", "Id", "ObjVersion", "Name", "Kind", "Owner"}));
    EXPECT_EQ(FindGridColumn(grid, "Name")->Width(), 177);
    EXPECT_FALSE(FindGridColumn(grid, "ObjVersion")->Visible());
    EXPECT_EQ(grid->SortedFields(), TSortFields({{"Kind", false}, {"Name", true}}));
    EXPECT_EQ(form->splMain->sizes()[1] + form->splMain->handleWidth(), storedBottom);

    // The single-pick registration of the same class keeps a layout of its own.
    auto *pick = Open<TfrmLayoutTest>("LayoutTestPick");
    EXPECT_EQ(ColumnOrder(pick->dbgItems).first(), "Id");
    EXPECT_TRUE(FindGridColumn(pick->dbgItems, "ObjVersion")->Visible());
}

TEST_F(FormSettingsTest, StoredOrderComesFirstAndNewColumnsFollow)
{
    auto *form = Open<TfrmLayoutTest>("LayoutTest");
    TJvDBUltimGridSettings settings;
    // Stored before Amount existed, with a column that is gone since.
    for (const char *name : {"Owner", "Gone", "Name", "Id"})
    {
        // Width is left unset here, which the check on the default section size needs.
        TCoatedObject *item = settings.Columns->Add();
        item->SetAttrValue("FieldName", name);
        item->SetAttrValue("Visible", true);
    }
    // Gone matches no grid column and is passed over. Owner, Name and Id take the first places,
    // then ObjVersion, Kind and Amount follow in the order the grid had them.
    settings.ApplyToGrid(form->dbgItems);
    EXPECT_EQ(ColumnOrder(form->dbgItems), QStringList({"Owner", "Name", "Id", "ObjVersion", "Kind", "Amount"}));
    EXPECT_EQ(FindGridColumn(form->dbgItems, "Owner")->Width(), form->dbgItems->horizontalHeader()->defaultSectionSize())
        << "a Null width changes nothing";
    TJvDBUltimGridSettings read;
    read.ReadFromGrid(form->dbgItems);
    // Reading back gives one entry for each of the grid's six columns, so Gone has dropped out and
    // Amount has come in.
    EXPECT_EQ(read.Columns->Count(), 6);
    EXPECT_EQ(read.Columns->GetItem(0)->GetAttrValue("FieldName").AsString(), "Owner");
}

TEST_F(FormSettingsTest, MaximizedComesBackMaximizedWithoutBounds)
{
    auto *form = Open<TfrmLayoutTest>("LayoutTest");
    form->SubWindow()->setGeometry(10, 10, 400, 300);
    // State 2 is maximized, as isMaximized confirms after reopening.
    form->SetWindowState(2);
    PumpEvents();
    Close(form);
    form = Open<TfrmLayoutTest>("LayoutTest");
    EXPECT_EQ(form->WindowState(), 2);
    EXPECT_TRUE(form->SubWindow()->isMaximized());
}

TEST_F(FormSettingsTest, FixedBorderKeepsPositionOnlyAndSizesAreClamped)
{
    {
        // Saved before the window was ever opened in this test, so the first opening already has
        // to apply it.
        TUniqueFormSizePosSettings s;
        s.SetAttrValue("Left", 70);
        s.SetAttrValue("Top", 80);
        s.SetAttrValue("Width", 900);
        s.SetAttrValue("Height", 600);
        GetUserSettingsManager()->Save(&s, "FixedTest");
        EXPECT_EQ(StoredCodes("FixedTest"), QList<qint64>{51715});
    }
    auto *fixed = Open<TfrmFixedTest>("FixedTest");
    EXPECT_EQ(fixed->SubWindow()->pos(), QPoint(70, 80));
    EXPECT_EQ(fixed->size(), QSize(260, 140));

    struct Case
    {
        int width, height;
        int expectedWidth, expectedHeight; // of the form inside its frame
    };
    const Case cases[] = {
        {900, 50, 450, 150}, // above the maximum width, below the minimum height
        {300, 450, 300, 450}, // no maximum height: the stored height stands while it fits the area
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.width);
        auto *probe = Open<TfrmLimitedTest>("LimitedTest");
        // Stored sizes include the sub-window's frame while the limits apply to the form inside.
        // This probe window is opened only to measure the difference.
        const QSize frame = probe->SubWindow()->sizeHint() - probe->sizeHint();
        probe->ForceClose();
        PumpEvents();
        TUniqueFormSizePosSettings s;
        // For the first case 900 plus the frame is stored, and the form must come back 450 wide.
        // Saving after the probe has closed keeps the probe from having the last word on this key.
        s.SetAttrValue("Width", c.width + frame.width());
        s.SetAttrValue("Height", c.height + frame.height());
        GetUserSettingsManager()->Save(&s, "LimitedTest");
        auto *form = Open<TfrmLimitedTest>("LimitedTest");
        EXPECT_EQ(form->SubWindow()->size() - frame, QSize(c.expectedWidth, c.expectedHeight));
        form->ForceClose();
        PumpEvents();
    }
}

#include "UKFormSettingsTest.moc"
