// Every printed report, each template of the program at least once, over a household with
// real-length names and sums, as the report dialogs make them: every text whole in its box
// as the preview, the printer and PDF files draw it, and laid out alike on all three.

#include "../Classes/FinanceTestEnv.h"
#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "RealisticHousehold.h"
#include "ReportDialogRun.h"
#include "ReportLayoutCheck.h"
#include "ReportPdfText.h"
#include "ReportPdfWords.h"
#include "TestFirebirdServer.h"
#include "UKCurrentUser.h"
#include "UKDateRange.h"
#include "UKFormSettings.h"
#include "UVLAccountRemainsReportData.h"
#include "UVLDM.h"
#include "UVLExpensePlanReport.h"
#include "UVLIncomeExpenseByReferenceReportData.h"
#include "UVLIncomeExpenseReportDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <functional>

namespace {

// The template's base name of a report made from a file ("Reports\CashFlowReport.frf").
QString PrintedReportsSweepTemplate(const TFreeRepBasedReport &report)
{
    return QFileInfo(QString(report.SettingsKey()).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName();
}

// Where the texts drawn at resolution B differ from those drawn at A by more than half
// of a millimetre, or are other texts.
QStringList PrintedReportsSweepLayoutDifferences(const TPreparedPage &page, int a, int b)
{
    QStringList differences;
    for (const TPreparedItem &item : page.Items) {
        if (item.Kind != TReportItemKind::Text)
            continue;
        const QList<ReportLayout::TRun> first = ReportLayout::PaintedRuns(page, item, a);
        const QList<ReportLayout::TRun> second = ReportLayout::PaintedRuns(page, item, b);
        const auto describe = [](const QList<ReportLayout::TRun> &runs) {
            QStringList texts;
            for (const ReportLayout::TRun &run : runs)
                texts << QStringLiteral("\"%1\" at %2,%3").arg(run.Text).arg(run.Rect.left(), 0, 'f', 2).arg(run.Rect.top(), 0, 'f', 2);
            return texts.join(QStringLiteral(", "));
        };
        bool same = first.size() == second.size();
        for (qsizetype i = 0; same && i < first.size(); ++i)
            same = first.at(i).Text == second.at(i).Text &&
                   std::abs(first.at(i).Rect.left() - second.at(i).Rect.left()) <= 0.5 &&
                   std::abs(first.at(i).Rect.top() - second.at(i).Rect.top()) <= 0.5;
        if (!same)
            differences << QStringLiteral("%1 dpi: %2; %3 dpi: %4").arg(a).arg(describe(first)).arg(b).arg(describe(second));
    }
    return differences;
}

} // namespace

class PrintedReportsSweep : public TFinanceDbTest, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        TFinanceDbTest::SetUp();
        if (HasFatalFailure())
            return;
        Household = RealisticHousehold::Make();
        // The widest money signs a household writes, four letters, and money types named at length.
        for (const auto &[id, name, sign] : {std::tuple{Household.Rub, "Российский рубль семейный расчёт", "ГРВН"},
                                             std::tuple{Household.Usd, "Доллар США наличные накопления", "USD$"}}) {
            TMoneyType money;
            money.LoadById(id);
            money.SetAttrValue("Name", QString::fromUtf8(name));
            money.SetAttrValue("Sign", QString::fromUtf8(sign));
            money.Save();
        }
        const TId tenge = RealisticHousehold::Saved<TMoneyType>(
            {{"Name", "Казахстанский тенге на поездки"}, {"Sign", "МШЖЩ"}, {"Code", "KZT"}});
        RealisticHousehold::Saved<TMoneyTypeRate>(
            {{"BuyMoneyType", tenge}, {"SellMoneyType", Household.Rub}, {"RateDate", Date() - 60}, {"Rate", 0.18}});
        TCommodity bread;
        bread.LoadById(Household.Bread);
        bread.SetAttrValue("UnitType", RealisticHousehold::Saved<TUnitType>(
                                           {{"Name", "Упаковка из нескольких штук"}, {"ShortName", "упаковка"}}));
        bread.Save();
        const TDateTime today = Date();
        // Dollars bought yesterday at 91,75 and held while the dollar rose to 92,50 today: the cash
        // flow in roubles shows a rate difference of 1 000 x 0,75 = 750,00 after today's rows.
        RealisticHousehold::Saved<TMoneyExchange>(
            {{"CalcField", qint32(mecfRate)}, {"Source", Household.Card}, {"Dest", Household.Dollars},
             {"SourceAmount", 91750}, {"DestAmount", 1000}, {"Comm", Household.Move},
             {"TradePlace", Household.Bank}, {"ExchangeDate", today - 1}});
        // Accounts with the long names a person gives, one word longer than a narrow column.
        const TId purses = RealisticHousehold::Saved<TAccountGroup>({{"Name", "Сбережения и вклады семьи"}});
        for (const char *name : {"Зарплатная карта Сергея в банке Восток", "Сберегательный счет в Промышленном банке"})
            RealisticHousehold::Saved<TIncome>(
                {{"Account", RealisticHousehold::SaveAccount(QString::fromUtf8(name), Household.Rub, purses)},
                 {"TransferDate", today}},
                RealisticHousehold::Line(Household.Salary, Household.Bank, 1, 1234567.89));
        // Sums of seven and fourteen digits in each money type: an income of 12 345 678 901 234,56 and an
        // expense of 1 999 999,98 + 129 112,30 = 2 129 112,28 in tenge, expenses of 340 485,89 in dollars
        // and 1 450 211,11 in roubles.
        const TId tengeAccount = RealisticHousehold::SaveAccount(QStringLiteral("Тенговый счёт для поездок по Казахстану"),
                                                                 tenge, purses);
        RealisticHousehold::Saved<TIncome>({{"Account", tengeAccount}, {"TransferDate", today}},
                                           RealisticHousehold::Line(Household.Salary, Household.Bank, 1,
                                                                    12345678901234.56));
        RealisticHousehold::Saved<TExpense>(
            {{"Account", tengeAccount}, {"TransferDate", today}},
            RealisticHousehold::Lines<TExpense>(
                RealisticHousehold::Line(Household.Trips, Household.Shop, 1, 1999999.98),
                RealisticHousehold::Line(Household.Interest, Household.Bank, 1, 129112.30)));
        RealisticHousehold::Saved<TExpense>({{"Account", Household.Dollars}, {"TransferDate", today}},
                                            RealisticHousehold::Line(Household.Trips, Household.Shop, 1, 340485.89));
        RealisticHousehold::Saved<TExpense>({{"Account", Household.Card}, {"TransferDate", today}},
                                            RealisticHousehold::Line(Household.Trips, Household.Shop, 1, 1450211.11));
        SaveLongestNames(today, purses);
        SetCurrentUserId(Household.User);
        SetSettingsUserId(Household.User);
        dm = std::make_unique<TDM>();
        caught = std::make_unique<TCaughtExceptions>();
        ShowMdiHost(1000, 720);
        AssociateFormSettings<TfrmReportDlg, TReportDlgSettings>(manager);
        AssociateFormSettings<TfrmIncomeExpenseReportDlg, TIncomeExpenseReportDlgSettings>(manager);
        RegisterProgramForms({"AccountMultiPickList", "CommodityMultiPickList", "OrganizationMultiPickList",
                              "UserVLMultiPickList", "MoneyTypeMultiPickList", "CashFlowReportDlg",
                              "AccountRemainsReportDlg", "AccountBalanceReportDlg", "IncomeExpenseDynamicsReportDlg",
                              "IncomeExpenseDetailedReportDlg", "IncomeExpenseByOrganizationReportDlg",
                              "IncomeExpenseByUserVLReportDlg", "IncomeExpenseByCommReportDlg",
                              "IncomeExpenseByAccountReportDlg", "MoneyTypeRateDynamicsReportDlg",
                              "PriceDynamicsReportDlg", "CreditReportDlg"});
    }
    void TearDown() override
    {
        CloseAllForms();
        for (TfrmUnique *f : GetFormManager().AllInstances())
            f->ForceClose();
        WindowTest::PumpEvents();
        if (caught) {
            EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        }
        caught.reset();
        dm.reset();
        SetCurrentUserId(0);
        SetSettingsUserId(0);
        TFinanceDbTest::TearDown();
    }

    // Names of 53 to 60 characters, with blanks and without, in every kind of column: articles,
    // organizations, accounts, credits; a money type signed "€€€€"; a ten-digit expense and
    // fourteen-digit sums in roubles on the plan and a credit. The plan's lines: 12 x 89,90 = 1 078,80 and
    // 1 x 12 345 678 901 234,56, together 12 345 678 902 313,36.
    void SaveLongestNames(TDateTime today, TId purses)
    {
        using RealisticHousehold::Saved;
        const TId guild = Saved<TOrganization>({{"Name", "ТорговыйДомСеверныхПромысловИРемесленныхМастерскихКарелии"}});
        const TId agency = Saved<TOrganization>({{"Name", "Туристическое агентство «Дальние страны и близкие берега»"}});
        Gifts = Saved<TCommodity>({{"Name", "Подарки и переводы родственникам на праздники и дни рождения"}});
        const TId fees = Saved<TCommodity>({{"Name", "КомиссииИСборыЗаМеждународныеПереводыИОбменВалютыВБанках"}});
        const TId euro = Saved<TMoneyType>({{"Name", "Евро на поездки по Европе летом"}, {"Sign", "€€€€"}, {"Code", "EUR"}});
        Saved<TMoneyTypeRate>({{"BuyMoneyType", euro}, {"SellMoneyType", Household.Rub}, {"RateDate", today - 60}, {"Rate", 99.5}});
        const TId roubles = RealisticHousehold::SaveAccount(
            QStringLiteral("ЗарплатнаяКартаСергеяНиколаевичаВБанкеВостокНаКаждыйДень"), Household.Rub, purses);
        const TId euros = RealisticHousehold::SaveAccount(
            QStringLiteral("Валютный счёт семьи для поездок по Европе и летних отпусков"), euro, purses);
        Saved<TExpense>({{"Account", roubles}, {"TransferDate", today - 3}},
                        RealisticHousehold::Lines<TExpense>(
                            RealisticHousehold::Line(Gifts, guild, 1, 1234567890.12),
                            RealisticHousehold::Line(fees, agency, 3, 1234.5,
                                                     QStringLiteral("Переводы родственникам за границу к праздникам"))));
        Saved<TExpense>({{"Account", euros}, {"TransferDate", today - 2}},
                        RealisticHousehold::Line(fees, guild, 1, 7654321.09));
        RealisticHousehold::SaveCredit<TBorrowing>(QStringLiteral("ИпотекаНаКвартируВНовомДомеНаБерегуОзераСоСтавкойПоДоговору"),
                                                   roubles, guild, Household.Move, Household.Interest, today,
                                                   12345678901234.56, 1234567.89, 123456.78);
        RealisticHousehold::SaveCredit<TLending>(QStringLiteral("Заём брату на первый взнос за квартиру в новом доме у реки"),
                                                 euros, agency, Household.Move, Household.Interest, today, 7654321.09,
                                                 765432.1, 76543.21);
        TExpensePlan plan;
        plan.LoadById(Household.ExpensePlan);
        plan.Items->LoadAll();
        RealisticHousehold::Line(Household.Trips, guild, 1, 12345678901234.56)(plan);
        plan.Save();
    }

    // The dialog of the form id over the month up to a week ahead, in roubles, with what Setup adds.
    TfrmReportDlg *OpenReport(const QString &formId, const std::function<void(TCoatedObject *)> &setup)
    {
        TfrmReportDlg *dlg = nullptr;
        manager.OpenForm(formId, QString(), nullptr, dlg);
        WindowTest::PumpEvents();
        if (!dlg)
            return nullptr;
        TCoatedObject *filter = dlg->GetFilter();
        if (TDateRange *range = ReportDialogRun::RangeOf(filter)) {
            range->SetAttrValue("DateRangeType", qint32(drtCustom));
            range->SetAttrValue("BeginDate", Date() - 30);
            range->SetAttrValue("EndDate", Date() + 7);
        }
        for (const char *moneyType : {"MoneyType", "SellMoneyType"})
            if (filter->FindAttr(QLatin1String(moneyType)) >= 0)
                filter->SetAttrValue(QLatin1String(moneyType), Household.Rub);
        if (setup)
            setup(filter);
        WindowTest::PumpEvents();
        return dlg;
    }

    // Each page at 150 dots per inch, and the PDF file the preview saves, into the shots folder.
    void ShotPages(TFreeRepBasedReport &report, const QString &name)
    {
        for (qsizetype p = 0; p < report.Pages().size(); ++p) {
            const TPreparedPage &page = report.Pages().at(p);
            QImage image(QSize(int(page.Width / 25.4 * 150), int(page.Height / 25.4 * 150)), QImage::Format_RGB32);
            image.setDotsPerMeterX(int(150 / 0.0254 + 0.5));
            image.setDotsPerMeterY(int(150 / 0.0254 + 0.5));
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                PaintPreparedPage(painter, page);
            }
            EXPECT_TRUE(image.save(WindowTest::ShotPath(QStringLiteral("%1-%2.png").arg(name).arg(p + 1), shots.path())));
        }
        report.SavePreparedReport(WindowTest::ShotPath(name + QStringLiteral(".pdf"), shots.path()));
    }

    // Every report of the program made, checked, drawn and saved as PDF and read back.
    void Sweep();

    RealisticHousehold::THousehold Household;
    TId Gifts = 0; // an article bought once at a ten-digit price
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TCaughtExceptions> caught;
};

// The same household on a database of a server: the sums, dates and texts come through the
// network client, and every report prints them as it does from the embedded engine.
class PrintedReportsSweepOnServer : public PrintedReportsSweep
{
protected:
    static void SetUpTestSuite()
    {
        Server = new TTestFirebirdServer;
        StartError = Server->Start();
    }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void ConnectStorage() override
    {
        ASSERT_TRUE(StartError.isEmpty()) << qPrintable(StartError);
        QString path;
        const QString error = Server->RestoreDatabase(QStringLiteral(VELMORA_TEMPLATE_FBK),
                                                      QStringLiteral("sweep-%1.fdb").arg(++Databases), path);
        ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
        Storage->Connect(Server->ServerName(), path, TTestFirebirdServer::User(), Server->Password());
        ASSERT_TRUE(Storage->IsConnected());
    }

    static TTestFirebirdServer *Server;
    static QString StartError;
    static int Databases;
};

TTestFirebirdServer *PrintedReportsSweepOnServer::Server = nullptr;
QString PrintedReportsSweepOnServer::StartError;
int PrintedReportsSweepOnServer::Databases = 0;

TEST_F(PrintedReportsSweep, EveryTemplatePrintsEveryTextWholeAndAlikeOnScreenPaperAndPdf)
{
    Sweep();
}

TEST_F(PrintedReportsSweepOnServer, EveryTemplatePrintsEveryTextWholeFromTheServer)
{
    Sweep();
}

void PrintedReportsSweep::Sweep()
{
    const auto set = [](const char *attr, const TVariant &value) {
        return [attr, value](TCoatedObject *f) { f->SetAttrValue(QLatin1String(attr), value); };
    };
    // Both money types as they are, not converted: the widest sums and the sign beside each.
    const auto asTheyAre = [](TCoatedObject *f) { f->SetAttrValue("MoneyType", TVariant::Null()); };
    struct TCase
    {
        const char *FormId;
        const char *Name;
        std::function<void(TCoatedObject *)> Setup;
        // A text some row of the report shows whole (a kind of row the household must give).
        const char *Shows = nullptr;
        // Sums with their signs, worked out by hand, that the PDF file shows, each as often as listed.
        QStringList Sums = {};
        // Words the PDF file shows whole, each on one line: the ones of a narrow column's texts.
        QStringList Whole = {};
        // Texts the PDF file shows in their order, each in at most so many lines.
        QList<std::pair<QString, int>> Lines = {};
    };
    const TCase cases[] = {
        {"IncomeExpenseDynamicsReportDlg", "DynamicsDays", asTheyAre},
        {"IncomeExpenseDynamicsReportDlg", "DynamicsMonths", set("Groupping", qint32(iedrgMonth))},
        {"IncomeExpenseDetailedReportDlg", "Detailed", asTheyAre, nullptr,
         {"12 345 678 901 234,56 МШЖЩ", "1 999 999,98 МШЖЩ", "340 485,89 USD$", "1 450 211,11 ГРВН"}},
        {"IncomeExpenseDetailedReportDlg", "DetailedWQty",
         [](TCoatedObject *f) {
             f->SetAttrValue("ShowQty", true);
             f->SetAttrValue("ShowRemarks", true);
         },
         "упаковка"},
        {"IncomeExpenseByOrganizationReportDlg", "ByOrganization", asTheyAre},
        {"IncomeExpenseByOrganizationReportDlg", "ByOrganizationGroup", set("Groupping", qint32(ierrgGroup))},
        {"IncomeExpenseByUserVLReportDlg", "ByUser", asTheyAre},
        // The only income in tenge: its row, its group's total and the incomes' total.
        {"IncomeExpenseByCommReportDlg", "ByComm", asTheyAre, "упаковка",
         {"12 345 678 901 234,56 МШЖЩ", "12 345 678 901 234,56 МШЖЩ", "12 345 678 901 234,56 МШЖЩ"}},
        {"IncomeExpenseByCommReportDlg", "ByCommGroup", set("Groupping", qint32(ierrgGroup))},
        {"IncomeExpenseByAccountReportDlg", "ByAccount", asTheyAre},
        {"IncomeExpenseByAccountReportDlg", "ByAccountGroup", set("Groupping", qint32(ierrgGroup))},
        {"AccountBalanceReportDlg", "Balance", asTheyAre},
        {"AccountBalanceReportDlg", "BalanceGroup", set("Groupping", qint32(1))},
        {"AccountRemainsReportDlg", "Remains", set("GroupType", qint32(argtWeeks))},
        {"CashFlowReportDlg", "CashFlow", {}, "Курсовая разница"},
        // The tenge account's movements and its end, 12 345 678 901 234,56 - 2 129 112,28; the dollars'
        // end, 15 000,00 + 1 000,00 - 340 485,89.
        {"CashFlowReportDlg", "CashFlowAsTheyAre", asTheyAre, "USD$",
         {"12 345 678 901 234,56 МШЖЩ", "-2 129 112,28 МШЖЩ", "-340 485,89 USD$", "-1 450 211,11 ГРВН",
          "12 345 676 772 122,28 МШЖЩ", "-324 485,89 USD$"}},
        {"CashFlowReportDlg", "CashFlowMonths", set("GroupType", qint32(3)), "Курсовая разница"},
        {"MoneyTypeRateDynamicsReportDlg", "Rates", set("BuyMoneyType", TVariant(IdToStr(Household.Usd)))},
        {"PriceDynamicsReportDlg", "Prices", set("Comm", Household.Bread)},
        {"PriceDynamicsReportDlg", "PricesLong", set("Comm", Gifts)},
        // The names' column keeps what the figures' columns (14 digits, in bold in the totals) leave.
        // Beside fourteen-digit figures the names' column keeps at least 30 mm, a dozen of these letters
        // a line: the 60 letters of the mortgage's name, without blanks, take five lines at most.
        {"CreditReportDlg", "Credits", {}, nullptr, {}, {"Итого", "организации:"},
         {{QStringLiteral("ИпотекаНаКвартируВНовомДомеНаБерегуОзераСоСтавкойПоДоговору"), 5}}},
    };
    QSet<QString> templates;
    const QStringList signs = {QStringLiteral("ГРВН"), QStringLiteral("USD$"), QStringLiteral("МШЖЩ"),
                               QStringLiteral("€€€€")};
    const auto check = [&](TFreeRepBasedReport &report, const QString &name, const char *shows = nullptr,
                           const QStringList &sums = {}, const QStringList &whole = {},
                           const QList<std::pair<QString, int>> &lines = {}) {
        templates << PrintedReportsSweepTemplate(report);
        ASSERT_FALSE(report.Pages().isEmpty());
        if (shows) {
            // Whether whole is what the checks of each page below tell.
            bool shown = false;
            for (const TPreparedPage &page : report.Pages())
                for (const TPreparedItem &item : page.Items)
                    shown = shown || (item.Kind == TReportItemKind::Text && item.Text.contains(QString::fromUtf8(shows)));
            EXPECT_TRUE(shown) << "no row shows \"" << shows << "\"";
        }
        ShotPages(report, QStringLiteral("Printed-%1").arg(name));
        // Read back from the PDF file as a reader gets it: every sum whole on its line, beside its own sign.
        const QStringList texts =
            ReportPdfText::Pages(WindowTest::ShotPath(QStringLiteral("Printed-%1.pdf").arg(name), shots.path()));
        ASSERT_EQ(texts.size(), report.Pages().size()) << texts.join("\f").toStdString();
        // Read back word by word: dates, numbers and signs whole, words broken only when no column
        // holds them, figures of neighbouring columns set apart.
        const QList<QList<ReportPdfWords::TWord>> words =
            ReportPdfWords::Pages(WindowTest::ShotPath(QStringLiteral("Printed-%1.pdf").arg(name), shots.path()));
        ASSERT_EQ(words.size(), report.Pages().size());
        for (qsizetype p = 0; p < words.size(); ++p)
            EXPECT_EQ(ReportPdfWords::Findings(report.Pages().at(p), words.at(p)), QStringList()) << "page " << p + 1;
        QStringList printed;
        for (const QList<ReportPdfWords::TWord> &page : words)
            for (const ReportPdfWords::TWord &word : page)
                printed << word.Text;
        for (const QString &word : whole)
            EXPECT_TRUE(printed.contains(word)) << "\"" << word.toStdString() << "\" is not printed whole on one line";
        for (const auto &[text, most] : lines) {
            // The words that are pieces of the text, top to bottom and left to right, of which a run
            // spells it: the lines that run takes.
            const QString target = QString(text).remove(QLatin1Char(' '));
            int taken = 0;
            for (const QList<ReportPdfWords::TWord> &page : words) {
                QList<ReportPdfWords::TWord> pieces;
                for (const ReportPdfWords::TWord &word : page)
                    if (target.contains(word.Text))
                        pieces << word;
                std::stable_sort(pieces.begin(), pieces.end(), [](const auto &a, const auto &b) {
                    return qRound(a.Rect.top() * 2) != qRound(b.Rect.top() * 2) ? a.Rect.top() < b.Rect.top()
                                                                                : a.Rect.left() < b.Rect.left();
                });
                for (qsizetype i = 0; i < pieces.size() && !taken; ++i) {
                    QString spelled;
                    int rows = 0;
                    double top = -1000;
                    for (qsizetype j = i; j < pieces.size() && target.startsWith(spelled + pieces.at(j).Text); ++j) {
                        spelled += pieces.at(j).Text;
                        if (qAbs(pieces.at(j).Rect.top() - top) > pieces.at(j).Rect.height() / 2)
                            ++rows;
                        top = pieces.at(j).Rect.top();
                        if (spelled == target) {
                            taken = rows;
                            break;
                        }
                    }
                }
            }
            EXPECT_GT(taken, 0) << "\"" << text.toStdString() << "\" is not printed";
            EXPECT_LE(taken, most) << "\"" << text.toStdString() << "\" is printed in " << taken << " lines";
        }
        QList<ReportPdfText::TAmount> found;
        for (qsizetype p = 0; p < texts.size(); ++p) {
            EXPECT_EQ(ReportPdfText::Missing(report.Pages().at(p), texts.at(p), signs), QStringList())
                << "page " << p + 1 << ":\n" << texts.at(p).toStdString();
            found << ReportPdfText::Found(texts.at(p), signs);
        }
        for (const QString &sum : sums) {
            const qsizetype blank = sum.lastIndexOf(QLatin1Char(' '));
            const qsizetype at = found.indexOf(ReportPdfText::TAmount{sum.left(blank), sum.mid(blank + 1)});
            EXPECT_GE(at, 0) << sum.toStdString() << " is not printed whole beside its sign";
            if (at >= 0)
                found.removeAt(at);
        }
        for (qsizetype p = 0; p < report.Pages().size(); ++p) {
            SCOPED_TRACE(testing::Message() << "page " << p + 1);
            const TPreparedPage &page = report.Pages().at(p);
            // The preview and the printer, PDF files, pictures of the pages.
            QStringList findings = ReportLayout::Problems(page);
            for (const int dpi : {1200, 300, 96})
                findings << ReportLayout::CutTextFindings(page, dpi);
            EXPECT_TRUE(findings.isEmpty()) << findings.join("\n").toStdString();
            EXPECT_EQ(PrintedReportsSweepLayoutDifferences(page, 1200, 300), QStringList());
        }
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmReportDlg *dlg = OpenReport(QLatin1String(c.FormId), c.Setup);
        ASSERT_NE(dlg, nullptr);
        TfrmReportPreview *preview = ReportDialogRun::Preview(window, area, dlg);
        if (!preview || !preview->Report()) {
            ADD_FAILURE() << "no report: " << caught->Messages.join("; ").toStdString();
            caught->Messages.clear();
            dlg->ForceClose();
            continue;
        }
        Shot(preview, QStringLiteral("Printed-%1-Preview.png").arg(c.Name));
        check(*preview->Report(), QLatin1String(c.Name), c.Shows, c.Sums, c.Whole, c.Lines);
        dlg->ForceClose();
        WindowTest::PumpEvents();
    }
    // The plan card's print.
    TExpensePlan plan;
    plan.LoadById(Household.ExpensePlan);
    {
        SCOPED_TRACE("ExpensePlan");
        check(*TFreeRepBasedReport::Make<TExpensePlanReport>(plan), QStringLiteral("ExpensePlan"), nullptr,
              {"89,90 ГРВН", "1 078,80 ГРВН", "12 345 678 901 234,56 ГРВН", "12 345 678 901 234,56 ГРВН",
               "12 345 678 902 313,36 ГРВН"});
    }
    // Every template the program has was printed above.
    const QDir folder = QFileInfo(TFileFreeRepTemplate::TemplateFilePath(QStringLiteral("Reports\\Any.frf"))).dir();
    QSet<QString> all;
    for (const QFileInfo &file : folder.entryInfoList({QStringLiteral("*.xml")}, QDir::Files))
        all << file.completeBaseName();
    EXPECT_FALSE(all.isEmpty()) << folder.path().toStdString();
    EXPECT_EQ(all - templates, QSet<QString>());
}
