// Opening a list of 100,000 rows (id, version, name with its upper-case
// mirror, two sums, a date) with pages of 100 and no totals: the time from
// OpenForm until the first screen of rows has its texts, against the raw
// Firebird interface running the list's SELECT and fetching as many rows, in
// the same run; the same open with two total fields (the footer sums them by
// aggregates) against the raw first screen plus one aggregate; and the heap
// growth of the open list against the same rows held as plain values, at the
// first screen and after paging to the end, and the heap of the same window
// over no rows (the first screen less it is what the rows take). Before
// timing, the first screen's texts must be those of the raw rows, and the
// footer's totals the raw aggregate's.
#include "BenchCheck.h"
#include "BenchDeleteClosed.h"
#include "BenchRunFolder.h"
#include "BenchFirebirdRaw.h"
#include "BenchGridScreen.h"
#include "BenchProcessMemory.h"
#include "BenchRatioReporter.h"
#include "UKCustomIBStorage.h"
#include "UKFirebirdEngine.h"
#include "UKFormManager.h"
#include "UKList.h"
#include "UKNamedObject.h"
#include "UKRegistry.h"
#include "UKSysUtils.h"

#include <firebird/Interface.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstring>

using namespace Firebird;

namespace {
constexpr int Rows = 100000;
constexpr int FrameSize = 100;
const TDateTime Day = EncodeDate(2024, 5, 17);

class TBenchStorage : public TCustomIBStorage
{
public:
    qint64 NewId(const QString &) override { return 0; }
};

class TBenchItem : public TNamedObject
{
    K_STORED_RECORD(TBenchItem, TNamedObject)
public:
    TCurrency Income;
    TCurrency Expense;
    TDateTime Made;
    static void Published(TPublisher<TBenchItem> &p)
    {
        p.Field("Income", &TBenchItem::Income);
        p.Field("Expense", &TBenchItem::Expense);
        p.Field<pt::TDate>("Made", &TBenchItem::Made);
    }
    static QString GetTableName() { return QStringLiteral("BenchItem"); }
};

// No row passes it: the same list window with nothing to show, whose heap is
// what the window takes whatever its rows.
class TNoRowsFilter : public TListFilter
{
    K_COATED(TNoRowsFilter, TListFilter)
public:
    void GetCondition(QString &condition) const override { condition = QStringLiteral("Id < 0"); }
};

class TfrmNoRowsList : public TfrmList
{
public:
    using TfrmList::TfrmList;

protected:
    std::unique_ptr<TListFilter> CreateFilter() override { return std::make_unique<TNoRowsFilter>(); }
};

// What the list reads of a row, as plain values.
struct TPlainItem
{
    qint64 Id = 0;
    qint32 ObjVersion = 0;
    QString Name;
    double Income = 0, Expense = 0;
    double Made = 0;
};

struct TBenchDb
{
    QTemporaryDir Dir;
    QString Path = Dir.filePath("list.fdb");
    std::shared_ptr<TBenchStorage> Storage = std::make_shared<TBenchStorage>();

    TBenchDb()
    {
        TCustomIBStorage::CreateDatabase(Path);
        Storage->Connect(QString(), Path, QString(), QString());
        Storage->CreateQuery("CREATE TABLE BenchItem (Id BIGINT NOT NULL PRIMARY KEY, ObjVersion INTEGER, "
                             "Name VARCHAR(64) NOT NULL, Name_mir VARCHAR(64), Income DOUBLE PRECISION, "
                             "Expense DOUBLE PRECISION, Made TIMESTAMP)")
            ->Execute();
        Storage->CreateQuery("CREATE INDEX IDX_BENCHITEM_NAME_MIR ON BenchItem (Name_mir)")->Execute();
        Storage->StartTransaction();
        IQueryPtr q = Storage->CreateQuery("INSERT INTO BenchItem (Id, ObjVersion, Name, Name_mir, Income, Expense, "
                                           "Made) VALUES (:Id, 1, :Name, :Mir, :Income, :Expense, :Made)");
        for (int i = 1; i <= Rows; ++i) {
            const QString name = QStringLiteral("Товар %1").arg(i, 6, 10, QLatin1Char('0'));
            q->SetParamValue(0, qint64(i));
            q->SetParamValue(1, name);
            q->SetParamValue(2, name.toUpper());
            q->SetParamValue(3, 1000.25 + i);
            q->SetParamValue(4, i * 0.5);
            q->SetParamValue(5, Day + double(i % 700));
            q->Execute();
        }
        Storage->Commit();
    }
};

TBenchDb &Db()
{
    static TBenchDb db;
    return db;
}

// The program's window in small: the lists open as its MDI children.
struct TBenchWindow
{
    QMainWindow Window;
    QMdiArea *Area = new QMdiArea(&Window);
    TFormManager Manager;
    std::shared_ptr<TRegistryItem> Item = std::make_shared<TRegistryItem>();
    TListRegInfo Plain, Totals, NoRows;

    TBenchWindow()
    {
        Window.setCentralWidget(Area);
        Window.resize(1000, 700);
        Window.show();
        Manager.SetMdiArea(Area);
        Item->SetRepositoryName("BenchItem");
        Item->RepositoryCaption = "Товары";
        Item->Attrs().AddAttr("Name", "Наименование");
        Item->Attrs().AddAttr("Income", "Приход");
        Item->Attrs().AddAttr("Expense", "Расход");
        Item->Attrs().AddAttr("Made", "Дата");
        Item->SetRegistry(&GetRegistry());
        for (TListRegInfo *reg : {&Plain, &Totals, &NoRows}) {
            reg->FormClass = FormClassOf<TfrmList>();
            reg->ItemClass = TBenchItem::StoredClass();
            reg->OrderBy = "Name_mir";
            reg->LoadFrameSize = FrameSize;
        }
        Plain.Id = "BenchList";
        Totals.Id = "BenchTotalList";
        Totals.TotalFields = "Income;Expense";
        NoRows.Id = "BenchNoRowsList";
        NoRows.FormClass = FormClassOf<TfrmNoRowsList>();
        Plain.Register(Manager);
        Totals.Register(Manager);
        NoRows.Register(Manager);
    }
    ~TBenchWindow() { Item->SetRegistry(nullptr); }
};

TBenchWindow &Window()
{
    static TBenchWindow *w = new TBenchWindow; // goes with the process, after the application
    return *w;
}


// Opens the list, lets it lay out and paint once, and reads the texts of the rows it shows.
TfrmList *OpenToFirstScreen(const QString &id, qsizetype &chars)
{
    TfrmList *list = nullptr;
    Window().Manager.OpenForm(id, QString(), nullptr, list);
    QCoreApplication::processEvents();
    QAbstractItemModel *model = list->ugItems->model();
    const auto [first, last] = GridShownRows(*list->ugItems);
    for (int r = first; r <= last; ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            chars += model->data(model->index(r, c), Qt::DisplayRole).toString().size();
    return list;
}

void CloseList(TfrmList *list)
{
    list->ForceClose();
    BenchDeleteClosed();
}

int FirstScreenFetched = 0;
QString ListSql;

void BM_OpenListToFirstScreen(benchmark::State &state, const QString &id)
{
    qsizetype chars = 0;
    int fetched = 0;
    for (auto _ : state) {
        TfrmList *list = OpenToFirstScreen(id, chars);
        state.PauseTiming();
        fetched = list->Collection()->LoadedCount();
        CloseList(list);
        state.ResumeTiming();
    }
    // The raw paths fetch as many rows as a list with rows showed.
    if (fetched > 0)
        FirstScreenFetched = fetched;
    benchmark::DoNotOptimize(chars);
    state.counters["rows_fetched"] = fetched;
}

// The raw path: the list's SELECT through the Firebird 3 interface, as many rows fetched into plain values.
struct TRaw : TRawAttachment
{
    TRaw()
        : TRawAttachment(Db().Path)
    {
    }
    std::vector<TPlainItem> Fetch(const QByteArray &sql, int rows)
    {
        ITransaction *tra = Start(true);
        IStatement *stmt = Att->prepare(&St, tra, 0, sql.constData(), 3, 0);
        IMessageMetadata *meta = stmt->getOutputMetadata(&St);
        const unsigned count = meta->getCount(&St);
        std::vector<char> buf(meta->getMessageLength(&St));
        std::vector<unsigned> off(count), nul(count), type(count);
        std::vector<QByteArray> names(count);
        for (unsigned i = 0; i < count; ++i) {
            off[i] = meta->getOffset(&St, i);
            nul[i] = meta->getNullOffset(&St, i);
            type[i] = meta->getType(&St, i) & ~1u;
            names[i] = QByteArray(meta->getAlias(&St, i)).toUpper();
        }
        IResultSet *rs = stmt->openCursor(&St, tra, nullptr, nullptr, meta, 0);
        std::vector<TPlainItem> out;
        out.reserve(size_t(rows));
        while (int(out.size()) < rows && rs->fetchNext(&St, buf.data()) == IStatus::RESULT_OK) {
            TPlainItem item;
            for (unsigned i = 0; i < count; ++i) {
                if (*reinterpret_cast<const short *>(&buf[nul[i]]))
                    continue;
                const char *p = &buf[off[i]];
                const QByteArray &n = names[i];
                if (type[i] == SQL_INT64 && n == "ID")
                    std::memcpy(&item.Id, p, 8);
                else if (type[i] == SQL_LONG && n == "OBJVERSION")
                    std::memcpy(&item.ObjVersion, p, 4);
                else if (type[i] == SQL_VARYING) {
                    short len;
                    std::memcpy(&len, p, 2);
                    item.Name = QString::fromUtf8(p + 2, len);
                } else if (type[i] == SQL_DOUBLE)
                    std::memcpy(n == "INCOME" ? &item.Income : &item.Expense, p, 8);
                else if (type[i] == SQL_TIMESTAMP) {
                    ISC_DATE date;
                    ISC_TIME time;
                    std::memcpy(&date, p, 4);
                    std::memcpy(&time, p + 4, 4);
                    item.Made = double(date) - 15018 + time / 864000000.0;
                }
            }
            out.push_back(std::move(item));
        }
        rs->close(&St);
        meta->release();
        stmt->free(&St);
        tra->commit(&St);
        return out;
    }
};

void BM_RawFirstScreen(benchmark::State &state)
{
    TRaw raw;
    const QByteArray sql = ListSql.toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.Fetch(sql, FirstScreenFetched).size());
    state.counters["rows_fetched"] = FirstScreenFetched;
}

// The raw path of a list with totals: its first screen and one aggregate of both total fields.
void BM_RawFirstScreenAndTotals(benchmark::State &state)
{
    TRaw raw;
    const QByteArray sql = ListSql.toUtf8();
    const QByteArray totals = QByteArrayLiteral("SELECT SUM(Income), SUM(Expense), COUNT(*) FROM BenchItem");
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.Fetch(sql, FirstScreenFetched).size() + raw.Fetch(totals, 1).size());
}

// A row's texts as a grid shows the fields: the same routines over the plain values.
QString PlainRowText(const TPlainItem &item, const QStringList &fields)
{
    QStringList texts;
    for (const QString &f : fields)
        if (f == QLatin1String("Name"))
            texts << item.Name;
        else if (f == QLatin1String("Income") || f == QLatin1String("Expense"))
            texts << FloatToStr(f == QLatin1String("Income") ? item.Income : item.Expense);
        else if (f == QLatin1String("Made"))
            texts << DateToStr(TDateTime(item.Made));
        else
            texts << QStringLiteral("<no plain value of %1>").arg(f);
    return texts.join(QLatin1Char('|'));
}

// A footer's text as a number: digits, sign and decimal separator alone.
double FooterNumber(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

// The first screen of each list against the raw rows, and the totals against the raw aggregate.
void CheckPaths()
{
    TBenchCheck check(QStringLiteral("the first screen"), QStringLiteral("list"), QStringLiteral("raw"));
    TRaw raw;
    for (const char *id : {"BenchList", "BenchTotalList"}) {
        qsizetype chars = 0;
        TfrmList *list = OpenToFirstScreen(QString::fromLatin1(id), chars);
        const auto [first, last] = GridShownRows(*list->ugItems);
        const std::vector<TPlainItem> rows = raw.Fetch(ListSql.toUtf8(), last + 1);
        const QStringList fields = GridFields(*list->ugItems), shown = GridShownTexts(*list->ugItems);
        QStringList plain;
        for (int r = first; r <= last && size_t(r) < rows.size(); ++r)
            plain << PlainRowText(rows[size_t(r)], fields);
        check.Lines(QString::fromLatin1(id), shown, plain);
        if (TGridFooter *footer = list->Footer()) {
            QList<double> sums;
            RawDoubleRows(raw, "SELECT SUM(Income), SUM(Expense) FROM BenchItem", [&sums](const QList<double> &r) { sums = r; });
            check.Figure(QStringLiteral("total of Income"), FooterNumber(footer->Text(QStringLiteral("Income"))), sums.value(0), 0.005);
            check.Figure(QStringLiteral("total of Expense"), FooterNumber(footer->Text(QStringLiteral("Expense"))), sums.value(1), 0.005);
        } else if (QLatin1String(id) == QLatin1String("BenchTotalList")) {
            check.Text(QStringLiteral("footer"), QStringLiteral("none"), QStringLiteral("totals"));
        }
        CloseList(list);
    }
}

// Heap growth, measured once: the list against plain values of the rows it holds.
void BM_HeapGrowth(benchmark::State &state)
{
    double listWindow = 0, listFirst = 0, listAll = 0, plainFirst = 0, plainAll = 0;
    int firstRows = 0;
    for (auto _ : state) {
        qsizetype chars = 0;
        const size_t w0 = HeapInUse();
        TfrmList *empty = OpenToFirstScreen("BenchNoRowsList", chars);
        listWindow = double(HeapInUse() - w0);
        CloseList(empty);

        const size_t h0 = HeapInUse();
        TfrmList *list = OpenToFirstScreen("BenchList", chars);
        const size_t h1 = HeapInUse();
        firstRows = list->Collection()->LoadedCount();
        while (list->ccdItems->canFetchMore(QModelIndex()))
            list->ccdItems->fetchMore(QModelIndex());
        const size_t h2 = HeapInUse();
        listFirst = double(h1 - h0);
        listAll = double(h2 - h0);
        CloseList(list);

        TRaw raw;
        const QByteArray sql = ListSql.toUtf8();
        const size_t p0 = HeapInUse();
        std::vector<TPlainItem> first = raw.Fetch(sql, firstRows);
        const size_t p1 = HeapInUse();
        first.clear();
        first.shrink_to_fit();
        const size_t p2 = HeapInUse();
        std::vector<TPlainItem> all = raw.Fetch(sql, Rows);
        const size_t p3 = HeapInUse();
        plainFirst = double(p1 - p0);
        plainAll = double(p3 - p2);
        benchmark::DoNotOptimize(all.size() + size_t(chars));
    }
    state.counters["list_window_KiB"] = listWindow / 1024;
    state.counters["list_first_KiB"] = listFirst / 1024;
    state.counters["plain_first_KiB"] = plainFirst / 1024;
    state.counters["list_all_KiB"] = listAll / 1024;
    state.counters["plain_all_KiB"] = plainAll / 1024;
    state.counters["ratio_first"] = plainFirst > 0 ? listFirst / plainFirst : 0;
    // The first screen less the window's own heap: what its rows take.
    state.counters["ratio_first_rows"] = plainFirst > 0 ? (listFirst - listWindow) / plainFirst : 0;
    state.counters["ratio_all"] = plainAll > 0 ? listAll / plainAll : 0;
    state.counters["rows_first"] = firstRows;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "");
    SetupFirebirdEngineWithLocks(BenchRunFolder());
    SetDefaultStorage(Db().Storage);
    ListSql = Db().Storage->GetSQLText(
        TBenchItem::StoredClass()->CreateSelectQueryText(QStringLiteral("Name_mir"), QString(), Db().Storage));
    // A first open outside the timing: fonts, styles and pictures are made once per process.
    {
        qsizetype chars = 0;
        TfrmList *list = OpenToFirstScreen(QStringLiteral("BenchList"), chars);
        FirstScreenFetched = list->Collection()->LoadedCount();
        CloseList(list);
        CloseList(OpenToFirstScreen(QStringLiteral("BenchNoRowsList"), chars));
    }
    CheckPaths();

    benchmark::RegisterBenchmark("BM_OpenListToFirstScreen", BM_OpenListToFirstScreen, QStringLiteral("BenchList"))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("BM_RawFirstScreen", BM_RawFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(20);
    // What the window costs whatever its rows.
    benchmark::RegisterBenchmark("BM_OpenListOfNoRows", BM_OpenListToFirstScreen, QStringLiteral("BenchNoRowsList"))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("BM_OpenListWithTotals", BM_OpenListToFirstScreen, QStringLiteral("BenchTotalList"))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_RawFirstScreenAndTotals", BM_RawFirstScreenAndTotals)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_HeapGrowth", BM_HeapGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_OpenListToFirstScreen", "BM_RawFirstScreen");
    reporter.PrintRatio("BM_OpenListOfNoRows", "BM_RawFirstScreen");
    reporter.PrintRatio("BM_OpenListWithTotals", "BM_RawFirstScreenAndTotals");
    SetDefaultStorage(nullptr);
    Db().Storage.reset();
    ShutdownFirebirdEngine();
    benchmark::Shutdown();
    return reporter.Failed ? 1 : 0;
}
