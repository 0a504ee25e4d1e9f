// The frame of every window the menus open, on a household with real-length names and
// sums, the main window filling a laptop's screen (1280x800) and the smallest one the
// windows are laid out for (1024x700). A failure names the window or tile and what is cut.
#include "UVLMain.h"

#include "../Classes/FinanceTestEnv.h"
#include "ChartSweepChecks.h"
#include "MainWindowOnScreenTestEnv.h"
#include "RealisticHousehold.h"
#include "WindowSweepChecks.h"
#include "ReportDialogRun.h"
#include "UKCard.h"
#include "UKPeriodPickers.h"
#include "UKFormManager.h"
#include "UKGraph.h"
#include "UKReportDlg.h"
#include "UKUserSettings.h"
#include "UVLBudgetCard.h"
#include "UVLBudgetLineReport.h"
#include "UVLBudgetLinesFrame.h"
#include "UVLCreditCard.h"
#include "UVLDM.h"
#include "UVLDatabase.h"
#include "UKDateRange.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "WindowTestSupport.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// The windows whose kind gives them another border than a sizeable one (a card's is single).
struct TUVLChartAndTileSweepBorder
{
    const char *FormId;
    ChartSweep::TBorderKind Border;
};
const TUVLChartAndTileSweepBorder UVLChartAndTileSweepBorders[] = {
    {"MoneyTypeRateDynamicsReportDlg", ChartSweep::bkFixed},
    {"DownloadMoneyTypeRatesDlg", ChartSweep::bkFixed},
};

// The menu items whose report dialog offers a chart, and the chart window it opens.
struct TUVLChartAndTileSweepChart
{
    const char *Action;
    const char *GraphFormId;
};
const TUVLChartAndTileSweepChart UVLChartAndTileSweepCharts[] = {
    {"aAccountBalanceReport", "GraphForm"},
    {"aAccountRemainsReport", "AccountRemainsGraph"},
    {"aCashFlowReport", "GraphForm"},
    {"aIncomeExpenseDynamicsReport", "GraphForm"},
    {"aIncomeExpenseByOrganizationReport", "GraphForm"},
    {"aIncomeExpenseByUserVLReport", "GraphForm"},
    {"aIncomeExpenseByCommReport", "GraphForm"},
    {"aIncomeExpenseByAccountReport", "GraphForm"},
    {"aMoneyTypeRateDynamicsReport", "GraphForm"},
    {"aPriceDynamicsReport", "PriceDynamicsGraph"},
};

class ChartAndTileSweep : public TMainWindowOnScreenTest
{
protected:
    // A family's two months as its charts meet them: 146 articles more, each bought once at one of
    // 39 shops more (41 places with operations, names up to 47 characters), sums from 150,00 to
    // some 250 000,00, a plot of land sold for 7 000 000,00, and the bread bought at five of the shops
    // on days apart. The chart by article then has about 150 bars under an axis to 7 000 000.
    void AddManyArticlesAndShops()
    {
        using namespace RealisticHousehold;
        static const char *const kinds[] = {
            "Молочные продукты и сыры", "Овощи и фрукты с рынка",   "Бытовая химия и уборка",
            "Детская одежда и обувь",   "Лекарства и витамины",     "Книги и канцелярия",
            "Бензин для автомобиля",    "Ремонт бытовой техники",   "Подарки родственникам",
            "Кафе и рестораны",         "Секция плавания для детей", "Стрижка и парикмахерская",
            "Мобильная связь",          "Домашний интернет",        "Электроэнергия",
            "Холодная и горячая вода",  "Страхование автомобиля",   "Корм для кошки",
            "Садовый инвентарь",        "Семена и рассада",         "Постельное бельё",
            "Посуда и кухонная утварь", "Билеты в театр и кино",    "Такси по городу",
            "Проезд в метро"};
        static const char *const occasions[] = {"", " (ежемесячно)", " для дачи", " к праздникам", " в командировке",
                                                " по акции"};
        static const char *const brands[] = {
            "Супермаркет «Пятерочка»",   "Гипермаркет «Лента»",       "Магазин «Перекресток»",
            "Аптека «Здоровье и красота»", "Автозаправка «Лукойл»",   "Магазин «Детский мир»",
            "Книжный магазин «Буквоед»", "Магазин «Леруа Мерлен»",    "Салон связи «МТС»",
            "Кафе «Шоколадница»",        "Магазин «Спортмастер»",     "Зоомагазин «Четыре лапы»",
            "Кинотеатр «Синема парк»"};
        static const char *const streets[] = {" на Ленинском проспекте", " на Садовой улице", " у станции метро"};
        const TId group = Saved<TOrganizationGroup>({{"Name", "Магазины, аптеки и заправки"}});
        QList<TId> shops;
        for (const char *street : streets)
            for (const char *brand : brands)
                shops << Saved<TOrganization>({{"Name", QString::fromUtf8(brand) + QString::fromUtf8(street)},
                                               {"Parent", group}});
        const TId groupOfArticles = Saved<TCommGroup>({{"Name", "Расходы семьи за два месяца"}});
        QList<std::function<void(TEarnSpend &)>> lines;
        QList<int> lineShops;
        for (int i = 0; i < 146; ++i) {
            const QString name = QString::fromUtf8(kinds[i % 25]) + QString::fromUtf8(occasions[i / 25]);
            const TId comm = Saved<TCommodity>({{"Name", name}, {"Parent", groupOfArticles}});
            const int shop = i % int(shops.size());
            const TVariant price(150 + (i * 7919 % 9973) * 25.3);
            lines << Line(comm, shops.at(shop), 1, price);
            lineShops << shop;
        }
        const TDateTime today = Date();
        for (int shop = 0; shop < shops.size(); ++shop)
            Saved<TExpense>({{"Account", Household.Card}, {"TransferDate", today - 1 - shop}}, [&](TExpense &doc) {
                for (int i = 0; i < lines.size(); ++i)
                    if (lineShops.at(i) == shop)
                        lines.at(i)(doc);
            });
        const TId land = Saved<TCommodity>({{"Name", "Продажа дачного участка в Подмосковье"}, {"Parent", groupOfArticles}});
        Saved<TIncome>({{"Account", Household.Card}, {"TransferDate", today - 20}}, Line(land, Household.Bank, 1, 7000000));
        for (int k = 0; k < 5; ++k)
            Saved<TExpense>({{"Account", Household.Cash}, {"TransferDate", today - 50 + 10 * k}},
                            Line(Household.Bread, shops.at(k), 2, 89.9 + 4.5 * k));
        // The program's lookups, loaded already, learn the new names as a save tells them.
        for (const QString &table : {TOrganization::GetTableName(), TOrganizationGroup::GetTableName(),
                                     TCommodity::GetTableName(), TCommGroup::GetTableName()})
            GetNotifier().Notify({table, {}});
    }
    // Sums of 14 digits: 12 000 000 000 000,00 paid onto the card 40 days ago and 24 000 000 000 000,00
    // spent from it 20 days ago, its remains running from +12 to -12 trillion, and the bread bought
    // 10 days ago at 12 345 678 901 234,56.
    void AddFourteenDigitSums()
    {
        using namespace RealisticHousehold;
        const TDateTime today = Date();
        Saved<TIncome>({{"Account", Household.Card}, {"TransferDate", today - 40}},
                       Line(Household.Salary, Household.Bank, 1, 12000000000000.0));
        Saved<TExpense>({{"Account", Household.Card}, {"TransferDate", today - 20}},
                        Line(Household.Trips, Household.Shop, 1, 24000000000000.0));
        Saved<TExpense>({{"Account", Household.Cash}, {"TransferDate", today - 10}},
                        Line(Household.Bread, Household.Shop, 1, 12345678901234.56));
        GetNotifier().Notify({});
    }
    // "Метки" ticked by a click on it, as a person does.
    void TickMarks(TfrmGraph *graph, const QString &name)
    {
        QStyleOptionButton option;
        option.initFrom(graph->edShowLabels);
        const QRect box = graph->edShowLabels->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option,
                                                                       graph->edShowLabels);
        QTest::mouseClick(graph->edShowLabels, Qt::LeftButton, {}, box.center());
        WindowTest::PumpEvents(50);
        if (!graph->edShowLabels->isChecked() || !graph->Settings()->ShowLabels)
            Findings << name + QStringLiteral(": a click on \"Метки\" does not tick it");
    }
    // The child window's command of its system menu (its title bar's button), as a click on it.
    static void TriggerWindowCommand(QMdiSubWindow *sub, const QString &command)
    {
        for (QAction *a : sub->systemMenu()->actions())
            if (a->text().remove(QLatin1Char('&')) == command && a->isEnabled() && a->isVisible()) {
                a->trigger();
                WindowTest::PumpEvents(50);
                return;
            }
        ADD_FAILURE() << sub->windowTitle().toStdString() << " offers no " << command.toStdString();
    }
    static QString FormIdOf(const TfrmUnique *f)
    {
        return f && f->Registration() ? f->Registration()->Id : QStringLiteral("(unregistered)");
    }
    void Find(const QStringList &found)
    {
        Findings << found;
    }
    QList<TfrmUnique *> NewForms(const QList<TfrmUnique *> &before) const
    {
        QList<TfrmUnique *> made;
        for (TfrmUnique *f : GetFormManager().AllInstances())
            if (!before.contains(f))
                made << f;
        return made;
    }
    // Menu items in their order, each once.
    QList<QAction *> MenuActions() const
    {
        return WindowSweep::MenuActions(window->mmMain);
    }
    static ChartSweep::TBorderKind BorderOf(const TfrmUnique *form)
    {
        for (const TUVLChartAndTileSweepBorder &b : UVLChartAndTileSweepBorders)
            if (FormIdOf(form) == QLatin1String(b.FormId))
                return b.Border;
        return dynamic_cast<const TfrmCard *>(form) ? ChartSweep::bkSingle : ChartSweep::bkSizeable;
    }

    QAction *MenuAction(const QString &name) const
    {
        for (QAction *a : MenuActions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
    // The report dialog of the menu item, its filter over the household's last two months,
    // in roubles, dollars bought, bread for the prices: what a user fills in before its chart.
    TfrmReportDlg *OpenReportDialog(const QString &action)
    {
        QAction *item = MenuAction(action);
        if (!item) {
            ADD_FAILURE() << action.toStdString() << " is in no menu";
            return nullptr;
        }
        const QList<TfrmUnique *> before = GetFormManager().AllInstances();
        item->trigger();
        WindowTest::PumpEvents(50);
        const QList<TfrmUnique *> made = NewForms(before);
        auto *dlg = made.isEmpty() ? nullptr : dynamic_cast<TfrmReportDlg *>(made.first());
        if (!dlg) {
            ADD_FAILURE() << action.toStdString() << " opens no report dialog";
            return nullptr;
        }
        TCoatedObject *filter = dlg->GetFilter();
        if (TDateRange *range = ReportDialogRun::RangeOf(filter)) {
            range->SetAttrValue("DateRangeType", qint32(drtCustom));
            range->SetAttrValue("BeginDate", Date() - 61);
            range->SetAttrValue("EndDate", Date());
        }
        const std::pair<const char *, TId> fields[] = {{"MoneyType", Household.Rub},
                                                       {"SellMoneyType", Household.Rub},
                                                       {"BuyMoneyType", Household.Usd},
                                                       {"Comm", Household.Bread}};
        for (const auto &[field, value] : fields)
            if (filter->FindAttr(QLatin1String(field)) >= 0)
                filter->SetAttrValue(QLatin1String(field), value);
        WindowTest::PumpEvents();
        return dlg;
    }
    // The chart window the dialog's График opens as a click on it does: the dialog in front.
    TfrmGraph *OpenChartWindow(TfrmReportDlg *dlg, const QString &formId)
    {
        ReportDialogRun::Activate(*window, window->MdiArea(), dlg);
        try {
            dlg->RunGraph();
        } catch (const Exception &e) {
            ADD_FAILURE() << dlg->windowTitle().toStdString() << ": График stops with \"" << e.Message().toStdString()
                          << "\"";
            return nullptr;
        }
        WindowTest::PumpEvents(50);
        const QList<TfrmUnique *> graphs = GetFormManager().FindInstances(formId, dlg->Key());
        auto *graph = graphs.size() == 1 ? dynamic_cast<TfrmGraph *>(graphs.first()) : nullptr;
        if (!graph)
            ADD_FAILURE() << dlg->windowTitle().toStdString() << ": График opens no window " << formId.toStdString();
        return graph;
    }
    static void Shot(QWidget *w, const QString &name)
    {
        const QString dir = QStringLiteral("/tmp/velmora-chart-sweep");
        QDir().mkpath(dir);
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // The chart window's texts as it opens and maximised, each grabbed.
    void CheckChartWindow(TfrmGraph *graph, const QString &name)
    {
        Shot(graph->SubWindow() ? static_cast<QWidget *>(graph->SubWindow()) : graph, name);
        Find(ChartSweep::ChartWindowFindings(graph, name));
        if (QMdiSubWindow *sub = graph->SubWindow()) {
            sub->showMaximized();
            WindowTest::PumpEvents(50);
            Shot(sub, name + QStringLiteral(" maximised"));
            Find(ChartSweep::ChartWindowFindings(graph, name + QStringLiteral(" maximised")));
        }
    }
    // The chart window a card's menu item opens. One that asks for a period first gets its
    // date-range dialog accepted with the dates it offers, the poll that closes boxes held meanwhile.
    TfrmGraph *OpenCardChart(QAction *item, const QString &name, bool asksPeriod)
    {
        const QList<TfrmUnique *> before = GetFormManager().AllInstances();
        std::optional<WindowTest::TDialogAnswerer> answers;
        if (asksPeriod) {
            ModalPoll.stop();
            answers.emplace().Then([&name](QWidget *w) {
                if (auto *dlg = qobject_cast<TfrmDateRangeDlg *>(w)) {
                    WindowTest::Click(dlg->btnOk);
                    return;
                }
                ADD_FAILURE() << name.toStdString() << ": asks " << w->windowTitle().toStdString()
                              << " instead of the period";
                WindowTest::TDialogAnswerer::CloseDialog(w);
            });
        }
        item->trigger();
        WindowTest::PumpEvents(50);
        if (answers && !answers->AllAnswered())
            ADD_FAILURE() << name.toStdString() << ": asks no period";
        answers.reset();
        ModalPoll.start();
        TfrmGraph *graph = nullptr;
        for (TfrmUnique *f : NewForms(before))
            if (auto *g = dynamic_cast<TfrmGraph *>(f))
                graph = g;
        if (!graph)
            ADD_FAILURE() << name.toStdString() << " opens no chart window";
        return graph;
    }

};

} // namespace

// Every window of the menus lies within the main window's area and has its border.
TEST_P(ChartAndTileSweep, EveryWindowOfTheMenusLiesInItsAreaWithItsBorder)
{
    ASSERT_TRUE(window);
    static const QStringList noWindow{"miExit", "aWindowCascade", "aWindowTileVertical", "aWindowTileHorizontal",
                                      "aWindowMinimizeAll", "aWindowCloseAll", "aHelpContents", "aAbout"};
    int windows = 0;
    for (QAction *action : MenuActions()) {
        if (noWindow.contains(action->objectName()) || !action->isEnabled())
            continue;
        const QList<TfrmUnique *> before = GetFormManager().AllInstances();
        // A window that asks first (closed by the poll) opens nothing and says so by a silent abort.
        try {
            action->trigger();
        } catch (...) {
        }
        WindowTest::PumpEvents(50);
        const QList<TfrmUnique *> made = NewForms(before);
        if (made.isEmpty())
            continue;
        TfrmUnique *form = made.first();
        const QString id = FormIdOf(form);
        ++windows;
        if (QMdiSubWindow *sub = form->SubWindow())
            Find(ChartSweep::FrameFindings(sub, BorderOf(form), Screen() + QLatin1Char(' ') + id));
        for (const QString &f : WindowSweep::OutOfSightFindings(form))
            Findings << Screen() + QLatin1Char(' ') + id + QStringLiteral(": ") + f;
        for (TfrmUnique *f : NewForms(before))
            f->ForceClose();
        WindowTest::PumpEvents();
    }
    EXPECT_GE(windows, 39);
    Report();
}

// Every report dialog of the menus, as it opens in the main window, shows each of its pages'
// options, fields and labels apart from one another and whole.
TEST_P(ChartAndTileSweep, EveryReportDialogShowsItsOptionsApartAndWhole)
{
    ASSERT_TRUE(window);
    int dialogs = 0;
    for (QAction *action : MenuActions()) {
        if (!action->isEnabled() || action->menu())
            continue;
        const QList<TfrmUnique *> before = GetFormManager().AllInstances();
        if (!GetFormManager().FindRegInfo(TfrmMain::FormIdOfAction(action->objectName())))
            continue;
        try {
            action->trigger();
        } catch (...) {
        }
        WindowTest::PumpEvents(50);
        for (TfrmUnique *f : NewForms(before)) {
            auto *dlg = dynamic_cast<TfrmReportDlg *>(f);
            if (!dlg)
                continue;
            ++dialogs;
            const QString name = Screen() + QLatin1Char(' ') + FormIdOf(dlg);
            QList<QTabWidget *> tabs = dlg->findChildren<QTabWidget *>();
            tabs.prepend(nullptr);
            for (QTabWidget *pages : std::as_const(tabs))
                for (int i = 0; i < (pages ? pages->count() : 1); ++i) {
                    if (pages && !pages->isVisible())
                        continue;
                    if (pages)
                        pages->setCurrentIndex(i);
                    WindowTest::PumpEvents();
                    const QString page = pages ? QStringLiteral(" page %1").arg(i + 1) : QString();
                    Shot(dlg->SubWindow() ? static_cast<QWidget *>(dlg->SubWindow()) : dlg, name + page);
                    for (const QStringList &found : {WindowSweep::OverlapFindings(dlg), WindowSweep::CutTextFindings(dlg),
                                                     WindowSweep::CutFieldFindings(dlg), WindowSweep::OutOfSightFindings(dlg)})
                        for (const QString &finding : found)
                            Findings << name + page + QStringLiteral(": ") + finding;
                }
        }
        for (TfrmUnique *f : NewForms(before))
            f->ForceClose();
        WindowTest::PumpEvents();
    }
    EXPECT_GE(dialogs, 12);
    Report();
}

// Every chart window a report dialog opens shows its axis labels, legend entries and the
// captions of its panels whole, as it opens and maximised.
TEST_P(ChartAndTileSweep, EveryChartWindowShowsItsTextsWhole)
{
    ASSERT_TRUE(window);
    AddManyArticlesAndShops();
    for (const TUVLChartAndTileSweepChart &c : UVLChartAndTileSweepCharts) {
        const QString name = Screen() + QLatin1Char(' ') + QLatin1String(c.Action);
        TfrmReportDlg *dlg = OpenReportDialog(QLatin1String(c.Action));
        if (!dlg)
            continue;
        if (TfrmGraph *graph = OpenChartWindow(dlg, QLatin1String(c.GraphFormId)))
            CheckChartWindow(graph, name);
        for (TfrmUnique *f : GetFormManager().AllInstances())
            f->ForceClose();
        WindowTest::PumpEvents();
    }
    Report();
}

// Every chart's value axis shows its labels whole, 14-digit ones of the remains and prices too,
// as the chart opens, with "Метки" ticked (the axis widened for the marks) and maximised.
TEST_P(ChartAndTileSweep, EveryChartsAxisShowsFourteenDigitLabelsWhole)
{
    ASSERT_TRUE(window);
    AddFourteenDigitSums();

    QStringList longLabels; // the charts with a label of 14 digits on their axis
    for (const TUVLChartAndTileSweepChart &c : UVLChartAndTileSweepCharts) {
        const QString name = Screen() + QLatin1Char(' ') + QLatin1String(c.Action);
        TfrmReportDlg *dlg = OpenReportDialog(QLatin1String(c.Action));
        TfrmGraph *graph = dlg ? OpenChartWindow(dlg, QLatin1String(c.GraphFormId)) : nullptr;
        if (QMdiSubWindow *sub = graph ? graph->SubWindow() : nullptr) {
            QChart *chart = graph->frGraph->chChart->chart();
            const auto check = [&](const QString &state) {
                for (const TChartText &t : SettledChartTexts(chart))
                    if (!t.Text.contains(QLatin1Char('.')) &&
                        QString(t.Text).remove(QRegularExpression(QStringLiteral("\\D"))).size() >= 14)
                        longLabels << QLatin1String(c.Action);
                Shot(sub, QStringLiteral("axis ") + name + state);
                Find(ChartSweep::CutValueAxisLabelFindings(chart, name + state));
            };
            check(QString());
            TickMarks(graph, name);
            check(QStringLiteral(" with marks"));
            TriggerWindowCommand(sub, QStringLiteral("Maximize"));
            check(QStringLiteral(" maximised with marks"));
        }
        for (TfrmUnique *f : GetFormManager().AllInstances())
            f->ForceClose();
        WindowTest::PumpEvents();
    }
    for (const char *action : {"aAccountRemainsReport", "aPriceDynamicsReport"})
        EXPECT_TRUE(longLabels.contains(QLatin1String(action))) << action << "'s axis shows no label of 14 digits";
    Report();
}

// The charts a saved borrowing's card and a saved budget's expense line open show their
// texts whole, as they open and maximised.
TEST_P(ChartAndTileSweep, EveryCardsChartWindowShowsItsTextsWhole)
{
    ASSERT_TRUE(window);
    const auto openCard = [this](const QString &formId, TId id) {
        ReportDialogRun::Activate(*window, window->MdiArea(), nullptr);
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(GetFormManager(), formId, id, nullptr, &card);
        WindowTest::PumpEvents(50);
        return card;
    };
    // The card left as it was before the chart: the area hands a closed maximised window's
    // state on to the next, and the next chart would open maximised.
    const auto closeCharts = [this] {
        for (TfrmUnique *f : GetFormManager().AllInstances())
            if (dynamic_cast<TfrmGraph *>(f))
                f->ForceClose();
        WindowTest::PumpEvents();
        for (QMdiSubWindow *sub : window->MdiArea()->subWindowList())
            if (sub->isMaximized())
                sub->showNormal();
        WindowTest::PumpEvents();
    };

    auto *credit = dynamic_cast<TfrmCreditCard *>(openCard(QStringLiteral("BorrowingCard"), Household.Borrowing));
    ASSERT_TRUE(credit) << "the borrowing's card does not open";
    for (QAction *item : {credit->miBalanceGraph, credit->miPaymentGraph}) {
        const QString name = Screen() + QStringLiteral(" BorrowingCard ") + item->objectName();
        ReportDialogRun::Activate(*window, window->MdiArea(), credit);
        if (TfrmGraph *graph = OpenCardChart(item, name, true))
            CheckChartWindow(graph, name);
        closeCharts();
    }
    credit->ForceClose();
    WindowTest::PumpEvents();

    auto *budget = dynamic_cast<TfrmBudgetCard *>(openCard(QStringLiteral("BudgetCard"), Household.Budget));
    ASSERT_TRUE(budget) << "the budget's card does not open";
    budget->pcBudget->setCurrentWidget(budget->tsExpenses);
    WindowTest::PumpEvents();
    // The household's line over the bread, its total opened as a click on its box does.
    TBudgetLines *lines = budget->frExpenses->Lines();
    for (int i = 0; i < lines->Count(); ++i)
        if (lines->GetLine(i)->GetIsExpandable())
            lines->GetLine(i)->SetAttrValue("Expanded", true);
    WindowTest::PumpEvents();
    TBudgetGrid *grid = budget->frExpenses->Grid;
    const QString lineName = QStringLiteral("Продукты и хозяйственные товары");
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (grid->LineAt(row) && grid->LineAt(row)->GetName() == lineName)
            grid->setCurrentIndex(grid->model()->index(row, 1));
    ASSERT_TRUE(grid->CurrentLine() && grid->CurrentLine()->GetName() == lineName)
        << "the budget shows no line " << lineName.toStdString();
    int charts = 0;
    for (QAction *sub : budget->frExpenses->pmReport->actions()) {
        if (!sub->menu())
            continue;
        for (QAction *item : sub->menu()->actions()) {
            if (!dynamic_cast<TBudgetLineReportGraphItem *>(item))
                continue;
            ++charts;
            const QString name = Screen() + QStringLiteral(" BudgetCard line ") + QString::number(charts);
            ReportDialogRun::Activate(*window, window->MdiArea(), budget);
            if (TfrmGraph *graph = OpenCardChart(item, name + QStringLiteral(" (") + sub->text() + QLatin1Char(')'), false))
                CheckChartWindow(graph, name);
            closeCharts();
        }
    }
    EXPECT_GE(charts, 1) << "the budget line's report menu offers no chart";
    Report();
}

// With "Метки" ticked every bar of a chart has its value's mark, never over another bar, or the
// chart tells how many marks it left out: the charts of the remains and of incomes and expenses,
// with 14-digit sums and a remains of nought among them.
TEST_P(ChartAndTileSweep, EveryBarHasItsMarkOrTheChartTellsTheHidden)
{
    ASSERT_TRUE(window);
    AddFourteenDigitSums();
    for (const TUVLChartAndTileSweepChart &c : UVLChartAndTileSweepCharts) {
        if (QLatin1String(c.Action) != QLatin1String("aIncomeExpenseDynamicsReport") &&
            QLatin1String(c.Action) != QLatin1String("aAccountRemainsReport"))
            continue;
        const QString name = Screen() + QLatin1Char(' ') + QLatin1String(c.Action);
        TfrmReportDlg *dlg = OpenReportDialog(QLatin1String(c.Action));
        TfrmGraph *graph = dlg ? OpenChartWindow(dlg, QLatin1String(c.GraphFormId)) : nullptr;
        if (QMdiSubWindow *sub = graph ? graph->SubWindow() : nullptr) {
            TickMarks(graph, name);
            for (const QString &state : {QString(), QStringLiteral(" maximised")}) {
                if (!state.isEmpty())
                    TriggerWindowCommand(sub, QStringLiteral("Maximize"));
                QChart *chart = graph->frGraph->chChart->chart();
                SettledChartTexts(chart);
                Shot(sub, QStringLiteral("marks ") + name + state);
                const QList<TGraph *> graphs = graph->Builder()->ActiveGraphs();
                Find(MissingMarkFindings(chart, graphs, name + state));
                Find(MarkOverOtherBarFindings(chart, graphs, name + state));
            }
        }
        for (TfrmUnique *f : GetFormManager().AllInstances())
            f->ForceClose();
        WindowTest::PumpEvents();
    }
    Report();
}

// A window of a fixed size opened while the others are maximised stands in front of them with its
// frame and title bar, inside the area: the exchange rates' dialog from the menu, and the budget
// card's "Добавление бюджетной группы".
TEST_P(ChartAndTileSweep, AFixedSizeWindowOpenedAmongMaximisedOnesStandsFramedInFront)
{
    ASSERT_TRUE(window);
    QMdiArea *area = window->MdiArea();
    const auto opened = [this](const QList<TfrmUnique *> &before, const std::function<void()> &open) {
        open();
        WindowTest::PumpEvents(50);
        const QList<TfrmUnique *> made = NewForms(before);
        return made.isEmpty() ? nullptr : made.last();
    };
    const auto maximised = [](TfrmUnique *form) {
        form->SetWindowState(2);
        WindowTest::PumpEvents(50);
        return form->SubWindow() && form->SubWindow()->isMaximized();
    };
    const auto framedInFront = [&](TfrmUnique *form, const QString &name) {
        QMdiSubWindow *sub = form ? form->SubWindow() : nullptr;
        ASSERT_TRUE(sub) << name.toStdString() << " opens no child window";
        Shot(window, name);
        EXPECT_FALSE(sub->isMaximized()) << name.toStdString() << " stands maximised at its own size";
        EXPECT_EQ(area->activeSubWindow(), sub) << name.toStdString() << " is not the active window";
        EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), sub) << name.toStdString() << " is not in front";
        EXPECT_TRUE(area->viewport()->rect().contains(sub->geometry())) << name.toStdString() << " lies outside the area";
        // Its title bar above it, inside its frame.
        EXPECT_GE(form->geometry().top(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub))
            << name.toStdString() << " has no title bar";
    };

    TfrmUnique *list = opened(GetFormManager().AllInstances(), [this] { window->aAccounts->trigger(); });
    ASSERT_TRUE(list && maximised(list)) << "the accounts list does not open maximised";
    const QString rates = Screen() + QStringLiteral(" MoneyTypeRateDynamicsReportDlg among maximised");
    framedInFront(opened(GetFormManager().AllInstances(), [this] { window->aMoneyTypeRateDynamicsReport->trigger(); }),
                  rates);
    for (TfrmUnique *f : GetFormManager().AllInstances())
        f->ForceClose();
    WindowTest::PumpEvents();

    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(GetFormManager(), QStringLiteral("BudgetCard"), Household.Budget, nullptr, &card);
    WindowTest::PumpEvents(50);
    auto *budget = dynamic_cast<TfrmBudgetCard *>(card);
    ASSERT_TRUE(budget && maximised(budget)) << "the budget's card does not open maximised";
    budget->pcBudget->setCurrentWidget(budget->tsExpenses);
    WindowTest::PumpEvents();
    TBudgetGrid *grid = budget->frExpenses->Grid;
    grid->setCurrentIndex(grid->model()->index(0, 1));
    WindowTest::PumpEvents();
    ASSERT_TRUE(budget->frExpenses->aAddChildNode->isEnabled()) << "the budget's first line takes no group";
    framedInFront(opened(GetFormManager().AllInstances(), [budget] { budget->frExpenses->aAddChildNode->trigger(); }),
                  Screen() + QStringLiteral(" BudgetNodeChildAddCard among maximised"));
}

// A chart window restored after it was maximised lies inside the main window's area, in the orders a
// person meets it: opened, maximised and restored; opened from a maximised dialog (the area opens it
// maximised) and restored; opened again after it was closed maximised, and restored.
TEST_P(ChartAndTileSweep, ARestoredChartWindowLiesInsideTheArea)
{
    ASSERT_TRUE(window);
    QMdiArea *area = window->MdiArea();
    for (const TUVLChartAndTileSweepChart &c : UVLChartAndTileSweepCharts) {
        if (QLatin1String(c.Action) != QLatin1String("aIncomeExpenseDynamicsReport") &&
            QLatin1String(c.Action) != QLatin1String("aAccountRemainsReport"))
            continue;
        for (int order = 0; order < 3; ++order) {
            const QString name = Screen() + QLatin1Char(' ') + QLatin1String(c.Action) + QStringLiteral(" order ") +
                                 QString::number(order + 1);
            TfrmReportDlg *dlg = OpenReportDialog(QLatin1String(c.Action));
            if (!dlg)
                continue;
            if (order == 1)
                dlg->SetWindowState(2);
            WindowTest::PumpEvents(50);
            TfrmGraph *graph = OpenChartWindow(dlg, QLatin1String(c.GraphFormId));
            if (graph && order == 2) {
                // Maximised and closed; the dialog restored, the chart opened again.
                if (!graph->SubWindow()->isMaximized())
                    TriggerWindowCommand(graph->SubWindow(), QStringLiteral("Maximize"));
                graph->ForceClose();
                WindowTest::PumpEvents(50);
                if (dlg->SubWindow()->isMaximized())
                    dlg->SubWindow()->showNormal();
                WindowTest::PumpEvents(50);
                graph = OpenChartWindow(dlg, QLatin1String(c.GraphFormId));
            }
            if (QMdiSubWindow *sub = graph ? graph->SubWindow() : nullptr) {
                if (!sub->isMaximized())
                    TriggerWindowCommand(sub, QStringLiteral("Maximize"));
                TriggerWindowCommand(sub, QStringLiteral("Restore"));
                Shot(window, QStringLiteral("restored ") + name);
                EXPECT_FALSE(sub->isMaximized()) << name.toStdString();
                const QRect place = sub->geometry();
                EXPECT_TRUE(area->viewport()->rect().contains(place))
                    << name.toStdString() << ": the restored chart lies at " << place.x() << "," << place.y() << " "
                    << place.width() << "x" << place.height() << " in an area of " << area->viewport()->width() << "x"
                    << area->viewport()->height();
            }
            for (TfrmUnique *f : GetFormManager().AllInstances())
                f->ForceClose();
            WindowTest::PumpEvents();
            for (QMdiSubWindow *sub : area->subWindowList())
                sub->showNormal();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ChartAndTileSweep, ::testing::Values(QSize(1280, 800), QSize(1024, 700)),
                         &TMainWindowOnScreenTest::ScreenName);
