/*
 * Tests the default settings card of the program from its widgets down to the stored XML. A shared
 * fixture prepares the database with two organizations, a data module and an MDI area in which the
 * card opens. Most tests open the card, find its pages by object name, change the node behind a
 * page or an editor on it, and save through the OK action. What was saved is then read back
 * through a new settings manager, through the raw XML or by opening the card again. Freeing the
 * manager between these stages matters, because a later check should not be answered by nodes
 * still held in memory.
 */
#include "UVLDefaultSettingsFrames.h"

#include "../../editors/EditorTestSupport.h"
#include "../Classes/FinanceTestEnv.h"
#include "UDBEditorFixedStates.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKDefaultSettingsCard.h"
#include "UKFormManager.h"
#include "UKMultiPageSettings.h"
#include "UKObjectAsString.h"
#include "UVLAccountDefaultSettings.h"
#include "UVLCalendar.h"
#include "UVLCalendarRegistry.h"
#include "UVLCalendarRemindDefaultSettings.h"
#include "UVLCommodity.h"
#include "UVLCommodityDefaultSettings.h"
#include "UVLCreditDefaultSettings.h"
#include "UVLDM.h"
#include "UVLDocumentRegistry.h"
#include "UVLExpense.h"
#include "UVLExpenseDefaultSettings.h"
#include "UVLIncome.h"
#include "UVLIncomeDefaultSettings.h"
#include "UVLIncomeExpensePlanDefaultSettings.h"
#include "UVLIncomeExpensePlanRegistry.h"
#include "UVLMoneyExchange.h"
#include "UVLMoneyExchangeDefaultSettings.h"
#include "UVLMoneyExchangeRegistry.h"
#include "UVLMoneyTransfer.h"
#include "UVLMoneyTransferDefaultSettings.h"
#include "UVLMoneyTransferRegistry.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLOrganization.h"
#include "UVLRefBookRegistry.h"
#include "UVLTransactionColorSettings.h"
#include "WindowTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace WindowTest;

namespace {

// Fixture for the tests below. The ids A, B, U and Rub that they use come from the base class,
// while Shop and Bank are added here.
class DefaultSettingsPages : public THouseholdDbTest
{
protected:
    void SetUp() override
    {
        THouseholdDbTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // asked for here. Otherwise the rows below would be created in a database that was not set
        // up.
        if (HasFatalFailure())
            return;
        // Both organizations are created before the data module, so that its lookups already
        // contain them.
        Shop = NewNamed<TOrganization>("Рынок");
        Bank = NewNamed<TOrganization>("Банк обмена");
        dm = std::make_unique<TDM>();
        area.resize(900, 600);
        area.show();
        GetFormManager().SetMdiArea(&area);
    }
    void TearDown() override
    {
        // The order matters: the forms go first, and the pumped events let their deferred closing
        // finish while the area and the data module still exist. Then the manager lets go of the
        // area, which is a member and dies with the fixture, and the data module goes before the
        // base class takes the database down.
        GetFormManager().CloseAll();
        PumpEvents();
        GetFormManager().SetMdiArea(nullptr);
        dm.reset();
        THouseholdDbTest::TearDown();
    }
    // Opens the card through the same call as the program and finds it among the form manager's
    // instances by its type. Gives null when no such form is there, so callers assert on the
    // result before they use it.
    TfrmDefaultSettingsCard *OpenCard()
    {
        ShowDefaultSettingsCard();
        PumpEvents();
        for (TfrmUnique *f : GetFormManager().AllInstances())
            if (auto *card = dynamic_cast<TfrmDefaultSettingsCard *>(f))
                return card;
        return nullptr;
    }
    // Saves by triggering the OK action, then lets pending events run before the settings manager
    // is freed. The card pointer and the page pointers taken from it must not be used afterwards;
    // tests that go on call OpenCard again and look the pages up anew.
    void SaveAndClose(TfrmDefaultSettingsCard *card)
    {
        card->aOK->trigger();
        PumpEvents();
        FreeDefaultSettingsManager();
    }
    // The search needs both the class and the object name, since several pages share one class:
    // the income, expense and both plan pages are all TfrIncomeExpenseDefaultSettings. A wrong
    // name or a wrong class gives null.
    template <class F>
    F *Page(TfrmDefaultSettingsCard *card, const QString &name)
    {
        return card->findChild<F *>(name);
    }
    // The widget to take a picture of: the MDI subwindow around the card if it has one, else the
    // card itself. The cast gives both branches of the conditional one common type.
    QWidget *Shown(TfrmDefaultSettingsCard *card)
    {
        return card->SubWindow() ? static_cast<QWidget *>(card->SubWindow()) : card;
    }
    // The stored XML of a node of the settings without a user.
    QString StoredXml(const QString &node)
    {
        // The name is that of the stored item, such as "TransactionColor" or "CalendarRemind", not
        // that of a node class or a page.
        return Cell("SELECT i.Data FROM DefaultSettingsItem i JOIN DefaultSettings s ON s.Id = i.DefaultSettings "
                    "WHERE s.UserId IS NULL AND i.Name = ?",
                    {node})
            .AsString();
    }
    // Clears an editor the way a user does, by clicking the face of its first clear button. An
    // editor without one is reported as a failure that does not stop the test.
    static void ClickClear(TDBEditor *editor)
    {
        for (int i = 0; i < editor->StoredButtons()->Count(); ++i)
            if (editor->StoredButtons()->Item(i)->ClassName() == "TDBEditorClearButton") {
                Click(editor->StoredButtons()->Item(i)->Face());
                return;
            }
        ADD_FAILURE() << "no clear button on " << editor->objectName().toStdString();
    }

    TId Shop = 0, Bank = 0;
    // Held by pointer so that a test can destroy and rebuild it after adding rows which the
    // lookups must show.
    std::unique_ptr<TDM> dm;
    QMdiArea area;
    // Collects the messages of exceptions; the tests that open the card expect this list to be
    // empty after their work.
    TCaughtExceptions caught;
};

} // namespace

TEST_F(DefaultSettingsPages, EveryPageSortedAndTitledByTheListOfItsClass)
{
    TfrmDefaultSettingsCard *card = OpenCard();
    ASSERT_NE(card, nullptr);
    // Expected titles are mostly read from the registries, so a renamed list must rename its page
    // too. The colour and system pages have fixed titles. The two credit pages are not in this
    // table, but they still take part in the sort check below.
    const struct
    {
        const char *Page;
        QString Title;
    } pages[] = {
        {"frAccountDefaultSettings", DataModule<TdmAccountRegistry>()->riRepository->RepositoryCaption},
        {"frCommodityDefaultSettings", DataModule<TdmCommodityRegistry>()->riRepository->RepositoryCaption},
        {"frMoneyTypeDefaultSettings", DataModule<TdmMoneyTypeRegistry>()->riRepository->RepositoryCaption},
        {"TfrIncomeDefaultSettings", DataModule<TdmIncomeRegistry>()->riRepository->RepositoryCaption},
        {"TfrExpenseDefaultSettings", DataModule<TdmExpenseRegistry>()->riRepository->RepositoryCaption},
        {"TfrIncomePlanDefaultSettings", DataModule<TdmIncomePlanRegistry>()->riRepository->RepositoryCaption},
        {"TfrExpensePlanDefaultSettings", DataModule<TdmExpensePlanRegistry>()->riRepository->RepositoryCaption},
        {"frMoneyExchangeDefaultSettings", DataModule<TdmMoneyExchangeRegistry>()->riRepository->RepositoryCaption},
        {"frMoneyTransferDefaultSettings", DataModule<TdmMoneyTransferRegistry>()->riRepository->RepositoryCaption},
        {"frTransactionColorSettings", "Цвета операций"},
        {"frCalendarRemindDefaultSettings", DataModule<TdmCalendarRemindRegistry>()->riRepository->RepositoryCaption},
        {"frSystemDefaultSettings", "Система"},
    };
    QStringList titles;
    // Item i of the list box and PageFrame(i) belong to the same page, which lets an index found
    // by object name pick the title.
    for (int i = 0; i < card->frNodes->PageCount(); ++i)
        titles << card->frNodes->lbPages->item(i)->text();
    for (const auto &p : pages) {
        SCOPED_TRACE(p.Page);
        // Without this, an empty registry caption would match an empty page title unnoticed.
        EXPECT_FALSE(p.Title.isEmpty());
        int index = -1;
        for (int i = 0; i < card->frNodes->PageCount(); ++i)
            if (card->PageFrame(i)->objectName() == p.Page)
                index = i;
        // Stops the test while index is still -1, before it is used to read titles.
        ASSERT_GE(index, 0) << "page missing";
        EXPECT_EQ(titles.at(index), p.Title);
    }
    QStringList sorted = titles;
    // Titles that differ only in case compare as equal, and the stable sort keeps them in their
    // present order, so either order of such a pair passes.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(titles, sorted);

    // The operation colours are named as the operation lists are.
    const struct
    {
        const char *Label;
        QString Table;
    } colours[] = {{"lblIncomeColor", TIncome::GetTableName()},
                   {"lblExpenseColor", TExpense::GetTableName()},
                   {"lblMoneyTransferColor", TMoneyTransfer::GetTableName()},
                   {"lblMoneyExchangeColor", TMoneyExchange::GetTableName()}};
    auto *colourPage = Page<TfrTransactionColorSettings>(card, "frTransactionColorSettings");
    ASSERT_NE(colourPage, nullptr);
    for (const auto &c : colours) {
        auto *label = colourPage->findChild<QLabel *>(c.Label);
        ASSERT_NE(label, nullptr) << c.Label;
        EXPECT_EQ(label->text(), GetRegistry().FindItem(c.Table)->RepositoryCaption + ":");
    }

    // Every page, looked at by a person.
    for (int i = 0; i < card->frNodes->PageCount(); ++i) {
        card->frNodes->SetSelectedIndex(i);
        // The newly selected page needs its events handled before it is grabbed, or the picture
        // could show an unfinished layout.
        PumpEvents();
        EXPECT_TRUE(GrabToPng(Shown(card), ShotPath(QStringLiteral("velmora-defaults-%1.png")
                                                        .arg(card->PageFrame(i)->objectName()))));
    }
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}

TEST_F(DefaultSettingsPages, EachPageWritesItsNodeAndReadsItBack)
{
    TfrmDefaultSettingsCard *card = OpenCard();
    ASSERT_NE(card, nullptr);
    auto *income = Page<TfrIncomeExpenseDefaultSettings>(card, "TfrIncomeDefaultSettings");
    auto *expense = Page<TfrIncomeExpenseDefaultSettings>(card, "TfrExpenseDefaultSettings");
    auto *incomePlan = Page<TfrIncomeExpenseDefaultSettings>(card, "TfrIncomePlanDefaultSettings");
    auto *expensePlan = Page<TfrIncomeExpenseDefaultSettings>(card, "TfrExpensePlanDefaultSettings");
    auto *money = Page<TfrMoneyTypeDefaultSettings>(card, "frMoneyTypeDefaultSettings");
    auto *transfer = Page<TfrMoneyTransferDefaultSettings>(card, "frMoneyTransferDefaultSettings");
    auto *exchange = Page<TfrMoneyExchangeDefaultSettings>(card, "frMoneyExchangeDefaultSettings");
    auto *colours = Page<TfrTransactionColorSettings>(card, "frTransactionColorSettings");
    auto *commodity = Page<TfrCommodityDefaultSettings>(card, "frCommodityDefaultSettings");
    // The list type is spelled out because the pointers have different classes. The assertion
    // leaves the whole test at the first missing page, before any of them is used.
    for (QWidget *w : std::initializer_list<QWidget *>{income, expense, incomePlan, expensePlan, money, transfer,
                                                       exchange, colours, commodity})
        ASSERT_NE(w, nullptr);

    // A user without stored settings: the built-in defaults.
    EXPECT_EQ(income->edAccount->text(), "");
    EXPECT_EQ(money->edCrossRateMoneyType->text(), "(Авто)");
    EXPECT_EQ(transfer->edCalcField->text(),
              DataModule<TdmMoneyTransferRegistry>()->retMoneyTransferCalcField->Enums.DisplayTextOf("0"));
    EXPECT_EQ(exchange->edCalcField->text(),
              DataModule<TdmMoneyExchangeRegistry>()->retMoneyExchangeCalcField->Enums.DisplayTextOf("0"));
    EXPECT_EQ(transfer->edCalcField->States().Count(), 3);
    EXPECT_EQ(exchange->edCalcField->States().Count(), 4);

    // Both pages of one form live side by side, each with its own node.
    EXPECT_NE(income->Node(), expense->Node());
    // Each page gets a different account, so nodes mixed up between pages of the same class would
    // show. The expense plan is left alone on purpose and must come back null.
    income->Node()->SetAttrValue("Account", A);
    expense->Node()->SetAttrValue("Account", B);
    incomePlan->Node()->SetAttrValue("Account", U);
    money->Node()->SetAttrValue("MoneyType", Rub);
    commodity->Node()->SetAttrValue("DefaultTradePlace", Shop);
    transfer->Node()->SetAttrValue("Organization", Bank);
    // These two fields go through their editors instead of the node, so the way from an editor to
    // its node is covered as well. The "2" given here is expected back as mtcfDestAmount, and the
    // "3" of the exchange page as mecfDestAmount.
    transfer->edCalcField->AcceptValue(TVariant(QStringLiteral("2")));
    exchange->Node()->SetAttrValue("ExchangePlace", Bank);
    exchange->edCalcField->AcceptValue(TVariant(QStringLiteral("3")));
    colours->Node()->SetAttrValue("IncomeColor", 0x0000FF); // red as stored: 0x00BBGGRR
    // A colour is set first so that the clear button has something to remove; on an attribute that
    // is already null the check after the click would prove nothing.
    colours->Node()->SetAttrValue("ExpenseColor", 0x00FF00);
    ClickClear(colours->edExpenseColor);
    EXPECT_TRUE(colours->Node()->IsAttrNull("ExpenseColor"));
    SaveAndClose(card);
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();

    // The cleared colour is stored as no colour, the other one as its integer.
    TTransactionColorSettings read;
    // The 7 is there to be overwritten: the null expected below must then come from loading the
    // XML, not from the initial state of a new object.
    read.SetAttrValue("ExpenseColor", 7);
    XmlTextToObject(StoredXml("TransactionColor"), &read);
    EXPECT_TRUE(read.IsAttrNull("ExpenseColor")) << StoredXml("TransactionColor").toStdString();
    EXPECT_EQ(read.IncomeColor, 0x0000FF);

    // SaveAndClose freed the former manager, so these values come from what was stored and not
    // from the nodes edited above.
    TDefaultSettingsManager *m = GetDefaultSettingsManager();
    EXPECT_EQ(m->GetNode<TIncomeDefaultSettings>()->Account, A);
    EXPECT_EQ(m->GetNode<TExpenseDefaultSettings>()->Account, B);
    EXPECT_EQ(m->GetNode<TIncomePlanDefaultSettings>()->Account, U);
    EXPECT_TRUE(m->GetNode<TExpensePlanDefaultSettings>()->IsAttrNull("Account"));
    EXPECT_EQ(m->GetNode<TMoneyTypeDefaultSettings>()->MoneyType, Rub);
    EXPECT_EQ(m->GetNode<TCommodityDefaultSettings>()->DefaultTradePlace, Shop);
    EXPECT_EQ(m->GetNode<TMoneyTransferDefaultSettings>()->Organization, Bank);
    EXPECT_EQ(m->GetNode<TMoneyTransferDefaultSettings>()->CalcField, mtcfDestAmount);
    EXPECT_EQ(m->GetNode<TMoneyExchangeDefaultSettings>()->ExchangePlace, Bank);
    EXPECT_EQ(m->GetNode<TMoneyExchangeDefaultSettings>()->CalcField, mecfDestAmount);
    // Freed again so that the reopened card does not work on the nodes just read.
    FreeDefaultSettingsManager();

    // Opened again, the pages show what was stored.
    card = OpenCard();
    ASSERT_NE(card, nullptr);
    income = Page<TfrIncomeExpenseDefaultSettings>(card, "TfrIncomeDefaultSettings");
    expense = Page<TfrIncomeExpenseDefaultSettings>(card, "TfrExpenseDefaultSettings");
    money = Page<TfrMoneyTypeDefaultSettings>(card, "frMoneyTypeDefaultSettings");
    transfer = Page<TfrMoneyTransferDefaultSettings>(card, "frMoneyTransferDefaultSettings");
    EXPECT_EQ(income->edAccount->text(), "Кошелек");
    EXPECT_EQ(expense->edAccount->text(), "Карта");
    EXPECT_EQ(money->edMoneyType->text(), "Рубль");
    EXPECT_EQ(money->edCrossRateMoneyType->text(), "(Авто)");
    EXPECT_EQ(transfer->edOrganization->text(), "Банк обмена");
    EXPECT_EQ(transfer->edCalcField->text(),
              DataModule<TdmMoneyTransferRegistry>()->retMoneyTransferCalcField->Enums.DisplayTextOf("2"));
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}

namespace {

// GetLifeSpanItem creates a missing row on request. The first call adds one with a span of 5, the
// second returns the same object, and the count stays at 1.
TEST_F(DefaultSettingsPages, ALifeSpanRowIsAddedOnceWithFiveDays)
{
    auto node = TDefaultSettingsNode::CreateNode<TCalendarRemindDefaultSettings>(nullptr);
    TCalendarRemindLifeSpanItem *first = node->GetLifeSpanItem("CalendarNote");
    EXPECT_EQ(node->GetLifeSpanItem("CalendarNote"), first);
    ASSERT_EQ(node->RemindLifeSpan->Count(), 1);
    EXPECT_EQ(first->LifeSpan, 5);
    EXPECT_EQ(first->SubjectType, "CalendarNote");
}

TEST_F(DefaultSettingsPages, TheLifeSpanPageWritesItsNode)
{
    TfrmDefaultSettingsCard *card = OpenCard();
    ASSERT_NE(card, nullptr);
    auto *page = Page<TfrCalendarRemindDefaultSettings>(card, "frCalendarRemindDefaultSettings");
    ASSERT_NE(page, nullptr);
    // One row per calendar kind, captioned by its class, in the calendar's order.
    const QList<ICalendarObjectClassPtr> kinds = GetCalendarClassesRegistry().GetItems();
    ASSERT_EQ(page->LifeSpanEditors().size(), kinds.size());
    // Editor and label names are built from the calendar kind: "CalendarNote" gives
    // edLifeSpanCalendarNote and lblCalendarNote.
    auto *note = page->findChild<TDBEditorNumeric *>("edLifeSpanCalendarNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(page->findChild<QLabel *>("lblCalendarNote")->text(), "Заметка:");
    EXPECT_EQ(note->text(), "5");
    // The page is selected and events are pumped before anything is measured, because the geometry
    // of a page not yet shown need not be final.
    for (int i = 0; i < card->frNodes->PageCount(); ++i)
        if (card->PageFrame(i) == page)
            card->frNodes->SetSelectedIndex(i);
    PumpEvents();
    // Every caption whole; the editors right of the widest, stretched to the group box's margin.
    ASSERT_NE(page->gbLifeSpan->layout(), nullptr) << "captions and editors placed by hand";
    // Becomes the right edge of the widest caption. QRect::right() is left + width - 1, so a label
    // at 10 with width 80 ends at 89, and an editor starting at 90 passes the strict comparison
    // below.
    int captions = 0;
    for (QLabel *l : page->gbLifeSpan->findChildren<QLabel *>())
    {
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
        captions = std::max(captions, l->geometry().right());
    }
    for (TDBEditorNumeric *e : page->LifeSpanEditors())
    {
        EXPECT_GT(e->geometry().left(), captions) << e->objectName().toStdString();
        // The expected edge is the inner right edge of the group box less the layout's right
        // margin: with 299 and a margin of 9, each editor has to end at 290.
        EXPECT_EQ(e->geometry().right(), page->gbLifeSpan->contentsRect().right() -
                                             page->gbLifeSpan->layout()->contentsMargins().right())
            << e->objectName().toStdString();
    }
    EXPECT_TRUE(GrabToPng(Shown(card), ShotPath(QStringLiteral("velmora-defaults-lifespan.png"))));

    auto *node = static_cast<TCalendarRemindDefaultSettings *>(page->Node());
    // 12 differs from the default of 5. Since GetLifeSpanItem adds a missing row with 5, a row
    // lost in saving would read back as 5 and fail the last check.
    node->GetLifeSpanItem("CalendarNote")->SetAttrValue("LifeSpan", 12);
    SaveAndClose(card);
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
    TCalendarRemindDefaultSettings read;
    XmlTextToObject(StoredXml("CalendarRemind"), &read);
    EXPECT_EQ(read.GetLifeSpanItem("CalendarNote")->LifeSpan, 12) << StoredXml("CalendarRemind").toStdString();
}

} // namespace
TEST_F(DefaultSettingsPages, CreditPagesNameTheirAccountAndArticleAsTheNodeDoes)
{
    const TId loan = NewNamed<TCommodity>("Получение кредита");
    const TId interest = NewNamed<TCommodity>("Проценты");
    const TId principal = NewNamed<TCommodity>("Погашение");
    // The lookups see the new articles.
    dm.reset();
    dm = std::make_unique<TDM>();
    TfrmDefaultSettingsCard *card = OpenCard();
    ASSERT_NE(card, nullptr);
    auto *borrowing = Page<TfrCreditDefaultSettings>(card, "TfrBorrowingDefaultSettings");
    auto *lending = Page<TfrCreditDefaultSettings>(card, "TfrLendingDefaultSettings");
    ASSERT_TRUE(borrowing && lending);
    // The two pages share one class and differ in title and captions. Each case stores its own
    // account and article, A with loan and B with interest, so a value landing in the other page's
    // node would be noticed.
    const struct
    {
        TfrCreditDefaultSettings *Page;
        const char *Title, *Account, *Comm;
        TId AccountId, CommId;
    } cases[] = {
        {borrowing, "Кредиты (я должен)", "Счет зачисления:", "Статья зачисления:", A, loan},
        {lending, "Займы (мне должны)", "Счет списания:", "Статья списания:", B, interest},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Title);
        EXPECT_EQ(c.Page->PageCaption(), c.Title);
        EXPECT_EQ(c.Page->lblAccount->text(), c.Account);
        EXPECT_EQ(c.Page->lblComm->text(), c.Comm);
        for (const char *label : {"lblInterestComm", "lblPrincipalComm", "lblCalendarLabel"})
            EXPECT_TRUE(c.Page->findChild<QLabel *>(label)) << label;
        EXPECT_EQ(c.Page->findChild<QLabel *>("lblInterestComm")->text(), "Статья обслуживания:");
        c.Page->Node()->SetAttrValue("Account", c.AccountId);
        c.Page->Node()->SetAttrValue("Comm", c.CommId);
        c.Page->Node()->SetAttrValue("PrincipalComm", principal);
        // The page is found by its frame pointer, as its position depends on the sorted titles.
        for (int i = 0; i < card->frNodes->PageCount(); ++i)
            if (card->PageFrame(i) == c.Page)
                card->frNodes->SetSelectedIndex(i);
        PumpEvents();
        EXPECT_TRUE(GrabToPng(Shown(card), ShotPath(QStringLiteral("velmora-defaults-%1.png").arg(c.Page->objectName()))));
    }
    SaveAndClose(card);
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();

    TDefaultSettingsManager *m = GetDefaultSettingsManager();
    EXPECT_EQ(m->GetNode<TBorrowingDefaultSettings>()->Account, A);
    EXPECT_EQ(m->GetNode<TBorrowingDefaultSettings>()->Comm, loan);
    EXPECT_EQ(m->GetNode<TLendingDefaultSettings>()->Account, B);
    EXPECT_EQ(m->GetNode<TLendingDefaultSettings>()->Comm, interest);
    EXPECT_EQ(m->GetNode<TLendingDefaultSettings>()->PrincipalComm, principal);
    // InterestComm was never set on either page, so saving must keep it null. The article named
    // interest was stored in Comm of the lending page instead.
    EXPECT_TRUE(m->GetNode<TLendingDefaultSettings>()->IsAttrNull("InterestComm"));
    FreeDefaultSettingsManager();

    card = OpenCard();
    ASSERT_NE(card, nullptr);
    borrowing = Page<TfrCreditDefaultSettings>(card, "TfrBorrowingDefaultSettings");
    lending = Page<TfrCreditDefaultSettings>(card, "TfrLendingDefaultSettings");
    ASSERT_TRUE(borrowing && lending);
    EXPECT_EQ(borrowing->edAccount->text(), "Кошелек");
    EXPECT_EQ(borrowing->edComm->text(), "Получение кредита");
    EXPECT_EQ(lending->edAccount->text(), "Карта");
    EXPECT_EQ(lending->edComm->text(), "Проценты");
    EXPECT_EQ(lending->edPrincipalComm->text(), "Погашение");
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}
