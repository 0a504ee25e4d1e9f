/*
 * Downloads money type rates from web pages and brings them into the database. A service first
 * describes, for the chosen source, where its pages are and which literals and placeholders
 * surround the values; Download then fetches a page for each step of the period, and TRateParser
 * gathers the readable rows. BuildRates matches those rows to known money types and to stored
 * rates for review, and Save writes the marked ones inside a checked commit. Requests run as tasks
 * on a session's thread while the caller waits in WaitForTask, which keeps progress and
 * cancellation working. UpdateSources synchronizes the list of sources through the same session.
 */
#include "UVLDownloadMoneyTypeRates.h"

#include "UKCommitCheck.h"
#include "UKException.h"
#include "UKStorage.h"
#include "UKStorageException.h"
#include "UKStoredRecordDeleteManager.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLAccountAdjust.h"
#include "UVLDM.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRateSource.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <cerrno>
#include <cmath>
#include <iconv.h>
#include <map>

namespace {

const QString AgentName = QStringLiteral("Velmora");
const QString RatesPath = QStringLiteral("/services/rates.php");

[[noreturn]] void RaiseUnexpectedAnswer()
{
    RaiseGUIError(KTr("Неожиданный ответ сервера"));
}

// A task that runs a function.
class TCallTask : public TParallelTask
{
public:
    explicit TCallTask(std::function<void()> call) : m_call(std::move(call)) {}

protected:
    void Execute() override { m_call(); }

private:
    std::function<void()> m_call;
};

// The task thread of one download with the stream its requests answer into;
// the keeper takes both when the download ends.
struct TDownloadSession
{
    std::unique_ptr<TParallelTaskThread> Thread = std::make_unique<TParallelTaskThread>();
    std::shared_ptr<QBuffer> Answer = std::make_shared<QBuffer>();
    // Empty until Connect has succeeded; Request uses it without a check, so Connect must come
    // first.
    std::shared_ptr<TInternetConnection> Connection;

    // Also runs when a download ends by an exception, so the thread and the stream it may still
    // write into are handed over together.
    ~TDownloadSession() { StopAndRelease(std::move(Thread), Answer); }

    void Connect(const IProgressPtr &progress, const TInternetProxyParams *proxy)
    {
        // The task works on its own copy: the caller may change its parameters meanwhile.
        auto copy = std::make_shared<TInternetProxyParams>();
        copy->Assign(*proxy);
        // The task writes into a shared slot that its lambda keeps alive, not into this frame,
        // which may be left early by an exception from the wait. The slot is read only after the
        // task has ended without an error.
        auto result = std::make_shared<std::shared_ptr<TInternetConnection>>();
        auto task = std::make_shared<TCallTask>([copy, result] {
            *result = TInternetConnection::Create(copy.get(), AgentName);
        });
        Thread->AddTask(task);
        WaitForTask(progress, task);
        Connection = *result;
    }

    QByteArray Request(const IProgressPtr &progress, const QString &host, const QString &path, TInternetVerb verb,
                       const TInternetParams &params)
    {
        // QBuffer refuses new data while open, so it is closed first, then emptied so that an
        // answer does not mix with the previous one. All requests of a session share this buffer,
        // so one must finish before the next begins.
        Answer->close();
        Answer->setData(QByteArray());
        Answer->open(QIODevice::WriteOnly);
        IParallelTaskPtr task = Connection->CreateRequest(host, path, verb, params, Answer.get());
        Thread->AddTask(task);
        WaitForTask(progress, task);
        return Answer->data();
    }

    TInternetParams Service(const IProgressPtr &progress, const TInternetParams &params)
    {
        return TInternetConnection::ParseAnswer(
            Request(progress, GetInternetSettings().ServiceUrl, RatesPath, ivPost, params));
    }
};

// Pages in a named character set, turned into text.
class TPageConverter
{
public:
    // An empty name, or one iconv does not know, leaves the descriptor at -1, the value iconv_open
    // itself returns on failure. Convert then reads the page as UTF-8.
    explicit TPageConverter(const QString &encoding)
    {
        if (!encoding.trimmed().isEmpty())
            m_cd = iconv_open("UTF-8", encoding.trimmed().toLatin1().constData());
    }
    ~TPageConverter()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    // A copy would close the same iconv descriptor twice.
    TPageConverter(const TPageConverter &) = delete;
    TPageConverter &operator=(const TPageConverter &) = delete;

    QString Convert(const QByteArray &page) const
    {
        if (m_cd == iconv_t(-1))
            return QString::fromUtf8(page);
        // One converter serves all pages of a download, so the shift state left by the previous
        // page is reset before the next.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        QByteArray out;
        QByteArray in = page;
        char *src = in.data();
        size_t srcLeft = size_t(in.size());
        char buf[4096];
        while (srcLeft > 0) {
            char *dst = buf;
            size_t dstLeft = sizeof buf;
            const size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, qsizetype(sizeof buf - dstLeft));
            // E2BIG only means that buf is full: its content has been appended and the loop
            // carries on from src. On any other error one input byte is replaced by U+FFFD and
            // skipped, so the loop still advances and ends even on a sequence cut off at the end
            // of the page.
            if (r == size_t(-1) && errno != E2BIG) {
                // A byte the character set does not know.
                out.append("\xEF\xBF\xBD");
                ++src;
                --srcLeft;
            }
        }
        return QString::fromUtf8(out);
    }

private:
    iconv_t m_cd = iconv_t(-1);
};

// These values index both Captures and the names in PlaceholderOf, so the two must keep the same
// order; capCount is the array size.
enum { capDate, capBuy, capSell, capNominal, capValue, capCount };

int PlaceholderOf(const QString &token)
{
    static const char *const names[capCount] = {"%date%", "%buycode%", "%sellcode%", "%nominal%", "%value%"};
    for (int i = 0; i < capCount; ++i)
        if (token.compare(QLatin1StringView(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool IsPrefixCI(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// Walks a page once, character by character, with the position kept between calls, so consecutive
// MatchTokens calls read consecutive rows. It holds a reference to the page, which must outlive
// the reader.
class TPageReader
{
public:
    explicit TPageReader(const QString &page) : m_page(page) {}

    // A capture is cleared when its placeholder is met again. A placeholder absent from the token
    // list leaves its capture empty, which is how Parse notices a missing sell code.
    QString Captures[capCount];
    bool StopSeen = false;

    // Matches the tokens from the current position on; never goes back.
    bool MatchTokens(const QStringList &tokens, const QString &stop)
    {
        // The placeholder waiting for its text, or -1. The text is whatever precedes the next
        // literal, so a placeholder at the end of the list captures nothing, and of two in a row
        // only the second is filled.
        int current = -1;
        for (const QString &token : tokens) {
            const int ph = PlaceholderOf(token);
            if (ph >= 0) {
                Captures[ph].clear();
                current = ph;
                continue;
            }
            if (!ReadLiteral(token, stop, current >= 0 ? &Captures[current] : nullptr))
                return false;
            current = -1;
        }
        return true;
    }

private:
    bool ReadLiteral(const QString &literal, const QString &stop, QString *capture)
    {
        if (literal.isEmpty())
            return false;
        // When the literal has no control characters, those in the page are ignored, and
        // "</td><td>" matches even if a line break stands between the tags. They are then kept out
        // of captures and the stop text as well. A literal that contains one is compared with
        // every character.
        bool skipControls = true;
        for (const QChar c : literal)
            skipControls = skipControls && c.unicode() >= 32;
        QString buffer;
        QString stopBuffer;
        while (m_pos < m_page.size()) {
            const QChar c = m_page.at(m_pos++);
            if (skipControls && c.unicode() < 32)
                continue;
            // The stop text is checked before the literal, so it wins when both would complete on
            // the same character. Its partial match starts afresh with each literal.
            if (!stop.isEmpty()) {
                stopBuffer += c;
                if (!IsPrefixCI(stop, stopBuffer)) {
                    stopBuffer.clear();
                } else if (stopBuffer.size() == stop.size()) {
                    StopSeen = true;
                    return false;
                }
            }
            buffer += c;
            // With the literal "</td>" and the page text "12,5</td>", the characters 1, 2, comma
            // and 5 each fail as a prefix and go into the capture; "<" to ">" then build up the
            // literal, and the capture is left as "12,5".
            if (IsPrefixCI(literal, buffer)) {
                if (buffer.size() == literal.size())
                    return true;
            } else {
                if (capture)
                    *capture += buffer;
                buffer.clear();
            }
        }
        return false;
    }

    const QString &m_page;
    qsizetype m_pos = 0;
};

// Rows are keyed by day and pair, so that a stored rate of the same day and
// pair (in either direction) is found.
QString RateKey(TDateTime date, TId a, TId b)
{
    return QStringLiteral("%1").arg(qint64(std::floor(DateOf(date).Value)), 8, 10, QLatin1Char('0')) + QChar(0) +
           MakeMoneyTypePairKey(a, b);
}

struct TMoneyTypeEntry
{
    TId Id;
    QString Code;
};

// Uses the collection already loaded by the data module when there is one, otherwise loads the
// money types itself. Ids and codes are copied out, so the result does not depend on the life of
// either collection.
QList<TMoneyTypeEntry> AllMoneyTypes()
{
    QList<TMoneyTypeEntry> result;
    auto take = [&result](const TCoatedCollection *c) {
        for (int i = 0; i < c->Count(); ++i) {
            const auto *m = static_cast<const TMoneyType *>(c->GetItem(i));
            result.append({m->Id(), m->Code});
        }
    };
    if (TDM *dm = DM()) {
        take(dm->CollectionOf(dm->ccdMoneyTypes));
    } else {
        TStoredCollection all(nullptr, TMoneyType::CoatedClass());
        all.LoadWhere(QString(), QString());
        take(&all);
    }
    return result;
}

// Codes are compared without regard to case, so each insert, lookup and removal on the code table
// has to go through this key.
QString CodeKey(const QString &code)
{
    return code.toUpper();
}

} // namespace

// ---------------------------------------------------------------------------

bool ParseRateNumber(const QString &text, double &value)
{
    QString t;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F))
            continue;
        t += c == QLatin1Char(',') ? QLatin1Char('.') : c;
    }
    bool ok = false;
    value = t.toDouble(&ok);
    return ok && std::isfinite(value) && !t.contains(QLatin1Char('e'), Qt::CaseInsensitive);
}

bool ParseRateDate(const QString &text, const QString &dateFormat, TDateTime &date)
{
    // The separator is the last character of the format that is not a d, e, m or y: "dd.mm.yyyy"
    // gives a point and "yyyy-mm-dd" a hyphen. A format of letters alone, such as "yyyymmdd",
    // keeps the point.
    QChar separator = QLatin1Char('.');
    for (qsizetype i = dateFormat.size() - 1; i >= 0; --i) {
        const QChar c = dateFormat.at(i).toLower();
        if (c != QLatin1Char('d') && c != QLatin1Char('e') && c != QLatin1Char('m') && c != QLatin1Char('y')) {
            separator = dateFormat.at(i);
            break;
        }
    }
    return TryStrToDate(text, dateFormat, separator, date);
}

// For the format "a%sb" and the text "X" the result is "aXb". The inserted text is not scanned
// again, so a percent sign in it is harmless to the check. No place, two places, a lone "%" at the
// end or a doubled "%%" all raise the error.
QString MakeRatePagePath(const QString &pathFormat, const QString &dateText)
{
    // The one "%s" is the date; any other directive is no path the service may send.
    QString path;
    int places = 0;
    for (qsizetype i = 0; i < pathFormat.size(); ++i) {
        if (pathFormat.at(i) != QLatin1Char('%')) {
            path += pathFormat.at(i);
        } else if (i + 1 < pathFormat.size() && pathFormat.at(i + 1) == QLatin1Char('s')) {
            path += dateText;
            ++places;
            ++i;
        } else {
            RaiseUnexpectedAnswer();
        }
    }
    if (places != 1)
        RaiseUnexpectedAnswer();
    return path;
}

void TRateParser::Parse(const QString &page, TSourceRates &rows) const
{
    TPageReader reader(page);
    if (!reader.MatchTokens(Prologue, QString()))
        return;
    // One pass reads one row. The loop ends at the epilogue or when the page runs out before a row
    // is complete; a row that cannot be read is skipped and reading goes on after it.
    while (!reader.StopSeen && reader.MatchTokens(RateTokens, Epilogue)) {
        const QString *cap = reader.Captures;
        TDateTime date;
        double nominal = 0, value = 0;
        if (cap[capBuy].isEmpty() || !ParseRateDate(cap[capDate], DateFormat, date) ||
            !ParseRateNumber(cap[capNominal], nominal) || !ParseRateNumber(cap[capValue], value))
            continue;
        // Sources quote some currencies per several units: a value of 30 for a nominal of 100
        // gives 0.3 for one. A nominal of 0 is turned into a rate of 0, which the next check
        // drops.
        const double rate = nominal == 0 ? 0 : value / nominal;
        // A rate of 0 (or less) would zero every conversion through it.
        if (!(rate > 0) || !std::isfinite(rate))
            continue;
        rows.append({cap[capBuy], cap[capSell].isEmpty() ? DefaultSellCode : cap[capSell], date, rate});
    }
}

// ---------------------------------------------------------------------------

void TSourceRates::BuildRates(TDownloadedMoneyTypeRates &rates, TIdArray &unmatched) const
{
    const QList<TMoneyTypeEntry> moneyTypes = AllMoneyTypes();
    QHash<QString, TId> codes;
    // If two money types share a code, the later one in the list takes it.
    for (const TMoneyTypeEntry &m : moneyTypes)
        codes.insert(CodeKey(m.Code), m.Id);

    if (!isEmpty()) {
        TDateTime first = at(0).Date, last = at(0).Date;
        std::map<QString, const TSourceRate *> rows;
        // The period covers every row, including those whose codes are unknown here. A row joins
        // the map only when both codes are known and belong to different money types; for a
        // repeated day and pair the last row wins. The map points into this list, which must not
        // change until the map is done with.
        for (const TSourceRate &r : *this) {
            first = TDateTime(qMin(first.Value, r.Date.Value));
            last = TDateTime(qMax(last.Value, r.Date.Value));
            const auto buy = codes.constFind(CodeKey(r.BuyCode));
            const auto sell = codes.constFind(CodeKey(r.SellCode));
            if (buy != codes.cend() && sell != codes.cend() && *buy != *sell)
                rows[RateKey(r.Date, *sell, *buy)] = &r;
        }
        const IStoragePtr storage = rates.Storage();
        rates.LoadWhere(QString(), QStringLiteral("RateDate >= '%1' AND RateDate <= '%2'")
                                       .arg(storage->FormatDate(DateOf(first)), storage->FormatDate(DateOf(last))));
        // Runs backwards because Delete shifts the later indexes. Stored rates the source does not
        // mention leave the review; the others take over the source's values.
        for (int i = rates.Count() - 1; i >= 0; --i) {
            TMoneyTypeRate *stored = rates.Rate(i);
            const auto it = rows.find(RateKey(stored->RateDate, stored->SellMoneyType, stored->BuyMoneyType));
            if (it == rows.end()) {
                rates.Delete(i);
                continue;
            }
            // The pair is set again along with the rate, because the key also finds a stored row
            // of the opposite direction, and the downloaded rate is only right for the source's
            // direction.
            stored->SetAttrValue(QStringLiteral("BuyMoneyType"), codes.value(CodeKey(it->second->BuyCode)));
            stored->SetAttrValue(QStringLiteral("SellMoneyType"), codes.value(CodeKey(it->second->SellCode)));
            stored->SetAttrValue(QStringLiteral("Rate"), it->second->Rate);
            // Whatever remains in the map after this loop has no stored row and is added as new
            // below.
            rows.erase(it);
        }
        // Leaving the review is no deletion.
        rates.TakeDeleteManager();
        for (const auto &[key, row] : rows) {
            auto *rate = static_cast<TMoneyTypeRate *>(rates.Add());
            rate->SetAttrValue(QStringLiteral("RateDate"), DateOf(row->Date));
            rate->SetAttrValue(QStringLiteral("BuyMoneyType"), codes.value(CodeKey(row->BuyCode)));
            rate->SetAttrValue(QStringLiteral("SellMoneyType"), codes.value(CodeKey(row->SellCode)));
            rate->SetAttrValue(QStringLiteral("Rate"), row->Rate);
        }
    }

    // Comes after the matching, which still needs the full table. A code counts as present if it
    // occurs in any row, even one that was not used, so unmatched lists the money types the source
    // never mentioned; with no rows, that is all of them.
    for (const TSourceRate &r : *this) {
        codes.remove(CodeKey(r.BuyCode));
        codes.remove(CodeKey(r.SellCode));
    }
    unmatched.clear();
    for (const TMoneyTypeEntry &m : moneyTypes)
        if (codes.contains(CodeKey(m.Code)))
            unmatched.append(m.Id);
}

// ---------------------------------------------------------------------------

void TDownloadedMoneyTypeRates::SetMarked(int index, bool value)
{
    // The list grows on demand, and the entries filled in are marked: on an empty list,
    // SetMarked(2, false) gives true, true, false.
    while (m_marks.size() <= index)
        m_marks.append(true);
    m_marks[index] = value;
}

// Throws for any save that reaches this hook. Save does not write this collection's own rows but
// copies their values into separate row objects.
void TDownloadedMoneyTypeRates::OnBeforeSave()
{
    RaiseKernelError(QStringLiteral("TDownloadedMoneyTypeRates: saved only through Save"));
}

void TDownloadedMoneyTypeRates::Save(TId sourceId)
{
    const IStoragePtr storage = Storage();
    // The rows written, with the rate each holds: what a lost commit is looked for by.
    QList<QPair<TId, double>> written;
    const auto body = [&] {
        // The body may run more than once for one save, so it starts with an empty list each time.
        written.clear();
        TVariant latest = TVariant::Null();
        for (int i = 0; i < Count(); ++i) {
            if (!Marked(i))
                continue;
            const TMoneyTypeRate *rate = Rate(i);
            // The row of the day and pair as the database holds it now: a save
            // repeated after its commit was lost, or another computer's download
            // of the same day, has stored it already, and a rate is stored once.
            auto row = TStoredObject::CreateInStorage<TMoneyTypeRate>(storage);
            IQueryPtr q = storage->CreateQuery(
                QStringLiteral("SELECT Id FROM MoneyTypeRate WHERE RateDate = :Day AND ((BuyMoneyType = :A AND "
                               "SellMoneyType = :B) OR (BuyMoneyType = :B AND SellMoneyType = :A))"));
            q->SetParamValueByName(QStringLiteral("Day"), DateOf(rate->RateDate));
            q->SetParamValueByName(QStringLiteral("A"), rate->BuyMoneyType);
            q->SetParamValueByName(QStringLiteral("B"), rate->SellMoneyType);
            q->Execute();
            if (q->Next())
                row->LoadById(q->GetValue(0).AsInt64());
            else
                row->SetAttrValue(QStringLiteral("RateDate"), DateOf(rate->RateDate));
            // The query is released before the row is written.
            q.reset();
            row->SetAttrValue(QStringLiteral("BuyMoneyType"), rate->BuyMoneyType);
            row->SetAttrValue(QStringLiteral("SellMoneyType"), rate->SellMoneyType);
            row->SetAttrValue(QStringLiteral("Rate"), rate->Rate);
            row->Save();
            written.append({row->Id(), row->Rate});
            // The newest day among the marked rows, kept for the source's LastUpdated.
            if (latest.IsNull() || rate->RateDate.Value > latest.AsDateTime().Value)
                latest = TVariant(rate->RateDate);
        }
        if (!latest.IsNull()) {
            auto source = TStoredObject::CreateInStorage<TMoneyTypeRateSource>(storage);
            source->LoadById(sourceId);
            // LastUpdated only moves forward. Downloading an older period must not pull it back,
            // since SourceChanged starts the next period on the day after it. With nothing marked,
            // the source is not touched at all.
            if (source->IsAttrNull(QStringLiteral("LastUpdated")) ||
                source->LastUpdated.Value < latest.AsDateTime().Value) {
                source->SetAttrValue(QStringLiteral("LastUpdated"), latest);
                source->Save();
            }
        }
    };
    TCommitCheck check;
    check.WhereToLook = KTr("курсы валют за загруженные дни");
    // Kept when every row written holds its rate: a new row's id is this save's alone.
    check.Kept = [&] {
        // Looks each row up by id and compares its rate exactly. A missing row or another value
        // means the save was not kept, and an empty list proves nothing, so it also gives false.
        for (const auto &[id, value] : std::as_const(written)) {
            IQueryPtr q = storage->CreateQuery(QStringLiteral("SELECT Rate FROM MoneyTypeRate WHERE Id = :Id"));
            q->SetParamValueByName(QStringLiteral("Id"), id);
            q->Execute();
            if (!q->Next() || q->GetValue(0).AsDouble() != value)
                return false;
        }
        return !written.isEmpty();
    };
    CommitChecked(storage, body, check);
}

// ---------------------------------------------------------------------------

void WaitForTask(const IProgressPtr &progress, const IParallelTaskPtr &task, int sliceMs)
{
    // Waits in short slices so that progress can be shown, an interruption noticed and calls
    // queued by the task for this thread carried out between them.
    while (!task->WaitFor(sliceMs)) {
        if (progress) {
            try {
                progress->Step(0);
                progress->CheckInterrupt();
            } catch (...) {
                // The task ends within a block; its stream must not go before it.
                task->Cancel();
                // Queued calls are still served while the cancelled task winds down, because the
                // task might be waiting for one of them. The exception that ended the wait is then
                // passed on, not the task's own.
                while (!task->WaitFor(sliceMs))
                    CheckSynchronize();
                throw;
            }
        }
        CheckSynchronize();
    }
    // An error inside the task surfaces here, in the caller's thread, as if the work had been done
    // directly.
    if (std::exception_ptr e = task->TakeException())
        std::rethrow_exception(e);
}

TDateTime EarliestOperationDate()
{
    const IStoragePtr storage = GetStorage(nullptr);
    TAccountAdjust &adjust = GetAccountAdjust();
    // One MIN query per adjuster that has a date attribute, joined by UNION into a single request
    // that returns a row for each distinct minimum. An empty table contributes a null, which is
    // skipped.
    QStringList selects;
    for (int i = 0; i < adjust.GetCount(); ++i) {
        const TAccountAdjuster *a = adjust.GetItem(i);
        if (!a->DateAttr.isEmpty())
            selects.append(QStringLiteral("SELECT MIN(%1) FROM %2").arg(a->DateAttr, a->RecordClass->GetTableName()));
    }
    // Today is the upper limit: with no operations, or with future ones alone, the result is
    // today.
    TDateTime result = Date();
    if (selects.isEmpty())
        return result;
    IQueryPtr q = storage->CreateQuery(selects.join(QStringLiteral(" UNION ")));
    q->Execute();
    while (q->Next()) {
        const TVariant v = q->GetValue(0);
        if (!v.IsNull() && v.AsDateTime().Value < result.Value)
            result = DateOf(v.AsDateTime());
    }
    return result;
}

TDownloadMoneyTypeRates::TDownloadMoneyTypeRates() = default;

// Keeps DateFrom no later than DateTo by moving the other end to the one just edited: setting
// DateFrom to day 20 in a period of 10 to 15 gives 20 to 20. Only days are compared, and an empty
// end is left alone. Entering the same source again does not reset the period.
void TDownloadMoneyTypeRates::AttrEdited(int index)
{
    const QString name = AttrsInfo().AttrInfo(index)->Name;
    if (name.compare(QLatin1StringView("DateFrom"), Qt::CaseInsensitive) == 0) {
        if (!IsAttrNull(QStringLiteral("DateFrom")) && !IsAttrNull(QStringLiteral("DateTo")) &&
            DateOf(DateFrom).Value > DateOf(DateTo).Value)
            SetDerivedAttrValue(QStringLiteral("DateTo"), DateFrom);
    } else if (name.compare(QLatin1StringView("DateTo"), Qt::CaseInsensitive) == 0) {
        if (!IsAttrNull(QStringLiteral("DateTo")) && !IsAttrNull(QStringLiteral("DateFrom")) &&
            DateOf(DateTo).Value < DateOf(DateFrom).Value)
            SetDerivedAttrValue(QStringLiteral("DateFrom"), DateTo);
    } else if (name.compare(QLatin1StringView("Source"), Qt::CaseInsensitive) == 0) {
        if (Source != m_loadedSource)
            SourceChanged();
    }
}

void TDownloadMoneyTypeRates::SourceChanged()
{
    // Noted before loading, so a source that cannot be loaded is not tried again until another one
    // is chosen. In that case, and for other update kinds, the period stays as it was.
    m_loadedSource = Source;
    TMoneyTypeRateSource source;
    if (IsAttrNull(QStringLiteral("Source")) || !source.LoadById(Source, false))
        return;
    const TDateTime today = Date();
    if (source.UpdateKind == mtrukLastRates) {
        SetDerivedAttrValue(QStringLiteral("DateFrom"), today);
        SetDerivedAttrValue(QStringLiteral("DateTo"), today);
        SetDerivedAttrValue(QStringLiteral("Interval"), 1);
    } else if (source.UpdateKind == mtrukSinceLastUpdate) {
        // With LastUpdated on day 100 and today day 105 the period is 101 to 105. A source never
        // updated starts from the earliest operation.
        TDateTime from = source.IsAttrNull(QStringLiteral("LastUpdated")) ? EarliestOperationDate()
                                                                           : DateOf(source.LastUpdated) + 1;
        // Rates saved today already: the period is today alone.
        if (from.Value > today.Value)
            from = today;
        SetDerivedAttrValue(QStringLiteral("DateFrom"), from);
        SetDerivedAttrValue(QStringLiteral("DateTo"), today);
        SetDerivedAttrValue(QStringLiteral("Interval"), source.UpdateInterval);
    }
}

void TDownloadMoneyTypeRates::Validate()
{
    for (const char *name : {"Source", "DateFrom", "DateTo", "Interval"})
        if (IsAttrNull(QLatin1StringView(name)))
            throw EFieldRequired(QString(), this, QLatin1StringView(name));
    // Download divides by the interval and advances by it; with 0 the division would fail and the
    // date would never move.
    if (Interval < 1)
        RaiseGUIError(KTr("Интервал обновления курсов должен быть положительным числом"));
}

void TDownloadMoneyTypeRates::Download(const IProgressPtr &progress)
{
    Validate();
    // Rows of an earlier attempt (another source or period) must not reach this review.
    m_rows.clear();
    TMoneyTypeRateSource source;
    source.LoadById(Source);
    TDownloadSession session;
    const TDateTime dateFrom = DateOf(DateFrom), dateTo = DateOf(DateTo);
    const int days = int(dateTo - dateFrom);
    // The count equals the pages to be fetched: for 10 days and an interval of 3 it is (10 + 2) /
    // 3 + 1 = 5, the pages of days 0, 3, 6, 9 and 10. A reversed period counts as one page.
    if (progress)
        progress->Start((qMax(0, days) + Interval - 1) / Interval + 1, KTr("Открытие соединения..."));
    session.Connect(progress, m_proxyParams.get());

    if (progress)
        progress->SetText(KTr("Получение формата загрузки..."));
    const TInternetParams format = session.Service(
        progress, {{QStringLiteral("version"), QStringLiteral("1")},
                   {QStringLiteral("action"), QStringLiteral("get_rates")},
                   {QStringLiteral("source_code"), source.Code}});
    if (!format.contains(QStringLiteral("server_name")))
        RaiseUnexpectedAnswer();
    const QString host = format.value(QStringLiteral("server_name"));
    const QString pathFormat = format.value(QStringLiteral("path_fmt"));
    const QString urlDateFormat = format.value(QStringLiteral("url_date_fmt"));
    MakeRatePagePath(pathFormat, QString()); // a bad format ends the download before any page
    const TPageConverter converter(format.value(QStringLiteral("encoding")));
    TRateParser parser;
    parser.Prologue = SplitServiceList(format.value(QStringLiteral("prologue")));
    parser.Epilogue = format.value(QStringLiteral("epilogue"));
    parser.RateTokens = SplitServiceList(format.value(QStringLiteral("rate")));
    parser.DefaultSellCode = format.value(QStringLiteral("sell_code"));
    parser.DateFormat = format.value(QStringLiteral("date_fmt"));

    TDateTime d = dateFrom;
    // Fetches at least one page and always ends with the one for dateTo: a step past the end is
    // pulled back to it, so the last day is covered even when the interval does not divide the
    // period.
    for (;;) {
        if (d.Value > dateTo.Value)
            d = dateTo;
        if (progress) {
            progress->SetText(DateToStr(d));
            progress->Step(1);
        }
        const QByteArray page = session.Request(progress, host, MakeRatePagePath(pathFormat, FormatDateTime(urlDateFormat, d)),
                                                ivGet, {});
        parser.Parse(converter.Convert(page), m_rows);
        if (!(d.Value < dateTo.Value))
            break;
        d = d + Interval;
    }
}

void TDownloadMoneyTypeRates::UpdateSources(const IProgressPtr &progress, int &added, int &deleted)
{
    added = 0;
    deleted = 0;
    TDownloadSession session;
    if (progress) {
        progress->Start(3, KTr("Открытие соединения..."));
        progress->Step(1);
    }
    session.Connect(progress, m_proxyParams.get());
    if (progress) {
        progress->SetText(KTr("Получение списка центров загрузки"));
        progress->Step(1);
    }
    const TInternetParams answer = session.Service(
        progress, {{QStringLiteral("version"), QStringLiteral("1")}, {QStringLiteral("action"), QStringLiteral("get_sources")}});
    if (!answer.contains(QStringLiteral("codes")) || !answer.contains(QStringLiteral("names")))
        RaiseUnexpectedAnswer();
    const QStringList codes = SplitServiceList(answer.value(QStringLiteral("codes")));
    const QStringList names = SplitServiceList(answer.value(QStringLiteral("names")));
    // Codes and names are two parallel lists joined by index, so lists of different length cannot
    // be paired.
    if (codes.size() != names.size())
        RaiseUnexpectedAnswer();
    if (progress) {
        progress->SetText(KTr("Синхронизация списка центров загрузки"));
        progress->Step(1);
    }
    TStoredCollection sources(nullptr, TMoneyTypeRateSource::CoatedClass());
    sources.LoadWhere(QString(), QString());
    QStringList stored;
    // Runs backwards because of the deletions. Sources the service still lists are left as they
    // are, so a changed name is not taken over.
    for (int i = sources.Count() - 1; i >= 0; --i) {
        const QString code = static_cast<TMoneyTypeRateSource *>(sources.GetItem(i))->Code;
        if (codes.contains(code)) {
            stored.append(code);
        } else {
            sources.Delete(i);
            ++deleted;
        }
    }
    for (int i = 0; i < codes.size(); ++i) {
        if (stored.contains(codes[i]))
            continue;
        TStoredRecord *source = sources.AddRecord();
        source->SetAttrValue(QStringLiteral("Code"), codes[i]);
        source->SetAttrValue(QStringLiteral("Name"), names[i]);
        // Remembering the added code makes a repeated one count once. If the service sends A, B, B
        // and the database holds A and C, then C is deleted and B added a single time: one added,
        // one deleted.
        stored.append(codes[i]);
        ++added;
    }
    sources.SaveAll();
}
