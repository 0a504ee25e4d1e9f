// The cards whose grids delete rows of their object: a deleted row is a change
// of the card like an added one, and OK stores it.
#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "../Classes/FinanceTestEnv.h"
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

class UVLCardDeletedRows : public TFinanceDbTest, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        TFinanceDbTest::SetUp();
        if (HasFatalFailure())
            return;
        GetRegistryDataModules().CreateAll();
        User = NewNamed<TUserVL>("Анна Петровна Смирнова");
        SetCurrentUserId(User);
        SetSettingsUserId(User);
        Rub = Saved<TMoneyType>({{"Name", "Российский рубль"}, {"Sign", "р."}, {"Code", "RUB"}});
        Eur = Saved<TMoneyType>({{"Name", "Евро Европейского союза"}, {"Sign", "€"}, {"Code", "EUR"}});
        TDefaultSettingsManager *settings = GetDefaultSettingsManager();
        settings->GetNode<TMoneyTypeDefaultSettings>()->SetAttrValue("MoneyType", Rub);
        settings->Settings()->Save();
        Card = NewAccount("Зарплатная банковская карта", Rub);
        Bank = NewNamed<TOrganization>("Потребительский банк Приволжья");
        Salary = NewNamed<TCommodity>("Заработная плата за месяц");
        Bonus = NewNamed<TCommodity>("Премия по итогам квартала");
        Repair = NewNamed<TCommodity>("Ремонт квартиры на Садовой");
        dm = std::make_unique<TDM>();
        caught = std::make_unique<TCaughtExceptions>();
        ShowMdiHost(1100, 760);
        RegisterProgramForms({"MoneyTypeCard", "MoneyTypeRateDlg", "IncomeCard", "ExpenseCard", "IncomePlanCard",
                              "ExpensePlanCard", "BorrowingCard", "LendingCard", "CreditPaymentDlg",
                              "CreditIncreaseDlg", "BudgetCard", "BudgetConvertDlg", "BudgetNodeChildEditCard",
                              "BudgetNodeChildAddCard"});
    }
    void TearDown() override
    {
        CloseAllForms();
        if (caught)
        {
            EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        }
        caught.reset();
        dm.reset();
        SetCurrentUserId(0);
        SetSettingsUserId(0);
        TFinanceDbTest::TearDown();
    }

    // Two lines, of six- and seven-digit sums.
    template <class T>
    static void TwoLines(T &doc, TId first, TId second)
    {
        for (const auto &[comm, price] : {std::pair{first, 115000.0}, std::pair{second, 1250000.0}})
        {
            TCoatedObject *line = doc.Lines()->Add();
            line->SetAttrValue("Comm", comm);
            line->SetAttrValue("Qty", 1.0);
            line->SetAttrValue("Price", price);
        }
    }
public:
    template <class C>
    TId TwoPaymentCredit(const QString &name)
    {
        return Saved<C>({{"Name", name}, {"Account", Card}, {"Organization", Bank}, {"Comm", Repair},
                         {"UserVL", User}, {"CreditDate", Day(2026, 8, 1)}, {"CreditSum", 1250000.0}},
                        [&](C &c) {
                            for (const int month : {9, 10})
                            {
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

    TId User = 0, Rub = 0, Eur = 0, Card = 0, Bank = 0, Salary = 0, Bonus = 0, Repair = 0;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TCaughtExceptions> caught;
};

using TUVLCardDeletedRowsFixture = UVLCardDeletedRows;

// A card kind: its object with two rows, how the user deletes the first, and the rows stored.
struct TUVLCardDeletedRowsCase
{
    const char *FormId;
    std::function<TId(TUVLCardDeletedRowsFixture &)> Make;
    // Puts the first row current and answers the command that deletes it.
    std::function<QAction *(TfrmCard *)> PickFirstRow;
    const char *Question;
    const char *StoredRows; // the object's rows in the database, by its id
};

// The row of a grid frame, as a click puts it current.
QAction *UVLCardDeletedRowsGridRow(TfrGrid *frame)
{
    frame->ugGrid->setCurrentIndex(frame->ugGrid->model()->index(0, 0));
    WindowTest::PumpEvents();
    return frame->aRemove;
}

TEST_F(UVLCardDeletedRows, ADeletedRowIsStoredByOK)
{
    const QList<TUVLCardDeletedRowsCase> cases = {
        {"MoneyTypeCard",
         [](TUVLCardDeletedRowsFixture &f) {
             for (const auto &[day, rate] : {std::pair{Day(2026, 8, 30), 98.75}, std::pair{Day(2026, 8, 31), 99.125}})
                 Saved<TMoneyTypeRate>(
                     {{"BuyMoneyType", f.Eur}, {"SellMoneyType", f.Rub}, {"RateDate", day}, {"Rate", rate}});
             return f.Eur;
         },
         [](TfrmCard *c) { return UVLCardDeletedRowsGridRow(static_cast<TfrmMoneyTypeCard *>(c)->frRates); },
         "Удалить запись?", "SELECT COUNT(*) FROM MoneyTypeRate WHERE BuyMoneyType = ? OR SellMoneyType = ?"},
        {"IncomeCard",
         [](TUVLCardDeletedRowsFixture &f) {
             return Saved<TIncome>({{"Account", f.Card}, {"TransferDate", Day(2026, 8, 31)}},
                                   [&](TIncome &d) { TwoLines(d, f.Salary, f.Bonus); });
         },
         [](TfrmCard *c) { return UVLCardDeletedRowsGridRow(static_cast<TfrmEarnSpendCard *>(c)->frItems); },
         "Удалить запись?", "SELECT COUNT(*) FROM IncomeItem WHERE Income = ?"},
        {"ExpenseCard",
         [](TUVLCardDeletedRowsFixture &f) {
             return Saved<TExpense>({{"Account", f.Card}, {"TransferDate", Day(2026, 8, 31)}},
                                    [&](TExpense &d) { TwoLines(d, f.Repair, f.Bonus); });
         },
         [](TfrmCard *c) { return UVLCardDeletedRowsGridRow(static_cast<TfrmEarnSpendCard *>(c)->frItems); },
         "Удалить запись?", "SELECT COUNT(*) FROM ExpenseItem WHERE Expense = ?"},
        {"IncomePlanCard",
         [](TUVLCardDeletedRowsFixture &f) {
             return Saved<TIncomePlan>({{"Name", "Зарплата и премия за квартал"}, {"MoneyType", f.Rub}, {"Account", f.Card}},
                                       [&](TIncomePlan &d) { TwoLines(d, f.Salary, f.Bonus); });
         },
         [](TfrmCard *c) { return UVLCardDeletedRowsGridRow(static_cast<TfrmEarnSpendCard *>(c)->frItems); },
         "Удалить запись?", "SELECT COUNT(*) FROM IncomePlanItem WHERE IncomePlan = ?"},
        {"ExpensePlanCard",
         [](TUVLCardDeletedRowsFixture &f) {
             return Saved<TExpensePlan>({{"Name", "Ремонт квартиры к осени"}, {"MoneyType", f.Rub}, {"Account", f.Card}},
                                        [&](TExpensePlan &d) { TwoLines(d, f.Repair, f.Bonus); });
         },
         [](TfrmCard *c) { return UVLCardDeletedRowsGridRow(static_cast<TfrmEarnSpendCard *>(c)->frItems); },
         "Удалить запись?", "SELECT COUNT(*) FROM ExpensePlanItem WHERE ExpensePlan = ?"},
        {"BorrowingCard",
         [](TUVLCardDeletedRowsFixture &f) { return f.TwoPaymentCredit<TBorrowing>("Ипотека на квартиру на Садовой"); },
         [](TfrmCard *c) { return UVLCardDeletedRowsGridRow(static_cast<TfrmCreditCard *>(c)->frPayments); },
         "Удалить запись?", "SELECT COUNT(*) FROM BorrowingPayment WHERE Credit = ?"},
        {"LendingCard",
         [](TUVLCardDeletedRowsFixture &f) { return f.TwoPaymentCredit<TLending>("Заём брату на ремонт дачи"); },
         [](TfrmCard *c) { return UVLCardDeletedRowsGridRow(static_cast<TfrmCreditCard *>(c)->frPayments); },
         "Удалить запись?", "SELECT COUNT(*) FROM LendingPayment WHERE Credit = ?"},
        {"BudgetCard",
         [](TUVLCardDeletedRowsFixture &f) {
             return Saved<TBudget>({{"Name", "Семейный бюджет на год"}, {"MoneyType", f.Rub}}, [](TBudget &b) {
                 for (const char *name : {"Продукты и хозяйственные товары", "Развлечения и отдых"})
                 {
                     TBudgetNode *n = b.Nodes->AddNode();
                     n->SetAttrValue("Name", QString::fromUtf8(name));
                     n->SetAttrValue("IsIncome", false);
                 }
             });
         },
         [](TfrmCard *c) {
             auto *card = static_cast<TfrmBudgetCard *>(c);
             card->pcBudget->setCurrentWidget(card->tsExpenses);
             TfrBudgetLines *frame = card->LinesFrame(false);
             frame->Lines()->GetLine(0)->SetAttrValue("Expanded", true);
             frame->Grid->setCurrentIndex(frame->Grid->model()->index(1, 1));
             WindowTest::PumpEvents();
             return frame->aDelete;
         },
         "Вы действительно хотите удалить выбранный элемент?", "SELECT COUNT(*) FROM BudgetNode WHERE Budget = ?"},
    };
    for (const TUVLCardDeletedRowsCase &c : cases)
    {
        SCOPED_TRACE(c.FormId);
        const TId id = c.Make(*this);
        const TVariantDynArray key = QString(c.StoredRows).count('?') == 2 ? TVariantDynArray{id, id} : TVariantDynArray{id};
        ASSERT_EQ(Cell(c.StoredRows, key).AsInteger(), 2);
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, QLatin1String(c.FormId), id, nullptr, &card);
        WindowTest::PumpEvents();
        ASSERT_NE(card, nullptr);
        ASSERT_EQ(card->btnOK->text(), "OK");
        QAction *remove = c.PickFirstRow(card);
        ASSERT_TRUE(remove->isEnabled());
        {
            WindowTest::TDialogAnswerer answers;
            answers.ThenClick(QMessageBox::Yes);
            remove->trigger();
            WindowTest::PumpEvents();
            EXPECT_EQ(answers.SeenTexts(), QStringList{QString::fromUtf8(c.Question)});
        }
        Shot(card, QStringLiteral("%1-row-deleted.png").arg(QLatin1String(c.FormId)));
        EXPECT_EQ(card->btnOK->text(), "Сохранить");
        WindowTest::Click(card->btnOK);
        WindowTest::PumpEvents();
        EXPECT_TRUE(manager.FindInstances(QLatin1String(c.FormId), IdToStr(id)).isEmpty()) << "the card stays open";
        EXPECT_EQ(Cell(c.StoredRows, key).AsInteger(), 1);
        CloseAllForms();
    }
}

} // namespace
