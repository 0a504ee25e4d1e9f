// A year of the calendar from 500 note events of mixed rules (daily, weekly,
// monthly from the 31st, yearly from 29 February, every few days, once; some
// ending within the year), in the same run:
// - the program's path: a TCalendar of the note kind over the year;
// - the raw path: the same event SELECT through an attachment of its own and
//   a hand-written QDate loop, its (event, date) pairs sorted by date.
// Both paths give the same pairs, checked before timing. The heap a year's
// calendar holds is printed too.
#include "BenchCheck.h"
#include "BenchFirebirdRaw.h"
#include "BenchProcessMemory.h"
#include "BenchRatioReporter.h"
#include "UKSysUtils.h"
#include "UVLCalendar.h"
#include "UVLCalendarNote.h"
#include "UVLCalendarRemind.h"
#include "VLBenchDatabase.h"

#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {
constexpr int Events = 500;
const QDate FirstDay(2024, 1, 1);
const QDate LastDay(2024, 12, 31);

using TPair = std::pair<qint64, TId>; // Julian day, event
using TPairs = std::vector<TPair>;

TVLBenchDatabase *Db = nullptr;
TRawAttachment *Raw = nullptr;

// Inserted with plain statements: only reading is measured.
void FillEvents()
{
    IStoragePtr s = Db->Storage;
    s->StartTransaction();
    IQueryPtr event = s->CreateQuery(QStringLiteral(
        "INSERT INTO CalendarEvent (Id, StartDate, EndDate, Periodicity, PeriodicityDays, RemindTime, SubjectType, "
        "ObjVersion) VALUES (?, ?, ?, ?, ?, ?, 'CalendarNote', 1)"));
    IQueryPtr note = s->CreateQuery(
        QStringLiteral("INSERT INTO CalendarNote (Id, CalendarEvent, Subject) VALUES (NEXT VALUE FOR IdGen, ?, ?)"));
    for (int i = 0; i < Events; ++i) {
        const TId id = s->NewId(QString());
        TDateTime start = EncodeDate(2023, 1 + i % 12, 1 + i % 28);
        TVariant days = TVariant::Null();
        qint32 periodicity = ptDaily;
        switch (i % 6) {
        case 0: periodicity = ptDaily; break;
        case 1: periodicity = ptWeekly; break;
        case 2:
            periodicity = ptMonthly;
            start = EncodeDate(2023, 1 + 2 * (i % 4), 31);
            break;
        case 3:
            periodicity = ptYearly;
            start = EncodeDate(2008 + 4 * (i % 4), 2, 29);
            break;
        case 4:
            periodicity = ptCustom;
            days = 2 + i % 19;
            break;
        case 5:
            periodicity = ptOnce;
            start = EncodeDate(2024, 1 + i % 12, 1 + i % 28);
            break;
        }
        TVariant end = periodicity == ptOnce ? TVariant(start) : TVariant::Null();
        if (i % 7 == 3 && periodicity != ptOnce)
            end = EncodeDate(2024, 1 + i % 12, 15);
        CopyQueryParams(*event, {id, start, end, periodicity, days, EncodeTime(9, i % 60, 0, 0)});
        event->Execute();
        CopyQueryParams(*note, {id, QStringLiteral("Заметка %1").arg(i)});
        note->Execute();
    }
    s->Commit();
}

std::unique_ptr<TCalendar> NoteCalendar(const QDate &first, const QDate &last)
{
    const ICalendarObjectClassPtr notes = GetCalendarClassesRegistry().FindByName(QStringLiteral("CalendarNote"));
    return std::make_unique<TCalendar>(TIdArray{}, QList<ICalendarObjectClassPtr>{notes}, 0, 1u << cftPlan,
                                       TVariant::Null(), TVariant::Null(), DateTimeFromQDate(first),
                                       DateTimeFromQDate(last));
}

std::unique_ptr<TCalendar> YearCalendar()
{
    return NoteCalendar(FirstDay, LastDay);
}

// The calendar's objects as (day, event) pairs, in the raw path's order.
TPairs ProgramPairs()
{
    const std::unique_ptr<TCalendar> cal = YearCalendar();
    TPairs pairs;
    for (const TCalendarObject *o : cal->GetAllObjects())
        pairs.emplace_back(DateTimeToQDate(o->DateTime).toJulianDay(), static_cast<const TRemindCalendarObject *>(o)->EventId);
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Minor page faults of this process so far: first touches of memory the system hands out.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The rule by hand over whole days.
void ExpandByHand(TId id, const QDate &start, const QDate &end, int periodicity, int days, TPairs &pairs)
{
    const QDate last = end.isValid() ? std::min(end, LastDay) : LastDay;
    auto add = [&](const QDate &d) {
        if (d >= FirstDay && d >= start && d <= last)
            pairs.emplace_back(d.toJulianDay(), id);
    };
    const qint64 from = std::max<qint64>(0, start.daysTo(FirstDay));
    switch (periodicity) {
    case ptOnce: add(start); break;
    case ptDaily:
        for (QDate d = start.addDays(from); d <= last; d = d.addDays(1))
            add(d);
        break;
    case ptWeekly:
    case ptCustom: {
        const int step = periodicity == ptWeekly ? 7 : days;
        if (step <= 0)
            break;
        for (QDate d = start.addDays((from + step - 1) / step * step); d <= last; d = d.addDays(step))
            add(d);
        break;
    }
    case ptMonthly:
    case ptYearly: {
        const int months = periodicity == ptMonthly ? 1 : 12;
        int k = std::max(0, ((FirstDay.year() - start.year()) * 12 + FirstDay.month() - start.month()) / months - 1);
        for (QDate d = start.addMonths(k * months); d <= last; d = start.addMonths(++k * months))
            add(d);
        break;
    }
    default: break;
    }
}

const char *RawEventsSql =
    "SELECT e.Id, e.StartDate, e.EndDate, e.Periodicity, e.PeriodicityDays, e.RemindTime, n.Subject "
    "FROM CalendarEvent e LEFT JOIN CalendarNote n ON n.CalendarEvent = e.Id "
    "WHERE (e.EndDate IS NULL OR e.EndDate >= DATE '2024-01-01') AND e.StartDate <= DATE '2024-12-31' "
    "AND e.SubjectType = 'CalendarNote' ORDER BY e.Id";

TPairs RawPairs()
{
    using namespace Firebird;
    ITransaction *tra = Raw->Start(true);
    IStatement *stmt = Raw->Att->prepare(&Raw->St, tra, 0, RawEventsSql, 3, 0);
    IMessageMetadata *meta = stmt->getOutputMetadata(&Raw->St);
    std::vector<char> buf(meta->getMessageLength(&Raw->St));
    unsigned offset[5], nullOffset[5];
    for (unsigned i = 0; i < 5; ++i) {
        offset[i] = meta->getOffset(&Raw->St, i);
        nullOffset[i] = meta->getNullOffset(&Raw->St, i);
    }
    auto isNull = [&](int i) { return *reinterpret_cast<const short *>(&buf[nullOffset[i]]) != 0; };
    auto integer = [&](int i) {
        qint32 v = 0;
        std::memcpy(&v, &buf[offset[i]], sizeof v);
        return v;
    };
    // Julian day of ISC_DATE 0 (17 November 1858); a TIMESTAMP starts with its ISC_DATE.
    constexpr qint64 IscBase = 2400001;
    auto day = [&](int i) { return QDate::fromJulianDay(integer(i) + IscBase); };
    IResultSet *rs = stmt->openCursor(&Raw->St, tra, nullptr, nullptr, meta, 0);
    TPairs pairs;
    while (rs->fetchNext(&Raw->St, buf.data()) == IStatus::RESULT_OK) {
        if (isNull(3))
            continue;
        ExpandByHand(integer(0), day(1), isNull(2) ? QDate() : day(2), integer(3), isNull(4) ? 0 : integer(4), pairs);
    }
    rs->close(&Raw->St);
    meta->release();
    stmt->free(&Raw->St);
    tra->commit(&Raw->St);
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

void BM_CalendarYear(benchmark::State &state)
{
    size_t n = 0;
    const long faults = MinorFaults();
    for (auto _ : state)
        n = size_t(YearCalendar()->GetAllObjects().size());
    state.counters["objects"] = double(n);
    state.counters["page_faults"] = double(MinorFaults() - faults) / double(state.iterations());
}
BENCHMARK(BM_CalendarYear)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RawYear(benchmark::State &state)
{
    size_t n = 0;
    const long faults = MinorFaults();
    for (auto _ : state)
        n = RawPairs().size();
    state.counters["objects"] = double(n);
    state.counters["page_faults"] = double(MinorFaults() - faults) / double(state.iterations());
}
BENCHMARK(BM_RawYear)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    SetUpBenchProcess();
    Db = new TVLBenchDatabase;
    FillEvents();
    Raw = new TRawAttachment(Db->Dir.filePath(QStringLiteral("vl.fdb")));

    // The first calendar of the year in the process, after one of a day without
    // notes (its statements and caches are made once): none left blocks to reuse.
    {
        NoteCalendar(QDate(2000, 1, 1), QDate(2000, 1, 1));
        const size_t before = HeapInUse();
        auto cal = YearCalendar();
        const size_t held = HeapInUse() - before;
        const qsizetype objects = cal->GetAllObjects().size();
        cal.reset();
        std::printf("a year's calendar of %lld objects holds %.0f KiB of heap (%.0f bytes an object); "
                    "%.0f KiB stay for the next calendar when it is gone\n",
                    qint64(objects), held / 1024.0, double(held) / double(objects),
                    (HeapInUse() - before) / 1024.0);
    }
    const TPairs program = ProgramPairs();
    const auto lines = [](const TPairs &pairs) {
        QStringList texts;
        for (const TPair &p : pairs)
            texts << QStringLiteral("%1 event %2").arg(QDate::fromJulianDay(p.first).toString(Qt::ISODate)).arg(p.second);
        return texts;
    };
    TBenchCheck(QStringLiteral("the (date, event) pairs"), QStringLiteral("calendar"), QStringLiteral("raw"))
        .Lines(QStringLiteral("pairs"), lines(program), lines(RawPairs()));
    TRatioReporter reporter;
    reporter.RunInterleaved(argc, argv, 3);
    reporter.PrintRatio("BM_CalendarYear", "BM_RawYear");
    delete Raw;
    SetDefaultStorage(nullptr); // else the storage disconnects at exit, after the engine is gone
    delete Db;
    return reporter.Failed ? 1 : 0;
}
