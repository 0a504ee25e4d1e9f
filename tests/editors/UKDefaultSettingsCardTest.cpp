/*
 * Opens the default settings card for a user and follows it from the creation of the settings row
 * to the saving of an edited node. Two small node classes carry one text each, and a page template
 * shows such a text in an editor; the card builds its pages from the frames registered for them.
 * The fixture creates the tables, sets the user and lends an MDI area to the form manager.
 * Registry, manager and user are shared by the program, so teardown has to restore them.
 */
#include "UKDefaultSettingsCard.h"

#include "../Kernel/Src/StoredObject/StoredTestClasses.h"
#include "EditorTestSupport.h"
#include "UDBEditor.h"
#include "UKCoatedObjectRegistry.h"
#include "UKCurrentUser.h"
#include "UKDefaultSettingsManager.h"
#include "UKMultiPageSettings.h"
#include "WindowTestSupport.h"

#include <QDir>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

class TShopDefaults : public TDefaultSettingsNode
{
    K_COATED(TShopDefaults, TDefaultSettingsNode)
public:
    QString Shop;
    static void Published(TPublisher<TShopDefaults> &p) { p.Field("Shop", &TShopDefaults::Shop); }
    // The name is static so that a page can ask for it without having a node, while the virtual
    // NodeName() gives the same answer for an object. The test meets this text twice: as the
    // page's caption and as the Name of the stored item.
    static QString GetNodeName() { return QStringLiteral("Магазин"); }
    QString NodeName() const override { return GetNodeName(); }
    // Gives a node without saved data its starting value, which the test expects to see in the
    // editor.
    void SetDefaults() override { SetAttrValue("Shop", "Угловой"); }
};
class TBankDefaults : public TDefaultSettingsNode
{
    K_COATED(TBankDefaults, TDefaultSettingsNode)
public:
    QString Bank;
    static void Published(TPublisher<TBankDefaults> &p) { p.Field("Bank", &TBankDefaults::Bank); }
    static QString GetNodeName() { return QStringLiteral("Банк"); }
    QString NodeName() const override { return GetNodeName(); }
};
// Constructing these globals registers both node classes before any test runs.
const TCoatedClassRegistrar<TShopDefaults> UKDefaultSettingsCardTestRegShop;
const TCoatedClassRegistrar<TBankDefaults> UKDefaultSettingsCardTestRegBank;

// A page for any node class that offers StaticClass() and GetNodeName(). The caller chooses the
// field, which has to be one that N publishes, because the editor finds its value by that name.
template <class N>
class TfrTextNode : public TfrDefaultSettingsNode
{
public:
    explicit TfrTextNode(QWidget *parent, const QString &field)
        : TfrDefaultSettingsNode(parent)
    {
        // Object names are built from the field: "Shop" gives "frShop" for the page and "edShop"
        // for the editor, and the test finds the editor by the latter.
        setObjectName(QStringLiteral("fr") + field);
        auto *layout = new QVBoxLayout(this);
        edit = new TDBEditor(this);
        edit->setObjectName(QStringLiteral("ed") + field);
        edit->SetDataSource(dsNode);
        edit->SetDataField(field);
        layout->addWidget(edit);
        layout->addStretch();
        resize(260, 120);
    }
    // Tells which class of node the page accepts; AssignNode() is expected to refuse any other.
    const TClass *NodeClass() const override { return N::StaticClass(); }
    QString NodeName() const override { return N::GetNodeName(); }
    TDBEditor *edit;
};

class DefaultSettingsCard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.Exec("CREATE TABLE DefaultSettings (Id BIGINT NOT NULL PRIMARY KEY, UserId BIGINT, ObjVersion INTEGER)");
        db.Exec("CREATE TABLE DefaultSettingsItem (Id BIGINT NOT NULL PRIMARY KEY, Data BLOB SUB_TYPE 0, "
                "Name VARCHAR(64), DefaultSettings BIGINT NOT NULL REFERENCES DefaultSettings (Id))");
        SetSettingsUserId(7);
        // The number of frames present beforehand is kept so that teardown can cut the registry
        // back to it, removing just the two added below.
        registered = GetDefaultSettingsNodeFrameRegistry().Count();
        // Registered out of order: the card sorts by caption.
        GetDefaultSettingsNodeFrameRegistry().RegisterFrameClass(
            [](QWidget *p) -> TfrDefaultSettingsNode * { return new TfrTextNode<TShopDefaults>(p, "Shop"); });
        GetDefaultSettingsNodeFrameRegistry().RegisterFrameClass(
            [](QWidget *p) -> TfrDefaultSettingsNode * { return new TfrTextNode<TBankDefaults>(p, "Bank"); });
        area.resize(700, 500);
        area.show();
        GetFormManager().SetMdiArea(&area);
    }
    void TearDown() override
    {
        // Forms are closed first, while the area, the registered frames and the settings they use
        // still exist. Only after the pending events have run is the area taken from the form
        // manager, which outlives it.
        GetFormManager().CloseAll();
        PumpEvents();
        GetFormManager().SetMdiArea(nullptr);
        GetDefaultSettingsNodeFrameRegistry().Truncate(registered);
        FreeDefaultSettingsManager();
        SetSettingsUserId(0);
    }
    // Opens nothing: it searches the form manager for a card already shown under this id and
    // returns the first, or null if there is none or it is of another class.
    TfrmDefaultSettingsCard *OpenCard()
    {
        QList<TfrmUnique *> open;
        for (TfrmUnique *f : GetFormManager().AllInstances())
            if (f->Registration() && f->Registration()->Id == "DefaultSettingsCard")
                open << f;
        return open.isEmpty() ? nullptr : dynamic_cast<TfrmDefaultSettingsCard *>(open.first());
    }

    // Declared first and so destroyed last, after the area and any widgets left in it.
    TStoredTestDb db;
    QMdiArea area;
    int registered = 0;
    TCaughtExceptions caught;
};

} // namespace

TEST_F(DefaultSettingsCard, MadeForAUserSortedAndSaved)
{
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM DefaultSettings WHERE UserId = 7"), 0);
    ShowDefaultSettingsCard();
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM DefaultSettings WHERE UserId = 7"), 1) << "made and saved";
    TfrmDefaultSettingsCard *card = OpenCard();
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->frNodes->PageCount(), 2);
    EXPECT_EQ(card->frNodes->lbPages->item(0)->text(), "Банк");
    EXPECT_EQ(card->frNodes->lbPages->item(1)->text(), "Магазин");
    // Without a node class the card starts on its first page, and only that page is visible.
    EXPECT_EQ(card->frNodes->SelectedIndex(), 0);
    EXPECT_TRUE(card->frNodes->Page(0)->isVisible());
    EXPECT_FALSE(card->frNodes->Page(1)->isVisible());

    // The page of a node class; the node keeps its built-in default.
    ShowDefaultSettingsCard(TShopDefaults::StaticClass());
    EXPECT_EQ(OpenCard(), card) << "the open card comes to the front";
    // "Магазин" sorts after "Банк", so the page asked for by class has index 1 although its frame
    // was registered first.
    EXPECT_EQ(card->frNodes->SelectedIndex(), 1);
    EXPECT_TRUE(card->frNodes->Page(1)->isVisible());
    EXPECT_FALSE(card->frNodes->Page(0)->isVisible());
    auto *shop = card->findChild<TDBEditor *>("edShop");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->text(), "Угловой");

    EXPECT_TRUE(GrabToPng(card->SubWindow() ? static_cast<QWidget *>(card->SubWindow()) : card,
                          ShotPath("velmora-default-settings-card.png")));

    // Edited, saved: the node is stored under its name for the user.
    card->PageFrame(1)->Node()->SetAttrValue("Shop", "Рынок");
    card->aOK->trigger();
    PumpEvents();
    // A single row shows that saving adds the node once under its name.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM DefaultSettingsItem WHERE Name = 'Магазин'"), 1);
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}

TEST_F(DefaultSettingsCard, AssigningAForeignNodeFails)
{
    // The page stands alone, with no card or parent, because the check on the node's class belongs
    // to the page itself.
    TfrTextNode<TShopDefaults> frame(nullptr, "Shop");
    TDefaultSettings settings;
    // The settings object is passed to the node on creation and is declared before it, so it
    // outlives the node.
    auto bank = TDefaultSettingsNode::CreateNode<TBankDefaults>(&settings);
    EXPECT_THROW(frame.AssignNode(bank.get()), EKernel);
}
