// The cards whose grids delete rows of their object: a deleted row is a change
// of the card like an added one, and OK stores it.
#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "../Classes/FinanceTestEnv.h"
#include "RealisticHousehold.h"
#include "UKDefaultSettingsManager.h"
#include "UKGridFrame.h"
#include "UKRegistryItemDM.h"
#include "UKSysUtils.h"
#include "UVLBudget.h"
#include "UVLBudgetCard.h"
#include "UVLBudgetLinesFrame.h"
#include "UVLCommodity.h"
#include "UVLCredit.h"
#include "UVLCreditCard.h"
#include "UVLDM.h"
#include "UVLEarnSpendCard.h"
#include "UVLExpense.h"
#include "UVLExpensePlan.h"
#include "UVLIncome.h"
#include "UVLIncomePlan.h"
#include "UVLMoneyTypeCard.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLMoneyTypeRate.h"
#include "UVLOrganization.h"
#include "UVLUserVL.h"
#include "WindowTestSupport.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <functional>

namespace {

// Runs one scenario over eight kinds of card: store an object with two rows, open its card, delete
// the first row, press OK and count the rows left. The fixture joins a finance database to an MDI
// host window and prepares the currencies, account, bank and commodities that the objects refer
// to. The maker methods store an object and answer its id, which both opens the card and selects
// its rows in the counting query. Exceptions are collected during the whole test and checked at
// teardown, so an error that leaves the counts right still fails it.
class UVLCardDeletedRows : public TFinanceDbTest, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        TFinanceDbTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the rest would run on a database that was not set up.
        if (HasFatalFailure())
            return;
        GetRegistryDataModules().CreateAll();
        User = NewNamed<TUserVL>("Анна Петровна Смирнова");
        // The current user and the settings user are kept outside the fixture, so TearDown sets
        // both back to 0 for the tests that follow.
        SetCurrentUserId(User);
        SetSettingsUserId(User);
        Rub = Saved<TMoneyType>({{"Name", "Российский рубль"}, {"Sign", "р."}, {"Code", "RUB"}});
        Eur = Saved<TMoneyType>({{"Name", "Евро Европейского союза"}, {"Sign", "€"}, {"Code", "EUR"}});
        TDefaultSettingsManager *settings = GetDefaultSettingsManager();
        // The default currency is stored by id, so the rouble has to be saved before this.
        settings->GetNode<TMoneyTypeDefaultSettings>()->SetAttrValue("MoneyType", Rub);
        settings->Settings()->Save();
        Card = NewAccount("Зарплатная банковская карта", Rub);
        Bank = NewNamed<TOrganization>("Потребительский банк Приволжья");
        Salary = NewNamed<TCommodity>("Заработная плата за месяц");
        Bonus = NewNamed<TCommodity>("Премия по итогам квартала");
        Repair = NewNamed<TCommodity>("Ремонт квартиры на Садовой");
        dm = std::make_unique<TDM>();
        // Collecting starts before the host window and the forms exist, so their exceptions are
        // covered too.
        caught = std::make_unique<TCaughtExceptions>();
        ShowMdiHost(1100, 760);
        // A case can open its card by FormId only if that id is registered, so a new case needs
        // its form added here.
        RegisterProgramForms({"MoneyTypeCard", "MoneyTypeRateDlg", "IncomeCard", "ExpenseCard", "IncomePlanCard",
                              "ExpensePlanCard", "BorrowingCard", "LendingCard", "CreditPaymentDlg",
                              "CreditIncreaseDlg", "BudgetCard", "BudgetConvertDlg", "BudgetNodeChildEditCard",
                              "BudgetNodeChildAddCard"});
    }
    void TearDown() override
    {
        // Forms close first, so that an exception raised while closing still reaches the check
        // below.
        CloseAllForms();
        // Null when SetUp returned early; there is nothing to check then.
        if (caught)
        {
            EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        }
        // From here the order is the reverse of SetUp: the collector, the data module, the user
        // ids and last the database.
        caught.reset();
        dm.reset();
        SetCurrentUserId(0);
        SetSettingsUserId(0);
        TFinanceDbTest::TearDown();
    }

    // Kept in the fixture: a using-declaration would reach the files built with this one.
    template <class T>
    static TId Saved(std::initializer_list<std::pair<const char *, TVariant>> values,
                     const std::function<void(T &)> &more = {})
    {
        // The qualified name is needed: a plain Saved would find this wrapper again and call
        // itself.
        return RealisticHousehold::Saved<T>(values, more);
    }

public:
    // The objects of the cases, each with two rows; sums of six and seven digits.
    TId TwoRates()
    {
        // Both rates are for the same pair of currencies on neighbouring days. The euro is what
        // gets opened, and the query counts a rate whichever side the currency is on.
        for (const auto &[day, rate] : {std::pair{Day(2026, 8, 30), 98.75}, std::pair{Day(2026, 8, 31), 99.125}})
            Saved<TMoneyTypeRate>({{"BuyMoneyType", Eur}, {"SellMoneyType", Rub}, {"RateDate", day}, {"Rate", rate}});
        return Eur;
    }
    template <class T>
    TId TwoLines(std::initializer_list<std::pair<const char *, TVariant>> values, TId first, TId second)
    {
        // One maker serves incomes, expenses and their plans; T picks the owner and the kind of
        // line. The two lines differ in commodity and sum.
        return Saved<T>(values, RealisticHousehold::Lines<T>(RealisticHousehold::Line(first, 0, 1, 115000),
                                                             RealisticHousehold::Line(second, 0, 1, 1250000)));
    }
    template <class C>
    TId TwoPayments(const QString &name)
    {
        // The credit starts on 1 August 2026 and its two principals of 625000 add up to the sum of
        // 1250000.
        return Saved<C>({{"Name", name}, {"Account", Card}, {"Organization", Bank}, {"Comm", Repair}, {"UserVL", User},
                         {"CreditDate", Day(2026, 8, 1)}, {"CreditSum", 1250000.0}},
                        [&](C &c) {
                            // The payments fall on 1 September and 1 October, after the credit
                            // date.
                            for (const int month : {9, 10})
                            {
                                // The cast is unchecked, so C must be a credit whose payments are
                                // TCreditPayment objects, as with borrowings and lendings.
                                auto *p = static_cast<TCreditPayment *>(c.Payments()->Add());
                                p->SetAttrValue("PaymentDate", Day(2026, month, 1));
                                p->SetAttrValue("Principal", 625000.0);
                                p->SetAttrValue("Interest", 10312.5);
                                p->SetAttrValue("InterestComm", Repair);
                                p->SetAttrValue("PrincipalComm", Repair);
                                p->SetAttrValue("Account", Card);
                                p->SetAttrValue("UserVL", User);
                            }
                        });
    }
    TId TwoBudgetGroups()
    {
        // The two groups are the budget's only stored nodes, as the count of 2 in the test shows.
        // The root line seen in the grid is not among them.
        return Saved<TBudget>({{"Name", "Семейный бюджет на год"}, {"MoneyType", Rub}}, [](TBudget &b) {
            for (const char *name : {"Продукты и хозяйственные товары", "Развлечения и отдых"})
            {
                TBudgetNode *n = b.Nodes->AddNode();
                n->SetAttrValue("Name", QString::fromUtf8(name));
                // Puts the group on the expense side, the one UVLCardDeletedRowsBudgetGroup opens.
                n->SetAttrValue("IsIncome", false);
            }
        });
    }

    // Public like the makers, because the lambdas of the cases reach them through a
    // UVLCardDeletedRows reference, which protected access from the derived test class would not
    // allow.
    TId User = 0, Rub = 0, Eur = 0, Card = 0, Bank = 0, Salary = 0, Bonus = 0, Repair = 0;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TCaughtExceptions> caught;
};

// A card kind: its object with two rows, how the user deletes the first, and the rows stored.
struct TUVLCardDeletedRowsCase
{
    // Also the trace label and the start of the screenshot name.
    const char *FormId;
    // Must leave exactly two stored rows, and its result fills the placeholder in StoredRows.
    std::function<TId(UVLCardDeletedRows &)> Make;
    // Puts the first row current and answers the command that deletes it.
    std::function<QAction *(TfrmCard *)> PickFirstRow;
    // Compared in full with the text of the dialog.
    const char *Question;
    const char *StoredRows; // the object's rows in the database, by its id
};

// The first row of a grid frame, as a click puts it current.
QAction *UVLCardDeletedRowsGridRow(TfrGrid *frame)
{
    // Needs at least one row: an empty model would give an invalid index and leave no current row.
    frame->ugGrid->setCurrentIndex(frame->ugGrid->model()->index(0, 0));
    // Queued updates run before the action is handed back, since the test checks at once that it
    // is enabled.
    WindowTest::PumpEvents();
    // The action is returned untriggered so that the test can prepare the answer to its question
    // first.
    return frame->aRemove;
}
QAction *UVLCardDeletedRowsLine(TfrmCard *card)
{
    // Valid for the income and expense cards and their two plan cards, which share this base; the
    // cast does not check it.
    return UVLCardDeletedRowsGridRow(static_cast<TfrmEarnSpendCard *>(card)->frItems);
}
QAction *UVLCardDeletedRowsPayment(TfrmCard *card)
{
    // The same holds for the borrowing and lending cards and their common credit card class.
    return UVLCardDeletedRowsGridRow(static_cast<TfrmCreditCard *>(card)->frPayments);
}
// The first budget group on the expense side, below the root line.
QAction *UVLCardDeletedRowsBudgetGroup(TfrmCard *c)
{
    auto *card = static_cast<TfrmBudgetCard *>(c);
    // The expense page must be in front before its lines are worked on.
    card->pcBudget->setCurrentWidget(card->tsExpenses);
    TfrBudgetLines *frame = card->LinesFrame(false);
    // Groups appear in the grid once the root is expanded. Row 0 is then the root and row 1 the
    // first group, hence the row index below.
    frame->Lines()->GetLine(0)->SetAttrValue("Expanded", true);
    frame->Grid->setCurrentIndex(frame->Grid->model()->index(1, 1));
    WindowTest::PumpEvents();
    return frame->aDelete;
}

TEST_F(UVLCardDeletedRows, ADeletedRowIsStoredByOK)
{
    // The grid frames share this question; the budget asks its own.
    const char *const row = "Удалить запись?";
    const QList<TUVLCardDeletedRowsCase> cases = {
        {"MoneyTypeCard", [](UVLCardDeletedRows &f) { return f.TwoRates(); },
         [](TfrmCard *c) { return UVLCardDeletedRowsGridRow(static_cast<TfrmMoneyTypeCard *>(c)->frRates); }, row,
         "SELECT COUNT(*) FROM MoneyTypeRate WHERE ? IN (BuyMoneyType, SellMoneyType)"},
        {"IncomeCard",
         [](UVLCardDeletedRows &f) {
             // The lambda takes the fixture as a parameter, so nothing is stored until the loop
             // calls Make for this case.
             return f.TwoLines<TIncome>({{"Account", f.Card}, {"TransferDate", Day(2026, 8, 31)}}, f.Salary, f.Bonus);
         },
         UVLCardDeletedRowsLine, row, "SELECT COUNT(*) FROM IncomeItem WHERE Income = ?"},
        {"ExpenseCard",
         [](UVLCardDeletedRows &f) {
             return f.TwoLines<TExpense>({{"Account", f.Card}, {"TransferDate", Day(2026, 8, 31)}}, f.Repair, f.Bonus);
         },
         UVLCardDeletedRowsLine, row, "SELECT COUNT(*) FROM ExpenseItem WHERE Expense = ?"},
        {"IncomePlanCard",
         [](UVLCardDeletedRows &f) {
             return f.TwoLines<TIncomePlan>(
                 {{"Name", "Зарплата и премия за квартал"}, {"MoneyType", f.Rub}, {"Account", f.Card}}, f.Salary,
                 f.Bonus);
         },
         UVLCardDeletedRowsLine, row, "SELECT COUNT(*) FROM IncomePlanItem WHERE IncomePlan = ?"},
        {"ExpensePlanCard",
         [](UVLCardDeletedRows &f) {
             return f.TwoLines<TExpensePlan>(
                 {{"Name", "Ремонт квартиры к осени"}, {"MoneyType", f.Rub}, {"Account", f.Card}}, f.Repair, f.Bonus);
         },
         UVLCardDeletedRowsLine, row, "SELECT COUNT(*) FROM ExpensePlanItem WHERE ExpensePlan = ?"},
        {"BorrowingCard",
         [](UVLCardDeletedRows &f) { return f.TwoPayments<TBorrowing>("Ипотека на квартиру на Садовой"); },
         UVLCardDeletedRowsPayment, row, "SELECT COUNT(*) FROM BorrowingPayment WHERE Credit = ?"},
        {"LendingCard", [](UVLCardDeletedRows &f) { return f.TwoPayments<TLending>("Заём брату на ремонт дачи"); },
         UVLCardDeletedRowsPayment, row, "SELECT COUNT(*) FROM LendingPayment WHERE Credit = ?"},
        {"BudgetCard", [](UVLCardDeletedRows &f) { return f.TwoBudgetGroups(); }, UVLCardDeletedRowsBudgetGroup,
         "Вы действительно хотите удалить выбранный элемент?", "SELECT COUNT(*) FROM BudgetNode WHERE Budget = ?"},
    };
    for (const TUVLCardDeletedRowsCase &c : cases)
    {
        SCOPED_TRACE(c.FormId);
        // Objects of earlier cases stay in the database. They do not disturb the counts, because
        // each query filters by this id.
        const TId id = c.Make(*this);
        // Fixes the starting point: without it a final count of 1 could come from an object stored
        // with one row.
        ASSERT_EQ(Cell(c.StoredRows, {id}).AsInteger(), 2);
        // Starts as null so that the check below notices a card that was not opened.
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, QLatin1String(c.FormId), id, nullptr, &card);
        WindowTest::PumpEvents();
        ASSERT_NE(card, nullptr);
        // The card opens unchanged, so the other caption seen after the deletion can be put down
        // to the deletion.
        ASSERT_EQ(card->btnOK->text(), "OK");
        QAction *remove = c.PickFirstRow(card);
        ASSERT_TRUE(remove->isEnabled());
        {
            // The answer is in place before the trigger, because the question comes up in response
            // to it. The block ends the answerer before the card is used further.
            WindowTest::TDialogAnswerer answers;
            answers.ThenClick(QMessageBox::Yes);
            remove->trigger();
            WindowTest::PumpEvents();
            // The whole list is compared, so a second question or a missing one fails as well.
            EXPECT_EQ(answers.SeenTexts(), QStringList{QString::fromUtf8(c.Question)});
        }
        Shot(card, QStringLiteral("%1-row-deleted.png").arg(QLatin1String(c.FormId)));
        EXPECT_EQ(card->btnOK->text(), "Сохранить");
        // The line or payment left can be deleted as well (a budget's root line cannot).
        if (QLatin1String(c.FormId) != QLatin1String("BudgetCard")) {
            EXPECT_TRUE(remove->isEnabled());
        }
        WindowTest::Click(card->btnOK);
        WindowTest::PumpEvents();
        // OK has to save and close the card by itself; this runs before CloseAllForms, which would
        // hide a card left open.
        EXPECT_TRUE(manager.FindInstances(QLatin1String(c.FormId), IdToStr(id)).isEmpty()) << "the card stays open";
        // One row fewer than at the start: the deletion reached the database and the other row
        // survived.
        EXPECT_EQ(Cell(c.StoredRows, {id}).AsInteger(), 1);
        // After a failed expectation the card may still be open, and the next case must start
        // without it. A failed assertion leaves the loop altogether, and TearDown then closes the
        // forms.
        CloseAllForms();
    }
}

} // namespace
