#pragma once
// Exchange rates downloaded from the rate sources that the maker's rate
// service lists: the request and its download, the page parser, the rate
// records built from the parsed rows, and the synchronised source list.

#include "UKCoatedObject.h"
#include "UKParallelTask.h"
#include "UKProgress.h"
#include "UKStoredObject.h"
#include "UKSysTypes.h"
#include "UVLInternetRequest.h"
#include "UVLMoneyTypeRate.h"
#include "UVLType.h"

#include <QList>
#include <QStringList>
#include <memory>

struct TSourceRate
{
    QString BuyCode;
    QString SellCode;
    TDateTime Date;
    double Rate = 0;
};

class TDownloadedMoneyTypeRates;

class TSourceRates : public QList<TSourceRate>
{
public:
    // Rates: the records to review, stored ones updated in place; Unmatched:
    // the program's money types that no row names.
    void BuildRates(TDownloadedMoneyTypeRates &rates, TIdArray &unmatched) const;
};

// The rate records of a download with a save mark each; saved only by Save.
class TDownloadedMoneyTypeRates : public TStoredCollection
{
    K_COATED_COLLECTION(TDownloadedMoneyTypeRates, TStoredCollection, TMoneyTypeRate)
public:
    TMoneyTypeRate *Rate(int index) const { return static_cast<TMoneyTypeRate *>(GetItem(index)); }
    // An item beyond the marks counts as marked.
    bool Marked(int index) const { return index >= m_marks.size() || m_marks[index]; }
    void SetMarked(int index, bool value);
    // Saves the marked records and moves the source's LastUpdated, in one transaction.
    void Save(TId sourceId);

    void OnBeforeSave() override;

private:
    QList<bool> m_marks;
};

// One page layout: token lists with the placeholders "%date%", "%buycode%",
// "%sellcode%", "%nominal%", "%value%".
class TRateParser
{
public:
    QStringList Prologue;
    QStringList RateTokens;
    QString Epilogue;
    QString DefaultSellCode;
    QString DateFormat;

    void Parse(const QString &page, TSourceRates &rows) const;
};

// Numbers and dates of the pages, as the parser reads them.
bool ParseRateNumber(const QString &text, double &value);
bool ParseRateDate(const QString &text, const QString &dateFormat, TDateTime &date);
// The page path: the one "%s" of the format replaced by the date text.
QString MakeRatePagePath(const QString &pathFormat, const QString &dateText);

class TDownloadMoneyTypeRates : public TCoatedObject
{
    K_COATED(TDownloadMoneyTypeRates, TCoatedObject)
public:
    TDownloadMoneyTypeRates();

    TId Source = 0;
    TDateTime DateFrom;
    TDateTime DateTo;
    qint32 Interval = 0;

    static void Published(TPublisher<TDownloadMoneyTypeRates> &p)
    {
        p.Field<pt::TMoneyTypeRateSourceId>("Source", &TDownloadMoneyTypeRates::Source);
        p.Field<pt::TDate>("DateFrom", &TDownloadMoneyTypeRates::DateFrom);
        p.Field<pt::TDate>("DateTo", &TDownloadMoneyTypeRates::DateTo);
        p.Field("Interval", &TDownloadMoneyTypeRates::Interval);
    }

    TInternetProxyParams *ProxyParams() const { return m_proxyParams.get(); }
    const TSourceRates &Rows() const { return m_rows; }

    void Validate();
    void Download(const IProgressPtr &progress);
    void UpdateSources(const IProgressPtr &progress, int &added, int &deleted);

protected:
    void AttrEdited(int index) override;

private:
    void SourceChanged();

    std::unique_ptr<TInternetProxyParams> m_proxyParams = std::make_unique<TInternetProxyParams>();
    TSourceRates m_rows;
    TId m_loadedSource = 0;
};

// Waits for the task while the user may interrupt (then the task is cancelled
// and waited for) and calls for the main thread run; raises the task's exception.
void WaitForTask(const IProgressPtr &progress, const IParallelTaskPtr &task, int sliceMs = 10);
// The earliest date of any operation that changes balances; today when none.
TDateTime EarliestOperationDate();
