// The expense list opened offscreen on a household of 100,000 documents
// (VLHouseholdGenerator.h), for all dates and for one month, until its first
// screen is painted; against the same first screen shown the plainest way Qt
// offers: a top-level widget of the list's size holding a tool bar of the
// list's actions, the filter row, a table of the rows, the "Сумма" and
// "Скидка" totals per money type, the lines of the current document and the
// close button, plain Qt widgets over a minimal table model of the fetched
// values. The raw screen reads through the Firebird interface what the list
// reads per open: its first-screen SELECT (a frame of 100 rows), one aggregate
// of both sums per money type and the current document's lines, by
// statements prepared once as the storage keeps its statements; the names the
// rows refer to it reads once beforehand, as the program reads its reference
// books at its start. Both sides are timed alike, real and CPU time, from the
// open to the first screen painted by one grab; closing is not timed. Aim: at
// most 2 times. Before timing, each list's first screen must show the rows SQL
// of its own gives and its totals the raw sums, and the raw screen the list's
// shown rows, totals and lines.
#include "BenchDeleteClosed.h"
#include "BenchRatioReporter.h"
#include "UKCachedIconStyle.h"
#include "UKFormManager.h"
#include "UKSysUtils.h"
#include "UVLDM.h"
#include "UVLExpense.h"
#include "UVLExpenseList.h"
#include "UVLMoneyItemListGrid.h"
#include "UVLMoneyTypeTotalsGridFrame.h"
#include "VLBenchDatabase.h"
#include "FirebirdForcedWrites.h"
#include "VLExpenseListCheck.h"
#include "VLHouseholdGenerator.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>

using namespace Firebird;

namespace {

constexpr int HouseholdDocuments = 100000;
const TDateTime MonthBegin = EncodeDate(2024, 6, 1);
const TDateTime MonthEnd = EncodeDate(2024, 6, 30);
const QString MonthWhere = QStringLiteral("TransferDate >= '2024-06-01' AND TransferDate <= '2024-06-30'");

TVLBenchDatabase *Db = nullptr;
QMdiArea *Area = nullptr;
TRawAttachment *Raw = nullptr;
// The list's own size, which the raw screen takes.
QSize ListSize;

// The household's books start in 2015: a month before them has no expense.
const TDateTime EmptyMonthBegin = EncodeDate(2010, 6, 1);
const TDateTime EmptyMonthEnd = EncodeDate(2010, 6, 30);

// The expense list with its period set before its first load.
template <const TDateTime &Begin, const TDateTime &End>
class TPeriodExpenseList : public TfrmExpenseList
{
public:
    using TfrmExpenseList::TfrmExpenseList;
    std::unique_ptr<TListFilter> CreateFilter() override
    {
        auto filter = std::make_unique<TTransferListFilter>();
        TDateRangeChange change(*filter->DateRangeFilter);
        filter->DateRangeFilter->SetAttrValue("DateRangeType", qint32(drtCustom));
        filter->DateRangeFilter->SetAttrValue("BeginDate", Begin);
        filter->DateRangeFilter->SetAttrValue("EndDate", End);
        return filter;
    }
};
using TMonthExpenseList = TPeriodExpenseList<MonthBegin, MonthEnd>;
// What the window costs whatever its rows: the same list over a month without expenses.
using TEmptyMonthExpenseList = TPeriodExpenseList<EmptyMonthBegin, EmptyMonthEnd>;

// The list open and its first screen painted; nil when nothing was painted.
TfrmExpenseList *ShowList(const QString &id)
{
    TfrmExpenseList *list = nullptr;
    GetFormManager().OpenForm(id, QString(), nullptr, list);
    // Painting the window fetches the rows of the first screen.
    return list->SubWindow()->grab().isNull() ? nullptr : list;
}

void OpenList(benchmark::State &state, const QString &id, bool withRows = true)
{
    double rows = 0;
    for (auto _ : state)
    {
        TfrmExpenseList *list = ShowList(id);
        auto *total = list ? list->findChild<TfrMoneyTypeTotalsGrid *>(QStringLiteral("frTotal")) : nullptr;
        auto *disc = list ? list->findChild<TfrMoneyTypeTotalsGrid *>(QStringLiteral("frDisc")) : nullptr;
        if (!total || !disc || (total->Totals()->Count() == 0) == withRows)
        {
            state.SkipWithError(withRows ? "the list showed no rows or totals" : "the empty month showed totals");
            break;
        }
        state.PauseTiming();
        rows = list->Collection()->LoadedCount();
        list->ForceClose();
        BenchDeleteClosed();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

// ---- the raw screen

// The fetched values; a cell's text is made when it is shown, as the list's are:
// a number is money, a date a date.
class TRawTableModel : public QAbstractTableModel
{
public:
    TRawTableModel(const QStringList &titles, const QList<int> &rightAligned, QObject *parent)
        : QAbstractTableModel(parent)
        , m_titles(titles)
    {
        for (int i = 0; i < titles.size(); ++i)
            m_aligns << ((rightAligned.contains(i) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    void SetRows(QList<QVariantList> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(m_titles.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_aligns.at(index.column()));
        if (role != Qt::DisplayRole)
            return QVariant();
        const QVariant &value = m_rows.at(index.row()).at(index.column());
        switch (value.typeId()) {
        case QMetaType::Double:
            return FloatToStrF(value.toDouble(), 'n', 15, 2);
        case QMetaType::QDate: {
            const QDate d = value.toDate();
            return DateToStr(EncodeDate(d.year(), d.month(), d.day()));
        }
        default:
            return value;
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_titles.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QList<QVariantList> m_rows;
    QStringList m_titles;
    QList<Qt::Alignment> m_aligns;
};

// The names the rows refer to.
struct TRawNames
{
    QHash<qint64, QString> Users, Signs, Accounts, Places, Commodities, Units;
    QHash<qint64, qint64> UnitOf; // commodity -> unit type
    explicit TRawNames(TRawAttachment &raw)
        : Users(RawTextsById(raw, "SELECT Id, Name FROM UserVL"))
        , Signs(RawTextsById(raw, "SELECT Id, Sign FROM MoneyType"))
        , Accounts(RawTextsById(raw, "SELECT Id, Name FROM Account"))
        , Places(RawTextsById(raw, "SELECT Id, Name FROM Organization"))
        , Commodities(RawTextsById(raw, "SELECT Id, Name FROM Commodity"))
        , Units(RawTextsById(raw, "SELECT Id, Name FROM UnitType"))
    {
        RawDoubleRows(raw, "SELECT Id, UnitType FROM Commodity WHERE UnitType IS NOT NULL",
                      [this](const QList<double> &r) { UnitOf.insert(qint64(r[0]), qint64(r[1])); });
    }
};
TRawNames *RawNames = nullptr;

// The raw screen's statements over the expenses the condition selects.
struct TRawSql
{
    // The list's first-screen SELECT, of the columns the screen shows.
    TRawStatement Rows;
    // Both sums per money type in one aggregate, grouped by the money type's expression as the list's is.
    TRawStatement Sums;
    // The lines of a document.
    TRawStatement Lines;
    // The filter's period as the list shows it.
    QString Period;
    TRawSql(TRawAttachment &raw, const QString &where, const QString &period)
        : Rows(raw, ("SELECT Id, TransferDate, UserVL, Total, Disc, MoneyType, Account, CommonTradePlace, Remarks, "
                     "DiscInPrice FROM Expense" + Where(where) + " ORDER BY TransferDate DESC, Id DESC")
                        .toUtf8())
        , Sums(raw, ("SELECT COALESCE(MoneyType, 0), ROUND(SUM(COALESCE(Total, 0)), 2), ROUND(SUM(COALESCE(Disc, 0)), 2) "
                     "FROM Expense" + Where(where) + " GROUP BY 1")
                        .toUtf8())
        , Lines(raw, "SELECT Comm, Qty, Total, Remarks FROM ExpenseItem WHERE Expense = ? ORDER BY Idx")
        , Period(period)
    {
    }

private:
    static QString Where(const QString &where) { return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where; }
};
TRawSql *AllDatesSql = nullptr;
TRawSql *MonthSql = nullptr;

class TRawScreen : public QWidget
{
public:
    TRawTableModel *Items, *Totals, *Discs, *Lines;
    QTableView *ugItems;

    explicit TRawScreen(const QString &period)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Sized by the benchmark: the offscreen platform takes no size hints.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        auto *tools = new QToolBar(this);
        tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (const char *text : {"Новый", "Копировать", "Редактировать", "Удалить"})
            tools->addAction(QString::fromUtf8(text));
        for (auto [icon, text] : {std::pair{QStyle::SP_FileDialogDetailedView, "Выбрать столбцы..."},
                                  std::pair{QStyle::SP_DialogSaveButton, "Экспорт в Excel"}}) {
            tools->addSeparator();
            QAction *pictured = tools->addAction(style()->standardIcon(icon), QString::fromUtf8(text));
            qobject_cast<QToolButton *>(tools->widgetForAction(pictured))->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        layout->addWidget(tools);

        auto *filter = new QHBoxLayout;
        const auto combo = [this](const QString &text) {
            auto *box = new QComboBox(this);
            box->addItem(text);
            return box;
        };
        const auto step = [this](Qt::ArrowType arrow) {
            auto *button = new QToolButton(this);
            button->setArrowType(arrow);
            return button;
        };
        filter->addWidget(new QLabel(QStringLiteral("Пользователь:"), this));
        filter->addWidget(combo(QStringLiteral("(Все)")));
        filter->addWidget(new QLabel(QStringLiteral("Счет:"), this));
        filter->addWidget(combo(QStringLiteral("(Все)")));
        filter->addWidget(step(Qt::LeftArrow));
        filter->addWidget(combo(period));
        filter->addWidget(step(Qt::RightArrow));
        filter->addStretch(1);
        layout->addLayout(filter);

        auto *split = new QSplitter(Qt::Vertical, this);
        auto *upper = new QWidget(split);
        auto *upperLayout = new QHBoxLayout(upper);
        upperLayout->setContentsMargins(0, 0, 0, 0);
        Items = new TRawTableModel({QStringLiteral("Дата"), QStringLiteral("Пользователь"), QStringLiteral("Сумма"),
                                    QStringLiteral("Скидка"), QStringLiteral("Валюта"), QStringLiteral("Счет"),
                                    QStringLiteral("Место покупки"), QStringLiteral("Примечания")},
                                   {2, 3}, this);
        ugItems = View(Items, upper, 17);
        ugItems->verticalHeader()->hide();
        upperLayout->addWidget(ugItems, 1);
        auto *side = new QVBoxLayout;
        Totals = new TRawTableModel({QString(), QString()}, {0}, this);
        Discs = new TRawTableModel({QString(), QString()}, {0}, this);
        for (auto [caption, model] : {std::pair{"Сумма", Totals}, std::pair{"Скидка", Discs}}) {
            auto *label = new QLabel(QString::fromUtf8(caption), upper);
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            side->addWidget(label);
            QTableView *sums = View(model, upper, 20);
            sums->horizontalHeader()->hide();
            sums->setShowGrid(false);
            sums->setColumnWidth(0, 106);
            sums->setColumnWidth(1, 51);
            sums->setFixedSize(185, 4 * 20 + 4);
            side->addWidget(sums);
        }
        side->addStretch(1);
        upperLayout->addLayout(side);
        Lines = new TRawTableModel({QString(), QString(), QString(), QString()}, {1}, this);
        QTableView *lines = View(Lines, split, 17);
        lines->horizontalHeader()->hide();
        lines->setShowGrid(false);
        lines->setColumnWidth(0, 250);
        split->setSizes({330, 120});
        layout->addWidget(split, 1);

        auto *bottom = new QHBoxLayout;
        bottom->addStretch(1);
        bottom->addWidget(new QPushButton(QStringLiteral("Закрыть"), this));
        layout->addLayout(bottom);
    }

    // A frame of rows, the sums and the first row's lines, in one transaction.
    void Load(TRawAttachment &raw, TRawSql &sql)
    {
        const TRawNames &names = *RawNames;
        const auto name = [](const QHash<qint64, QString> &of, const TRawCursor &rows, unsigned i) {
            return rows.IsNull(i) ? QString() : of.value(qint64(rows.Number(i)));
        };
        ITransaction *tra = raw.Start(true);
        QList<QVariantList> items, totals, discs, lines;
        qint64 current = 0;
        QString currentSign;
        double currentDisc = 0;
        bool currentDiscInPrice = false;
        {
            TRawCursor rows(sql.Rows, tra);
            unsigned y = 0, m = 0, d = 0;
            for (int n = 0; n < OperationListFrameSize && rows.Next(); ++n) {
                const QString sign = name(names.Signs, rows, 5);
                if (n == 0) {
                    current = qint64(rows.Number(0));
                    currentSign = sign;
                    currentDisc = rows.Number(4);
                    currentDiscInPrice = rows.Number(9) != 0;
                }
                items << QVariantList{rows.Date(1, y, m, d) ? QVariant(QDate(int(y), int(m), int(d))) : QVariant(QString()),
                                      name(names.Users, rows, 2), rows.Number(3), rows.Number(4), sign,
                                      name(names.Accounts, rows, 6), name(names.Places, rows, 7), rows.Text(8)};
            }
        }
        {
            // In the order of the signs, as the list's totals; money type 0 is none.
            std::map<QString, std::pair<double, double>> bySign;
            for (TRawCursor sums(sql.Sums, tra); sums.Next();)
                if (qint64(sums.Number(0)) != 0)
                    bySign[name(names.Signs, sums, 0)] = {sums.Number(1), sums.Number(2)};
            for (const auto &[sign, sum] : bySign) {
                totals << QVariantList{sum.first, sign};
                discs << QVariantList{sum.second, sign};
            }
        }
        if (!items.isEmpty()) {
            double total = 0;
            for (TRawCursor rows(sql.Lines, tra, &current); rows.Next();) {
                const qint64 comm = qint64(rows.Number(0));
                const QString unit = names.Units.value(names.UnitOf.value(comm));
                lines << QVariantList{QStringLiteral("%1 (%2)").arg(names.Commodities.value(comm),
                                                                    unit.isEmpty() ? FloatToStr(rows.Number(1))
                                                                                   : FloatToStr(rows.Number(1)) + u' ' + unit),
                                      rows.Number(2), currentSign, rows.Text(3)};
                total += rows.Number(2);
            }
            if (!currentDiscInPrice && std::fabs(currentDisc) > 0.00001) {
                lines << QVariantList{QStringLiteral("Скидка"), -currentDisc, currentSign, QString()};
                total -= currentDisc;
            }
            lines << QVariantList{QString(), total, currentSign, QString()};
        }
        tra->commit(&raw.St);
        Items->SetRows(std::move(items));
        Totals->SetRows(std::move(totals));
        Discs->SetRows(std::move(discs));
        Lines->SetRows(std::move(lines));
    }

private:
    static QTableView *View(TRawTableModel *model, QWidget *parent, int rowHeight)
    {
        auto *view = new QTableView(parent);
        view->verticalHeader()->setDefaultSectionSize(rowHeight);
        view->verticalHeader()->hide();
        view->setModel(model);
        return view;
    }
};

// The raw screen open and painted; nil when nothing was painted.
TRawScreen *ShowRawScreen(TRawSql &sql)
{
    auto *screen = new TRawScreen(sql.Period);
    screen->resize(ListSize);
    screen->Load(*Raw, sql);
    screen->show();
    if (screen->grab().isNull()) {
        delete screen;
        return nullptr;
    }
    return screen;
}

void RawScreen(benchmark::State &state, TRawSql &sql)
{
    double rows = 0;
    for (auto _ : state)
    {
        TRawScreen *screen = ShowRawScreen(sql);
        if (!screen || screen->Totals->rowCount() == 0)
        {
            state.SkipWithError("the raw screen showed no rows or totals");
            delete screen;
            break;
        }
        state.PauseTiming();
        rows = screen->Items->rowCount();
        delete screen;
        BenchDeleteClosed();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

// The texts of a model's rows, joined by "|".
QStringList ModelLines(const QAbstractItemModel &model, int first = 0, int last = -1)
{
    QStringList lines;
    for (int r = first; r <= (last < 0 ? model.rowCount() - 1 : last); ++r) {
        QStringList texts;
        for (int c = 0; c < model.columnCount(); ++c)
            texts << model.data(model.index(r, c), Qt::DisplayRole).toString();
        lines << texts.join(QLatin1Char('|'));
    }
    return lines;
}

// The raw screen shows the rows, totals and lines the list shows; the list takes the size it opens with.
void CheckRawScreen(TBenchCheck &check, const QString &id, TRawSql &sql)
{
    TfrmExpenseList *list = ShowList(id);
    ListSize = list->size();
    TRawScreen *screen = ShowRawScreen(sql);
    const QTableView &view = *screen->ugItems;
    const int last = view.rowAt(view.viewport()->height() - 1);
    check.Lines(id + QStringLiteral(", rows shown"),
                ModelLines(*screen->Items, std::max(0, view.rowAt(0)), last < 0 ? screen->Items->rowCount() - 1 : last),
                GridShownTexts(*list->ugItems));
    for (auto [frame, model] : {std::pair{"frTotal", screen->Totals}, std::pair{"frDisc", screen->Discs}})
        check.Lines(id + QStringLiteral(", ") + QLatin1String(frame), ModelLines(*model),
                    ModelLines(*list->findChild<TfrMoneyTypeTotalsGrid *>(QLatin1String(frame))->ugTotals->model()));
    QStringList lines;
    const TMoneyItemListGrid *details = list->findChild<TMoneyItemListGrid *>();
    for (int i = 0; details && i <= details->Items()->Count(); ++i) {
        // The total row last, its item nil.
        const TMoneyItemData *item = i < details->Items()->Count() ? details->Items()->GetItem(i) : nullptr;
        if (!item && (!details->ShowTotal() || details->Items()->Count() == 0))
            break;
        QStringList texts;
        for (int c = 0; c < 4; ++c)
            texts << details->GetCellText(item, c);
        lines << texts.join(QLatin1Char('|'));
    }
    check.Lines(id + QStringLiteral(", lines of the current document"), ModelLines(*screen->Lines), lines);
    delete screen;
    list->ForceClose();
    BenchDeleteClosed();
}

void CheckPaths()
{
    TBenchCheck check(QStringLiteral("the expense lists"), QStringLiteral("list"), QStringLiteral("SQL"));
    VLExpenseListCheck(check, *Db->Storage, *Raw, QStringLiteral("ExpenseList"), QString());
    VLExpenseListCheck(check, *Db->Storage, *Raw, QStringLiteral("BenchExpenseMonthList"), MonthWhere);
    VLExpenseListCheck(check, *Db->Storage, *Raw, QStringLiteral("BenchExpenseEmptyMonthList"),
                       QStringLiteral("TransferDate >= '2010-06-01' AND TransferDate <= '2010-06-30'"));
    TBenchCheck screens(QStringLiteral("the expense lists' first screens"), QStringLiteral("raw screen"),
                        QStringLiteral("list"));
    CheckRawScreen(screens, QStringLiteral("ExpenseList"), *AllDatesSql);
    CheckRawScreen(screens, QStringLiteral("BenchExpenseMonthList"), *MonthSql);
}

void BM_ListAllDates(benchmark::State &state)
{
    OpenList(state, QStringLiteral("ExpenseList"));
}
void BM_RawAllDates(benchmark::State &state)
{
    RawScreen(state, *AllDatesSql);
}
void BM_ListMonth(benchmark::State &state)
{
    OpenList(state, QStringLiteral("BenchExpenseMonthList"));
}
void BM_RawMonth(benchmark::State &state)
{
    RawScreen(state, *MonthSql);
}
void BM_ListEmptyMonth(benchmark::State &state)
{
    OpenList(state, QStringLiteral("BenchExpenseEmptyMonthList"), false);
}
BENCHMARK(BM_ListAllDates)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawAllDates)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListMonth)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawMonth)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListEmptyMonth)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseCachedStandardIcons(); // as the program's application does
    SetUpBenchProcess();
    Db = new TVLBenchDatabase;
    const QString path = Db->Dir.filePath(QStringLiteral("vl.fdb"));
    {
        QElapsedTimer clock;
        clock.start();
        Db->Storage->Disconnect();
        SetForcedWrites(path, false);
        Db->Storage->Connect(QString(), path, QString(), QString());
        const THouseholdFigures f = THouseholdGenerator(*Db->Storage, 20150101).Generate(HouseholdDocuments);
        std::printf("household: %d documents, %d lines, written in %.1f s, %.1f MB\n", f.Documents, f.Lines,
                    clock.elapsed() / 1000.0, QFileInfo(path).size() / 1048576.0);
    }
    auto *dm = new TDM;
    QMainWindow window;
    Area = new QMdiArea(&window);
    window.setCentralWidget(Area);
    window.resize(1280, 800);
    window.show();
    GetFormManager().SetMdiArea(Area);
    RegisterOperationList(GetFormManager(), QStringLiteral("BenchExpenseMonthList"),
                          FormClassOf<TMonthExpenseList>(), TExpense::StoredClass(), QStringLiteral("ExpenseCard"),
                          QStringLiteral("TransferDate;UserVL;Total;Disc;MoneyType;Account"));
    RegisterOperationList(GetFormManager(), QStringLiteral("BenchExpenseEmptyMonthList"),
                          FormClassOf<TEmptyMonthExpenseList>(), TExpense::StoredClass(), QStringLiteral("ExpenseCard"),
                          QStringLiteral("TransferDate;UserVL;Total;Disc;MoneyType;Account"));
    Raw = new TRawAttachment(path);
    RawNames = new TRawNames(*Raw);
    AllDatesSql = new TRawSql(*Raw, QString(), QStringLiteral("Все даты"));
    MonthSql = new TRawSql(*Raw, MonthWhere, DateToStr(MonthBegin) + QStringLiteral(" - ") + DateToStr(MonthEnd));
    CheckPaths();

    TRatioReporter reporter;
    reporter.RunInterleaved(argc, argv, 3);
    reporter.AtMost("BM_ListAllDates", "BM_RawAllDates", 2);
    reporter.AtMost("BM_ListMonth", "BM_RawMonth", 2);
    reporter.PrintRatio("BM_ListEmptyMonth", "BM_RawMonth");
    delete AllDatesSql;
    delete MonthSql;
    delete RawNames;
    delete Raw;
    // Closed lists wait for deletion and hold the storage through their rows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    GetFormManager().SetMdiArea(nullptr);
    delete dm;
    SetDefaultStorage(nullptr); // else the storage disconnects at exit, after the engine is gone
    delete Db;
    ShutdownFirebirdEngine();
    return reporter.ExitCode();
}
