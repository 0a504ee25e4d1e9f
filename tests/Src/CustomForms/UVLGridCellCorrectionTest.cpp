// A value a line's cell refuses is told once, in one box; the cell's editor stays open on what
// was typed, and the correction a person types right after the box is what the card stores.
#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "../Classes/FinanceTestEnv.h"
#include "RealisticHousehold.h"
#include "UKDefaultSettingsManager.h"
#include "UKExceptionHandlers.h"
#include "UKGridFrame.h"
#include "UKList.h"
#include "UKRegistryItemDM.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLCommodity.h"
#include "UVLDM.h"
#include "TestQueries.h"
#include "UVLAccountCard.h"
#include "UVLCorrectAccountBalance.h"
#include "UVLEarnSpendCard.h"
#include "UVLExpense.h"
#include "UVLExpensePlan.h"
#include "UVLIncome.h"
#include "UVLIBStorage.h"
#include "UVLIncomePlan.h"
#include "UVLMoneyTypeCard.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeTotalsGridFrame.h"
#include "UVLOrganization.h"
#include "UVLUserVL.h"
#include "WindowTestSupport.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>

namespace {

class UVLGridCellCorrection : public TFinanceDbTest, protected TMdiTestHost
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
        Rub = RealisticHousehold::Saved<TMoneyType>({{"Name", "Российский рубль"}, {"Sign", "руб."}, {"Code", "RUB"}});
        Eur = RealisticHousehold::Saved<TMoneyType>(
            {{"Name", "Евро Европейского союза"}, {"Sign", "евро"}, {"Code", "EUR"}});
        TDefaultSettingsManager *settings = GetDefaultSettingsManager();
        settings->GetNode<TMoneyTypeDefaultSettings>()->SetAttrValue("MoneyType", Rub);
        settings->Settings()->Save();
        Card = NewAccount("Зарплатная банковская карта", Rub);
        Cash = NewAccount("Наличные в домашнем сейфе", Rub);
        Travel = NewAccount("Счёт в евро для поездок", Eur);
        Salary = NewNamed<TCommodity>("Заработная плата за месяц");
        Repair = NewNamed<TCommodity>("Ремонт квартиры на Садовой");
        Bank = NewNamed<TOrganization>("Банк «Северный кредитный союз»");
        dm = std::make_unique<TDM>();
        ShowMdiHost(1100, 760);
        QApplication::setActiveWindow(&window);
        WindowTest::WaitUntil([&] { return window.isActiveWindow(); }, 1000);
        RegisterProgramForms({"MoneyTypeCard", "MoneyTypeRateDlg", "IncomeCard", "ExpenseCard", "IncomePlanCard",
                              "ExpensePlanCard", "AccountCard", "CorrectAccountBalance", "MoneyTransferCard",
                              "MoneyExchangeCard"});
        // The program's own boxes, not a collector: a second box is what a person sees.
        m_previousHandler = SetApplicationExceptionHandler(nullptr);
        m_boxes = std::make_unique<TExceptionHandlers>();
    }
    void TearDown() override
    {
        CloseAllForms();
        m_boxes.reset();
        SetApplicationExceptionHandler(m_previousHandler);
        dm.reset();
        SetCurrentUserId(0);
        SetSettingsUserId(0);
        TFinanceDbTest::TearDown();
    }

public:
    // A document or plan of one line: 1 x 115 000,00.
    template <class T>
    TId OneLine(std::initializer_list<std::pair<const char *, TVariant>> values, TId comm)
    {
        return RealisticHousehold::Saved<T>(values, [comm](T &doc) { RealisticHousehold::Line(comm, 0, 1, 115000)(doc); });
    }
    TFormManager &Forms() { return manager; }
    void Exec(const QString &sql, const TVariantDynArray &params) { ExecSql(*Storage, sql, params); }
    TId OneRate()
    {
        RealisticHousehold::Saved<TMoneyTypeRate>(
            {{"BuyMoneyType", Eur}, {"SellMoneyType", Rub}, {"RateDate", Day(2026, 8, 31)}, {"Rate", 98.75}});
        return Eur;
    }

    TId User = 0, Rub = 0, Eur = 0, Card = 0, Cash = 0, Travel = 0, Salary = 0, Repair = 0, Bank = 0;
    std::unique_ptr<TDM> dm;

private:
    TApplicationExceptionHandler m_previousHandler;
    std::unique_ptr<TExceptionHandlers> m_boxes;
};

// What has the keyboard once it has come back (a box just closed gives it back a moment
// later); a box that came up takes it.
QWidget *UVLGridCellCorrectionKeyboard()
{
    // The window system gives the keyboard back to the window under a closed box; the
    // offscreen one leaves no window active.
    if (!QApplication::activeWindow())
        if (QWidget *main = WindowTest::FindTopLevel(QStringLiteral("frmMain")))
            QApplication::setActiveWindow(main);
    QWidget *target = WindowTest::KeyboardFocus();
    if (QWidget *modal = QApplication::activeModalWidget())
        target = modal->focusWidget() ? modal->focusWidget() : modal;
    return target;
}

// Keys as a person types them: each goes to what has the keyboard at that moment, and the
// program runs on between two keys.
void UVLGridCellCorrectionType(const QString &text)
{
    for (const QChar c : text)
    {
        QWidget *target = UVLGridCellCorrectionKeyboard();
        if (!target)
        {
            ADD_FAILURE() << "nothing has the keyboard";
            return;
        }
        QTest::keyClick(target, c.toLatin1());
        WindowTest::PumpEvents();
    }
}

void UVLGridCellCorrectionEnter()
{
    QWidget *target = UVLGridCellCorrectionKeyboard();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key_Return);
    WindowTest::PumpEvents();
}

TfrGrid *UVLGridCellCorrectionLines(TfrmCard *card)
{
    return static_cast<TfrmEarnSpendCard *>(card)->frItems;
}
TfrGrid *UVLGridCellCorrectionRates(TfrmCard *card)
{
    return static_cast<TfrmMoneyTypeCard *>(card)->frRates;
}

// One cell of a card's grid: what is typed into it first, what the box says of it, the
// correction, and the figure then stored (as the database rounds it to its kopecks).
struct TUVLGridCellCorrectionCase
{
    const char *FormId;
    std::function<TId(UVLGridCellCorrection &)> Make;
    std::function<TfrGrid *(TfrmCard *)> Grid;
    const char *Field;
    const char *Refused;
    const char *Told; // a part of the box's text
    const char *Correction;
    const char *Stored; // the figure by the object's id
    const char *Expected;
};

TEST_F(UVLGridCellCorrection, ACorrectionTypedAfterTheBoxIsStored)
{
    const auto income = [](UVLGridCellCorrection &f) {
        return f.OneLine<TIncome>({{"Account", f.Card}, {"TransferDate", Day(2026, 8, 31)}}, f.Salary);
    };
    const auto expense = [](UVLGridCellCorrection &f) {
        return f.OneLine<TExpense>({{"Account", f.Card}, {"TransferDate", Day(2026, 8, 31)}}, f.Repair);
    };
    const auto incomePlan = [](UVLGridCellCorrection &f) {
        return f.OneLine<TIncomePlan>(
            {{"Name", "Зарплата и премия за квартал"}, {"MoneyType", f.Rub}, {"Account", f.Card}}, f.Salary);
    };
    const auto expensePlan = [](UVLGridCellCorrection &f) {
        return f.OneLine<TExpensePlan>({{"Name", "Ремонт квартиры к осени"}, {"MoneyType", f.Rub}, {"Account", f.Card}},
                                       f.Repair);
    };
    const char *const notANumber = "не является правильным числом";
    const char *const pastTheRange = "вне диапазона";
    const char *const incomeTotal = "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM IncomeItem WHERE Income = ?";
    const char *const expenseTotal =
        "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM ExpenseItem WHERE Expense = ?";
    const QList<TUVLGridCellCorrectionCase> cases = {
        {"IncomeCard", income, UVLGridCellCorrectionLines, "Total", "1,234.56", notANumber, "1 000,00", incomeTotal,
         "1000.00"},
        {"IncomeCard", income, UVLGridCellCorrectionLines, "Total", "92 233 720 368 547 758", pastTheRange,
         "12 345 678 901 234,56", incomeTotal, "12345678901234.56"},
        // 1 x 2 345,67; 3,5 x 115 000,00.
        {"IncomeCard", income, UVLGridCellCorrectionLines, "Price", "2.345,67", notANumber, "2 345,67", incomeTotal,
         "2345.67"},
        {"IncomeCard", income, UVLGridCellCorrectionLines, "Qty", "3.5.", notANumber, "3,5", incomeTotal, "402500.00"},
        {"ExpenseCard", expense, UVLGridCellCorrectionLines, "Total", "1,234.56", notANumber, "1 234 567,89",
         expenseTotal, "1234567.89"},
        {"ExpenseCard", expense, UVLGridCellCorrectionLines, "Price", "2.345,67", notANumber, "2 345,67", expenseTotal,
         "2345.67"},
        {"ExpenseCard", expense, UVLGridCellCorrectionLines, "Qty", "3.5.", notANumber, "3,5", expenseTotal,
         "402500.00"},
        {"IncomePlanCard", incomePlan, UVLGridCellCorrectionLines, "Total", "1,234.56", notANumber, "1 234 567,89",
         "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM IncomePlanItem WHERE IncomePlan = ?",
         "1234567.89"},
        // A plan's line as a document's: 3,5 x 115 000,00; 1 x 2 345,67.
        {"IncomePlanCard", incomePlan, UVLGridCellCorrectionLines, "Qty", "3.5.", notANumber, "3,5",
         "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM IncomePlanItem WHERE IncomePlan = ?",
         "402500.00"},
        {"IncomePlanCard", incomePlan, UVLGridCellCorrectionLines, "Price", "92 233 720 368 547 758", pastTheRange,
         "2 345,67",
         "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM IncomePlanItem WHERE IncomePlan = ?",
         "2345.67"},
        {"ExpensePlanCard", expensePlan, UVLGridCellCorrectionLines, "Qty", "92 233 720 368 547 758", pastTheRange,
         "3,5",
         "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM ExpensePlanItem WHERE ExpensePlan = ?",
         "402500.00"},
        {"ExpensePlanCard", expensePlan, UVLGridCellCorrectionLines, "Price", "2.345,67", notANumber, "2 345,67",
         "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM ExpensePlanItem WHERE ExpensePlan = ?",
         "2345.67"},
        {"ExpensePlanCard", expensePlan, UVLGridCellCorrectionLines, "Total", "92 233 720 368 547 758", pastTheRange,
         "12 345 678 901 234,56",
         "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM ExpensePlanItem WHERE ExpensePlan = ?",
         "12345678901234.56"},
        {"MoneyTypeCard", [](UVLGridCellCorrection &f) { return f.OneRate(); }, UVLGridCellCorrectionRates, "EffRate",
         "1,234.56", notANumber, "99,1250",
         "SELECT LIST(CAST(CAST(Rate AS NUMERIC(18, 4)) AS VARCHAR(32))) FROM MoneyTypeRate WHERE ? IN (BuyMoneyType, SellMoneyType)",
         "99.1250"},
    };
    for (const TUVLGridCellCorrectionCase &c : cases)
    {
        SCOPED_TRACE(QStringLiteral("%1 %2 \"%3\"").arg(QLatin1String(c.FormId), QLatin1String(c.Field),
                                                        QString::fromUtf8(c.Refused))
                         .toStdString());
        const TId id = c.Make(*this);
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, QLatin1String(c.FormId), id, nullptr, &card);
        WindowTest::PumpEvents();
        ASSERT_NE(card, nullptr);
        TDBGrid *grid = c.Grid(card)->ugGrid;
        TGridColumn *column = FindGridColumn(grid, QLatin1String(c.Field));
        ASSERT_NE(column, nullptr);
        const QModelIndex cell = grid->model()->index(0, column->Section());
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        WindowTest::PumpEvents();
        UVLGridCellCorrectionType(QString::fromUtf8(c.Refused));
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(cell));
        ASSERT_NE(editor, nullptr) << "typing opens the cell's editor";
        ASSERT_EQ(editor->text(), QString::fromUtf8(c.Refused));
        {
            // Answered as a person does, with the box's OK; a second box fails the case.
            WindowTest::TDialogAnswerer answers;
            answers.ThenClick(QMessageBox::Ok);
            UVLGridCellCorrectionEnter();
            WindowTest::WaitUntil([&] { return answers.Answered() > 0; });
            ASSERT_EQ(answers.SeenTexts().size(), 1);
            EXPECT_TRUE(answers.SeenTexts().first().contains(QString::fromUtf8(c.Told)))
                << answers.SeenTexts().first().toStdString();
            EXPECT_TRUE(grid->EditorOpen()) << "the refused value's editor stays open";
            if (grid->indexWidget(cell) == editor)
            {
                EXPECT_EQ(editor->text(), QString::fromUtf8(c.Refused)) << "what was typed stays to be corrected";
            }
            UVLGridCellCorrectionType(QString::fromUtf8(c.Correction));
            UVLGridCellCorrectionEnter();
            EXPECT_EQ(answers.Answered(), 1) << answers.SeenTexts().join(" / ").toStdString();
        }
        Shot(card, QStringLiteral("%1-%2-corrected.png").arg(QLatin1String(c.FormId), QLatin1String(c.Field)));
        WindowTest::Click(card->btnOK);
        WindowTest::PumpEvents();
        EXPECT_TRUE(manager.FindInstances(QLatin1String(c.FormId), IdToStr(id)).isEmpty()) << "the card stays open";
        EXPECT_EQ(Cell(QString::fromUtf8(c.Stored), {id}).AsString().toStdString(), c.Expected);
        CloseAllForms();
    }
}


// ---- the money fields at the range's ends

// What has the keyboard, emptied and typed into key by key, as a person retypes a field.
void UVLCardBoundRetype(QWidget *editor, const QString &text)
{
    editor->setFocus(Qt::MouseFocusReason);
    WindowTest::PumpEvents();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    UVLGridCellCorrectionType(text);
}

// One money field of a card: how it is opened with all but the sum filled, how a sum is typed
// into it and ended (Tab, Enter or the dialog's OK), what the card then shows of it, and the
// figure stored after the card's OK.
struct TUVLCardBoundCase
{
    const char *Name;
    std::function<TfrmCard *(UVLGridCellCorrection &)> Open;
    std::function<void(UVLGridCellCorrection &, TfrmCard *, const QString &)> Type;
    std::function<QString(TfrmCard *)> Shown;
    const char *Stored; // by the card's object's id
    const char *Expected;
    // The field takes the range's lower end, -922 337 203 685 477,58; one that takes no negative sum
    // (its card refuses one at saving) is typed one kopeck past it only.
    bool Signed = false;
};

// The money fields of the cards, each as a person fills and types it.
QList<TUVLCardBoundCase> UVLCardBoundCases()
{
    const auto open = [](UVLGridCellCorrection &f, const char *formId, TId id) {
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(f.Forms(), QLatin1String(formId), id, nullptr, &card);
        WindowTest::PumpEvents();
        return card;
    };
    const auto field = [](TfrmCard *card, const char *name) {
        auto *editor = card->findChild<TDBEditor *>(QLatin1String(name));
        EXPECT_NE(editor, nullptr) << name;
        return editor;
    };
    // A field typed into and left with Tab.
    const auto typeField = [field](const char *name) {
        return [field, name](UVLGridCellCorrection &, TfrmCard *card, const QString &text) {
            if (TDBEditor *editor = field(card, name))
            {
                UVLCardBoundRetype(editor, text);
                QTest::keyClick(UVLGridCellCorrectionKeyboard(), Qt::Key_Tab);
                WindowTest::PumpEvents();
            }
        };
    };
    const auto shownField = [field](const char *name) {
        return [field, name](TfrmCard *card) {
            TDBEditor *editor = field(card, name);
            return editor ? editor->text().replace(QChar(0x00A0), QLatin1Char(' ')) : QString();
        };
    };
    // A cell of the line ("Сумма", "Цена", "Кол-во"): clicked, typed into and left with Enter.
    const auto typeLineCell = [](const char *field) {
        return [field](UVLGridCellCorrection &, TfrmCard *card, const QString &text) {
        TDBGrid *grid = UVLGridCellCorrectionLines(card)->ugGrid;
        TGridColumn *column = FindGridColumn(grid, QLatin1String(field));
        ASSERT_NE(column, nullptr);
        const QModelIndex cell = grid->model()->index(0, column->Section());
        if (auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(cell)))
            UVLCardBoundRetype(editor, text); // still open on a refused sum
        else
        {
            grid->scrollTo(cell);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
            WindowTest::PumpEvents();
            UVLGridCellCorrectionType(text);
        }
        UVLGridCellCorrectionEnter();
        };
    };
    const auto shownLineCell = [](const char *field) {
        return [field](TfrmCard *card) {
            TDBGrid *grid = UVLGridCellCorrectionLines(card)->ugGrid;
            TGridColumn *column = FindGridColumn(grid, QLatin1String(field));
            return column ? grid->model()->index(0, column->Section()).data().toString().replace(QChar(0x00A0), QLatin1Char(' '))
                          : QString();
        };
    };
    const auto typeLineTotal = typeLineCell("Total");
    const auto shownLineTotal = shownLineCell("Total");
    // A document of one line at 1 x 1,00, whose price or quantity is then the line's sum.
    const auto oneByOne = [open](const char *formId) {
        return [open, formId](UVLGridCellCorrection &f) {
            const bool income = qstrcmp(formId, "IncomeCard") == 0;
            const TId comm = income ? f.Salary : f.Repair;
            const auto line = [comm](auto &doc) { RealisticHousehold::Line(comm, 0, 1, 1.0)(doc); };
            const TId id = income
                               ? RealisticHousehold::Saved<TIncome>(
                                     {{"Account", f.Card}, {"TransferDate", Day(2026, 8, 31)}}, line)
                               : RealisticHousehold::Saved<TExpense>(
                                     {{"Account", f.Card}, {"TransferDate", Day(2026, 8, 31)}}, line);
            return open(f, formId, id);
        };
    };
    // "Новый остаток:" of the card's correction window, left with Tab and confirmed with the window's OK.
    const auto typeNewBalance = [](UVLGridCellCorrection &f, TfrmCard *card, const QString &text) {
        auto *account = static_cast<TfrmAccountCard *>(card);
        QList<TfrmUnique *> open = f.Forms().FindInstances(QStringLiteral("CorrectAccountBalance"), PointerToHex(card));
        if (open.isEmpty())
        {
            WindowTest::Click(account->btnCorrectBalance->Face());
            WindowTest::PumpEvents();
            open = f.Forms().FindInstances(QStringLiteral("CorrectAccountBalance"), PointerToHex(card));
        }
        ASSERT_EQ(open.size(), 1);
        auto *dialog = static_cast<TfrmCorrectAccountBalance *>(open.first());
        UVLCardBoundRetype(dialog->edNewBalance, text);
        QTest::keyClick(UVLGridCellCorrectionKeyboard(), Qt::Key_Tab);
        WindowTest::PumpEvents();
        // A sum the window took is confirmed; a refused one stays in its field to be typed again.
        QString plain = text;
        plain.remove(u' ');
        TCurrency typed;
        bool taken = false;
        try
        {
            taken = TextToCurr(plain, typed) && !dialog->Correct()->IsAttrNull(QStringLiteral("NewBalance"))
                    && dialog->Correct()->NewBalance == typed;
        }
        catch (const EConvertError &)
        {
        }
        if (taken)
        {
            WindowTest::Click(dialog->btnOK);
            WindowTest::PumpEvents();
        }
    };
    const auto shownEndBalance = [](TfrmCard *card) {
        return static_cast<TfrmAccountCard *>(card)->edEndBal->text().replace(QChar(0x00A0), QLatin1Char(' '));
    };
    // A transfer between two rouble accounts through the bank (a stored transfer names its
    // organization), the other amount following the typed one.
    const auto transfer = [open, field](const char *lock) {
        return [open, field, lock](UVLGridCellCorrection &f) {
            TfrmCard *card = open(f, "MoneyTransferCard", 0);
            if (!card)
                return card;
            if (auto *button = card->findChild<QAbstractButton *>(QLatin1String(lock)); button && !button->isChecked())
                WindowTest::Click(button);
            FillEditor(field(card, "edSource"), QStringLiteral("Зарплатная банковская карта"));
            FillEditor(field(card, "edDest"), QStringLiteral("Наличные в домашнем сейфе"));
            FillEditor(field(card, "edOrganization"), QStringLiteral("Банк «Северный кредитный союз»"));
            FillEditor(field(card, "edComm"), QStringLiteral("Заработная плата за месяц"));
            return card;
        };
    };
    // A flat fee on a transfer of 20 000 000 000 000,00, the sum credited following it.
    const auto transferFee = [open, field](UVLGridCellCorrection &f) {
        TfrmCard *card = open(f, "MoneyTransferCard", 0);
        if (!card)
            return card;
        if (auto *button = card->findChild<QAbstractButton *>(QStringLiteral("sbLockDestAmount")); button && !button->isChecked())
            WindowTest::Click(button);
        WindowTest::Click(card->findChild<QAbstractButton *>(QStringLiteral("rbFee")));
        FillEditor(field(card, "edSource"), QStringLiteral("Зарплатная банковская карта"));
        FillEditor(field(card, "edDest"), QStringLiteral("Наличные в домашнем сейфе"));
        FillEditor(field(card, "edOrganization"), QStringLiteral("Банк «Северный кредитный союз»"));
        FillEditor(field(card, "edComm"), QStringLiteral("Заработная плата за месяц"));
        FillEditor(field(card, "edFeeComm"), QStringLiteral("Заработная плата за месяц"));
        FillEditor(field(card, "edAmount"), QStringLiteral("20 000 000 000 000,00"));
        return card;
    };
    // An exchange of euros into roubles, the other amount typed first and the rate computed.
    const auto exchange = [open, field](const char *other, const char *otherText) {
        return [open, field, other, otherText](UVLGridCellCorrection &f) {
            f.OneRate();
            TfrmCard *card = open(f, "MoneyExchangeCard", 0);
            if (!card)
                return card;
            FillEditor(field(card, "edSource"), QStringLiteral("Счёт в евро для поездок"));
            FillEditor(field(card, "edDest"), QStringLiteral("Зарплатная банковская карта"));
            FillEditor(field(card, other), QString::fromUtf8(otherText));
            FillEditor(field(card, "edComm"), QStringLiteral("Заработная плата за месяц"));
            return card;
        };
    };
    const char *const transferAmounts = "SELECT CAST(CAST(Amount AS NUMERIC(18, 2)) AS VARCHAR(32)) || ' ' || "
                                        "CAST(CAST(DestAmount AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM MoneyTransfer WHERE Id = ?";
    return {
        {"account: Новый остаток",
         [open](UVLGridCellCorrection &f) {
             f.Exec("UPDATE Account SET Balance = 0, LastCorrectBalComm = ? WHERE Id = ?",
                     {f.Salary, f.Card});
             return open(f, "AccountCard", f.Card);
         },
         typeNewBalance, shownEndBalance,
         "SELECT CAST(CAST(Balance AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM Account WHERE Id = ?", "12345678901234.56",
         true},
        {"income: the line's Сумма",
         [open](UVLGridCellCorrection &f) {
             return open(f, "IncomeCard",
                         f.OneLine<TIncome>({{"Account", f.Card}, {"TransferDate", Day(2026, 8, 31)}}, f.Salary));
         },
         typeLineTotal, shownLineTotal,
         "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM IncomeItem WHERE Income = ?",
         "12345678901234.56"},
        {"expense: the line's Сумма",
         [open](UVLGridCellCorrection &f) {
             return open(f, "ExpenseCard",
                         f.OneLine<TExpense>({{"Account", f.Card}, {"TransferDate", Day(2026, 8, 31)}}, f.Repair));
         },
         typeLineTotal, shownLineTotal,
         "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM ExpenseItem WHERE Expense = ?",
         "12345678901234.56"},
        // Without a fee both amounts are the typed sum.
        {"transfer: Списано", transfer("sbLockDestAmount"), typeField("edAmount"), shownField("edDestAmount"),
         transferAmounts, "12345678901234.56 12345678901234.56"},
        {"transfer: Начислено", transfer("sbLockAmount"), typeField("edDestAmount"), shownField("edAmount"),
         transferAmounts, "12345678901234.56 12345678901234.56"},
        // The rate is roubles for a euro: 1 234 567,89 / 12 345 678 901 234,56 = 0,0000000999999999900...
        {"exchange: the sum sold", exchange("edDestAmount", "1 234 567,89"), typeField("edSourceAmount"),
         shownField("edSourceAmount"),
         "SELECT CAST(CAST(SourceAmount AS NUMERIC(18, 2)) AS VARCHAR(32)) || ' ' || CAST(CAST(DestAmount AS NUMERIC(18, 2)) AS VARCHAR(32))"
         " || ' ' || CAST(CAST(Rate AS NUMERIC(18, 18)) AS VARCHAR(32)) FROM MoneyExchange WHERE Id = ?",
         "12345678901234.56 1234567.89 0.000000099999999990"},
        // 12 345 678 901 234,56 / 12 500,00 = 987 654 312,0987648.
        {"exchange: the sum bought", exchange("edSourceAmount", "12 500,00"), typeField("edDestAmount"),
         shownField("edDestAmount"),
         "SELECT CAST(CAST(SourceAmount AS NUMERIC(18, 2)) AS VARCHAR(32)) || ' ' || CAST(CAST(DestAmount AS NUMERIC(18, 2)) AS VARCHAR(32))"
         " || ' ' || CAST(CAST(Rate AS NUMERIC(18, 6)) AS VARCHAR(32)) FROM MoneyExchange WHERE Id = ?",
         "12500.00 12345678901234.56 987654312.098765"},
        // 1,00 euro sold at the typed rate: the sum bought is the rate.
        {"exchange: the rate",
         [open, field](UVLGridCellCorrection &f) {
             f.OneRate();
             TfrmCard *card = open(f, "MoneyExchangeCard", 0);
             if (!card)
                 return card;
             if (auto *button = card->findChild<QAbstractButton *>(QStringLiteral("sbLockDestAmount"));
                 button && !button->isChecked())
                 WindowTest::Click(button);
             FillEditor(field(card, "edSource"), QStringLiteral("Счёт в евро для поездок"));
             FillEditor(field(card, "edDest"), QStringLiteral("Зарплатная банковская карта"));
             FillEditor(field(card, "edSourceAmount"), QStringLiteral("1,00"));
             FillEditor(field(card, "edComm"), QStringLiteral("Заработная плата за месяц"));
             return card;
         },
         typeField("edRate"), shownField("edDestAmount"),
         "SELECT CAST(CAST(SourceAmount AS NUMERIC(18, 2)) AS VARCHAR(32)) || ' ' || CAST(CAST(DestAmount AS NUMERIC(18, 2)) AS VARCHAR(32))"
         " FROM MoneyExchange WHERE Id = ?",
         "1.00 12345678901234.56"},
        // 20 000 000 000 000,00 - 12 345 678 901 234,56 = 7 654 321 098 765,44 credited.
        {"transfer: Комиссия", transferFee, typeField("edFee"), shownField("edFee"),
         "SELECT CAST(CAST(Amount AS NUMERIC(18, 2)) AS VARCHAR(32)) || ' ' || CAST(CAST(DestAmount AS NUMERIC(18, 2)) AS VARCHAR(32))"
         " || ' ' || CAST(CAST(Fee AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM MoneyTransfer WHERE Id = ?",
         "20000000000000.00 7654321098765.44 12345678901234.56"},
        // The line of 1 x 1,00: its price, or its quantity, is its sum.
        {"income: the line's Цена", oneByOne("IncomeCard"), typeLineCell("Price"), shownLineTotal,
         "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) || ' ' || CAST(CAST(Price AS NUMERIC(18, 2)) AS VARCHAR(32))"
         " FROM IncomeItem WHERE Income = ?",
         "12345678901234.56 12345678901234.56"},
        {"income: the line's Кол-во", oneByOne("IncomeCard"), typeLineCell("Qty"), shownLineTotal,
         "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) || ' ' || CAST(CAST(Qty AS NUMERIC(18, 2)) AS VARCHAR(32))"
         " FROM IncomeItem WHERE Income = ?",
         "12345678901234.56 12345678901234.56"},
        {"expense: the line's Цена", oneByOne("ExpenseCard"), typeLineCell("Price"), shownLineTotal,
         "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) || ' ' || CAST(CAST(Price AS NUMERIC(18, 2)) AS VARCHAR(32))"
         " FROM ExpenseItem WHERE Expense = ?",
         "12345678901234.56 12345678901234.56"},
        {"expense: the line's Кол-во", oneByOne("ExpenseCard"), typeLineCell("Qty"), shownLineTotal,
         "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) || ' ' || CAST(CAST(Qty AS NUMERIC(18, 2)) AS VARCHAR(32))"
         " FROM ExpenseItem WHERE Expense = ?",
         "12345678901234.56 12345678901234.56"},
    };
}

// Each end in a card of its own: the end itself taken, one kopeck past it refused once naming the
// range, then a good sum taken and stored. At the lower end the good sum of a field that takes
// negative sums is the negative one (a balance corrected from the lower end to a sum above nothing
// passes the range). A price, a quantity or a rate is a double, whose nearest to the end, ...477,625,
// is also nearest to one kopeck past it.
TEST_F(UVLGridCellCorrection, AMoneyFieldTakesTheRangesEndRefusesOnePastItOnceAndThenTakesAGoodSum)
{
    const QString bound = QStringLiteral("922 337 203 685 477,58");
    const QString pastIt = QStringLiteral("922 337 203 685 477,59");
    const QString good = QStringLiteral("12 345 678 901 234,56");

    const QList<TUVLCardBoundCase> cases = UVLCardBoundCases();
    for (const TUVLCardBoundCase &c : cases)
    {
        for (const bool upper : {true, false})
        {
            SCOPED_TRACE(QStringLiteral("%1, the %2 end").arg(QString::fromUtf8(c.Name), upper ? "upper" : "lower").toStdString());
            const QString end = upper ? bound : u'-' + bound;
            const QString past = upper ? pastIt : u'-' + pastIt;
            const QString taken = upper || !c.Signed ? good : u'-' + good;
            QString expected = QString::fromUtf8(c.Expected);
            if (!upper && c.Signed)
                expected.prepend(u'-');
            TfrmCard *card = c.Open(*this);
            ASSERT_NE(card, nullptr);
            const QString formId = card->Registration()->Id;
            {
                WindowTest::TDialogAnswerer answers;
                answers.ThenClick(QMessageBox::Ok);
                if (upper || c.Signed)
                {
                    c.Type(*this, card, end);
                    EXPECT_EQ(answers.SeenTexts(), QStringList()) << "the end itself is taken";
                    EXPECT_EQ(c.Shown(card).toStdString(), end.toStdString());
                }

                c.Type(*this, card, past);
                WindowTest::WaitUntil([&] { return answers.Answered() > 0; });
                if (answers.SeenTexts().size() != 1)
                {
                    ADD_FAILURE() << "one box: " << answers.SeenTexts().join(" / ").toStdString();
                    CloseAllForms();
                    continue;
                }
                const QString told = QString(answers.SeenTexts().first()).replace(QChar(0x00A0), QLatin1Char(' '));
                EXPECT_TRUE(told.contains(QStringLiteral("вне диапазона")) && told.contains(bound)) << told.toStdString();
                Shot(card, QStringLiteral("%1-%2-past-the-%3-end.png")
                               .arg(formId, QString::fromUtf8(c.Name).section(u' ', 1).remove(u'\''),
                                    upper ? "upper" : "lower"));

                c.Type(*this, card, taken);
                EXPECT_EQ(answers.Answered(), 1) << answers.SeenTexts().join(" / ").toStdString();
                EXPECT_EQ(c.Shown(card).toStdString(), taken.toStdString());
            }
            const TId id = card->Object()->Id();
            const QString table = card->ObjectClass()->GetTableName();
            {
                const WindowTest::TDialogAnswerer noBox; // one fails the case
                WindowTest::Click(card->btnOK);
                WindowTest::PumpEvents();
            }
            EXPECT_TRUE(manager.FindInstances(formId, QString()).isEmpty()) << "the card stays open";
            const TId stored = id != 0 ? id : Cell(QStringLiteral("SELECT MAX(Id) FROM %1").arg(table)).AsInt64();
            EXPECT_EQ(Cell(QString::fromUtf8(c.Stored), {stored}).AsString().toStdString(), expected.toStdString());
            CloseAllForms();
        }
    }
}

// The range's end saved by a card, as the card, its list and the list's totals read it back, and
// the accounts it moved; again after a restart. A DOUBLE column holds the end as the nearest double,
// ...477,625, which lies a few hundredths past it.
struct TUVLRangesEndCase
{
    const char *Card; // a case of UVLCardBoundCases
    const char *Typed;
    const char *List;
    const char *Column;
    int CardSign, CashSign; // what the accounts then hold: the typed sum, its negative, or untouched
};

class UVLRangesEnd : public UVLGridCellCorrection, public ::testing::WithParamInterface<TUVLRangesEndCase>
{
protected:
    // As the program starts again on the database: a new connection, the lookups read anew.
    void Restart()
    {
        CloseAllForms();
        dm.reset();
        auto fresh = std::make_shared<TIBStorage>();
        fresh->Connect(QString(), Path, QString(), QString());
        SetDefaultStorage(fresh);
        Storage = fresh;
        dm = std::make_unique<TDM>();
    }
};

TEST_P(UVLRangesEnd, ASavedSumAtTheRangesEndReadsBackInTheCardTheListsAndTheTotals)
{
    const TUVLRangesEndCase &c = GetParam();
    const QList<TUVLCardBoundCase> cards = UVLCardBoundCases();
    const auto found = std::find_if(cards.begin(), cards.end(),
                                    [&](const TUVLCardBoundCase &k) { return qstrcmp(k.Name, c.Card) == 0; });
    ASSERT_NE(found, cards.end());
    const TUVLCardBoundCase &card = *found;
    const QString typed = QString::fromUtf8(c.Typed);
    const QString negated = typed.startsWith(u'-') ? typed.mid(1) : u'-' + typed;
    RegisterProgramForms({c.List, "AccountList"});

    TId saved = 0;
    TfrmCard *opened = card.Open(*this);
    ASSERT_NE(opened, nullptr);
    const QString formId = opened->Registration()->Id;
    {
        const WindowTest::TDialogAnswerer noBox; // one fails the case
        card.Type(*this, opened, typed);
        ASSERT_EQ(card.Shown(opened).toStdString(), typed.toStdString());
        const TId id = opened->Object()->Id();
        const QString table = opened->ObjectClass()->GetTableName();
        WindowTest::Click(opened->btnOK);
        WindowTest::PumpEvents();
        ASSERT_TRUE(manager.FindInstances(formId, QString()).isEmpty()) << "the card stays open";
        saved = id != 0 ? id : Cell(QStringLiteral("SELECT MAX(Id) FROM %1").arg(table)).AsInt64();
    }
    const auto plain = [](QString text) { return text.replace(QChar(0x00A0), QLatin1Char(' ')).toStdString(); };
    // The cell of a list's row by its object's id.
    const auto shownInList = [&](TfrmList *list, TId id, const char *column) {
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            if (static_cast<TStoredObject *>(list->Collection()->GetItem(i))->Id() == id)
                if (TGridColumn *col = FindGridColumn(list->ugItems, QLatin1String(column)))
                    return plain(list->ugItems->model()->index(i, col->Section()).data().toString());
        return std::string("<no row>");
    };
    const auto readBack = [&](const char *when) {
        SCOPED_TRACE(when);
        const WindowTest::TDialogAnswerer noBox;
        TfrmList *list = nullptr;
        manager.OpenForm(QLatin1String(c.List), QString(), nullptr, list);
        WindowTest::PumpEvents();
        ASSERT_NE(list, nullptr);
        Shot(list, QStringLiteral("%1-%2-%3.png").arg(QLatin1String(c.List), typed.startsWith(u'-') ? "neg" : "pos",
                                                      QString::fromLatin1(when).split(u' ').last()));
        EXPECT_EQ(shownInList(list, saved, c.Column), typed.toStdString());
        // The totals of the typed sum's column: the one money type's row.
        QStringList totals;
        for (auto *grid : list->findChildren<TfrMoneyTypeTotalsGrid *>())
            if (grid->objectName() != QLatin1String("frFee"))
                for (int r = 0; r < grid->ugTotals->model()->rowCount(); ++r)
                    totals << QString::fromStdString(plain(grid->ugTotals->model()->index(r, 0).data().toString()));
        EXPECT_TRUE(totals.contains(typed)) << totals.join(" | ").toStdString();

        TfrmList *accounts = nullptr;
        manager.OpenForm(QStringLiteral("AccountList"), QString(), nullptr, accounts);
        WindowTest::PumpEvents();
        ASSERT_NE(accounts, nullptr);
        for (const auto &[account, sign] : {std::pair{Card, c.CardSign}, std::pair{Cash, c.CashSign}})
        {
            if (sign != 0)
            {
                EXPECT_EQ(shownInList(accounts, account, "Balance"), (sign > 0 ? typed : negated).toStdString());
            }
        }

        TfrmCard *again = nullptr;
        TfrmCard::OpenCard(manager, formId, saved, nullptr, &again);
        WindowTest::PumpEvents();
        ASSERT_NE(again, nullptr) << "the card opens";
        EXPECT_EQ(plain(card.Shown(again)), typed.toStdString());
        Shot(again, QStringLiteral("%1-%2-%3.png").arg(formId, typed.startsWith(u'-') ? "neg" : "pos",
                                                       QString::fromLatin1(when).split(u' ').last()));
        CloseAllForms();
    };
    readBack("after the card's OK");
    Restart();
    readBack("after a restart");
}

INSTANTIATE_TEST_SUITE_P(
    Cards, UVLRangesEnd,
    ::testing::Values(TUVLRangesEndCase{"income: the line's Сумма", "922 337 203 685 477,58", "IncomeList", "Total", 1, 0},
                      TUVLRangesEndCase{"transfer: Списано", "922 337 203 685 477,58", "MoneyTransferList", "Amount", -1, 1}));

// A refused line sum left by a click on the card's OK, not by Enter: one box, the cell's editor
// open on what was typed, nothing stored; the sum typed over it is then saved.
TEST_F(UVLGridCellCorrection, ARefusedSumLeftByTheCardsOKIsToldOnce)
{
    const TId id = OneLine<TIncome>({{"Account", Card}, {"TransferDate", Day(2026, 8, 31)}}, Salary);
    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(manager, QStringLiteral("IncomeCard"), id, nullptr, &card);
    WindowTest::PumpEvents();
    ASSERT_NE(card, nullptr);
    TDBGrid *grid = UVLGridCellCorrectionLines(card)->ugGrid;
    TGridColumn *column = FindGridColumn(grid, QStringLiteral("Total"));
    ASSERT_NE(column, nullptr);
    const QModelIndex cell = grid->model()->index(0, column->Section());
    grid->scrollTo(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
    WindowTest::PumpEvents();
    const QString refused = QStringLiteral("1,234.56");
    UVLGridCellCorrectionType(refused);
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    {
        WindowTest::TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::Ok).ThenClick(QMessageBox::Ok); // the second would be one too many
        QTest::mouseClick(card->btnOK, Qt::LeftButton);
        WindowTest::WaitUntil([&] { return answers.Answered() > 0; });
        WindowTest::PumpEvents(300);
        ASSERT_EQ(answers.SeenTexts().size(), 1) << answers.SeenTexts().join(" / ").toStdString();
        EXPECT_TRUE(answers.SeenTexts().first().contains(QStringLiteral("не является правильным числом")))
            << answers.SeenTexts().first().toStdString();
    }
    ASSERT_EQ(manager.FindInstances(QStringLiteral("IncomeCard"), IdToStr(id)).size(), 1) << "the card stays open";
    ASSERT_EQ(grid->indexWidget(cell), editor) << "the refused sum's editor stays open";
    EXPECT_EQ(editor->text(), refused) << "what was typed stays to be corrected";
    const char *const stored =
        "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM IncomeItem WHERE Income = ?";
    EXPECT_EQ(Cell(QString::fromLatin1(stored), {id}).AsString().toStdString(), "115000.00");

    // 2 500,50 typed over it and saved.
    const WindowTest::TDialogAnswerer noBox;
    UVLCardBoundRetype(editor, QStringLiteral("2 500,50"));
    QTest::mouseClick(card->btnOK, Qt::LeftButton);
    WindowTest::PumpEvents();
    EXPECT_TRUE(manager.FindInstances(QStringLiteral("IncomeCard"), IdToStr(id)).isEmpty());
    EXPECT_EQ(Cell(QString::fromLatin1(stored), {id}).AsString().toStdString(), "2500.50");
}

// A refused sum left by closing the card's window, as its close button does: the refusal is told
// once and nothing is asked while it is on its way; the card stays open on what was typed. The sum
// corrected, the next close asks "Сохранить изменения?" as usual. A line's cell and a field alike.
TEST_F(UVLGridCellCorrection, ARefusedSumLeftByClosingTheWindowIsToldOnceAndAsksNothing)
{
    struct TCase
    {
        const char *Name;
        const char *FormId;
        std::function<TId(UVLGridCellCorrection &)> Make; // 0: a new card
        // Gives the keyboard to the sum, as a click on it does; the editor that has it.
        std::function<QWidget *(TfrmCard *)> Enter;
        const char *Stored; // what the database holds all along
        const char *Expected;
    };
    const TCase cases[] = {
        {"transfer: Списано", "MoneyTransferCard", [](UVLGridCellCorrection &) { return TId(0); },
         [](TfrmCard *card) -> QWidget * {
             for (const auto &[name, text] : {std::pair{"edSource", "Зарплатная банковская карта"},
                                              std::pair{"edDest", "Наличные в домашнем сейфе"},
                                              std::pair{"edOrganization", "Банк «Северный кредитный союз»"},
                                              std::pair{"edComm", "Заработная плата за месяц"}})
                 FillEditor(card->findChild<TDBEditor *>(QLatin1String(name)), QString::fromUtf8(text));
             auto *amount = card->findChild<TDBEditor *>(QStringLiteral("edAmount"));
             if (amount)
                 UVLCardBoundRetype(amount, QStringLiteral("1"));
             return amount;
         },
         "SELECT COUNT(*) FROM MoneyTransfer", "0"},
        {"income: the line's Сумма", "IncomeCard",
         [](UVLGridCellCorrection &f) {
             return f.OneLine<TIncome>({{"Account", f.Card}, {"TransferDate", Day(2026, 8, 31)}}, f.Salary);
         },
         [](TfrmCard *card) -> QWidget * {
             TDBGrid *grid = UVLGridCellCorrectionLines(card)->ugGrid;
             const QModelIndex cell = grid->model()->index(0, FindGridColumn(grid, QStringLiteral("Total"))->Section());
             grid->scrollTo(cell);
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
             WindowTest::PumpEvents();
             UVLGridCellCorrectionType(QStringLiteral("1"));
             return qobject_cast<QLineEdit *>(grid->indexWidget(cell));
         },
         "SELECT CAST(CAST(Total AS NUMERIC(18, 2)) AS VARCHAR(32)) FROM IncomeItem", "115000.00"}};
    // Escape to any box: OK to a refusal, Cancel (the window stays) to a question.
    const auto escape = [](QWidget *box) { WindowTest::TDialogAnswerer::CloseDialog(box); };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TId id = c.Make(*this);
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, QLatin1String(c.FormId), id, nullptr, &card);
        WindowTest::PumpEvents();
        ASSERT_NE(card, nullptr);
        const QString key = card->Key();
        QWidget *editor = c.Enter(card);
        ASSERT_NE(editor, nullptr);
        // The rest of "1,234.56" after the first key, which opened a cell's editor.
        UVLGridCellCorrectionType(QStringLiteral(",234.56"));
        auto *line = qobject_cast<QLineEdit *>(editor);
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->text(), QStringLiteral("1,234.56"));
        {
            WindowTest::TDialogAnswerer answers;
            answers.Then(escape).Then(escape); // the second would be one too many
            ASSERT_TRUE(card->SubWindow());
            card->SubWindow()->close();
            WindowTest::WaitUntil([&] { return answers.Answered() > 0; });
            WindowTest::PumpEvents(300);
            EXPECT_EQ(answers.SeenTexts().size(), 1) << answers.SeenTexts().join(" / ").toStdString();
            EXPECT_TRUE(answers.SeenTexts().value(0).contains(QStringLiteral("не является правильным числом")))
                << answers.SeenTexts().value(0).toStdString();
        }
        ASSERT_EQ(manager.FindInstances(QLatin1String(c.FormId), key).size(), 1) << "the card stays open";
        EXPECT_EQ(line->text(), QStringLiteral("1,234.56")) << "what was typed stays to be corrected";
        EXPECT_EQ(UVLGridCellCorrectionKeyboard(), editor);

        // Corrected, the card is closed again: asked as usual, "Нет" closes it storing nothing.
        UVLCardBoundRetype(editor, QStringLiteral("2 500,50"));
        {
            WindowTest::TDialogAnswerer answers;
            answers.ThenClick(QMessageBox::No);
            card->SubWindow()->close();
            WindowTest::PumpEvents(50);
            EXPECT_EQ(answers.SeenTexts(), QStringList{QStringLiteral("Сохранить изменения?")});
        }
        EXPECT_TRUE(manager.FindInstances(QLatin1String(c.FormId), key).isEmpty()) << "the card stays open";
        EXPECT_EQ(Cell(QString::fromUtf8(c.Stored)).AsString().toStdString(), c.Expected);
        CloseAllForms();
    }
}

} // namespace
