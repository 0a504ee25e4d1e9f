#pragma once
// Free routines the whole program uses: SQL condition texts, text and id
// arrays, the float rounding every amount goes through, Null-aware Variant
// helpers, references as text, paths, temporary files, external programs,
// the program's version values and period captions.

#include "UKObject.h"
#include "UKSysTypes.h"
#include "UKType.h"
#include "UKVariant.h"

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>

using TStringDynArray = QStringList;
using TDoubleDynMatrix = QList<QList<double>>;

// ---- SQL condition texts (the empty text is no condition) ----

QString AndConditions(const QString &a, const QString &b);
void AddIdCondition(QString &condition, const QString &fieldName, TId id);
void AddInCondition(QString &condition, const QString &fieldName, const TStringDynArray &values);
// A list longer than maxLength is split into several IN lists joined by OR,
// so the filter is never lost.
void AddInListCondition(QString &condition, const QString &fieldName, const TIdList &list, int maxLength);

// ---- Texts and text arrays ----

TStringDynArray SplitString(const QString &text, const QString &delimiter);
// delimiterIndexes gets, for each part but the last, the index of the delimiter that ended it.
TStringDynArray SplitByDelimiters(const QString &text, const TStringDynArray &delimiters,
                                  QList<int> &delimiterIndexes);
TStringDynArray SplitByDelimiters(const QString &text, const TStringDynArray &delimiters);
void AppendString(const QString &text, TStringDynArray &array);
void AppendStrings(const TStringDynArray &texts, TStringDynArray &array);
void InsertStrings(const TStringDynArray &texts, int position, TStringDynArray &array);
QString JoinStrings(const TStringDynArray &array, const QString &separator, const QString &textWhenEmpty = QString());
QString JoinQuoted(const TStringDynArray &array, const QString &separator);
QString QuoteDelimitedList(const QString &text, QChar delimiter, const QString &separator);
int IndexOfString(const TStringDynArray &array, const QString &text);
bool SameStringArrays(const TStringDynArray &a, const TStringDynArray &b);
QString ConcatWithSeparator(const QString &a, const QString &b, const QString &separator);
// Count, then length and Windows-1251 bytes of each item, as 32-bit little-endian numbers.
QByteArray PackStrings(const TStringDynArray &array);
TStringDynArray StringsToArray(const QStringList &strings);

TStringDynArray StringArrayOf(std::initializer_list<QString> values);
QList<int> IntegerArrayOf(std::initializer_list<int> values);
TVariantDynArray VariantArrayOf(std::initializer_list<TVariant> values);
TIdArray IdArrayOf(std::initializer_list<TId> values);
QList<qint64> Int64ArrayOf(std::initializer_list<qint64> values);
TVariantDynArray StringsToVariants(const TStringDynArray &values);
TVariantDynArray FloatsToVariants(const QList<double> &values);
TVariantDynArray IdsToVariants(const TIdArray &values);

QString UpperFirstChar(const QString &text);
QString LowerFirstChar(const QString &text);
QString EnsureTrailingPeriod(const QString &text);
// The file's bytes read as UTF-8; raises EKernel when it cannot be read.
QString LoadFileToString(const QString &fileName);

// ---- Ids ----

QString IdToStr(TId id);
TId StrToId(const QString &text);
bool TryStrToId(const QString &text, TId &id);
TIdList IdsToText(const TIdArray &ids);
TIdArray TextToIds(const TIdList &text);
QString IdsToCommaText(const TIdArray &ids);
int IndexOfId(const TIdArray &ids, TId id);
void AppendId(TIdArray &ids, TId id);
void DeleteIdAt(TIdArray &ids, int index);
int CompareInt64(qint64 a, qint64 b);
bool SameInt64(qint64 a, qint64 b);

// ---- Floats ----

int CompareFloat(double x, double y, double eps);
bool SameFloat(double x, double y, double eps);
// Digits is a signed power of ten: -2 rounds to hundredths, 0 to units, 2 to hundreds.
// Halves go away from zero, and a fraction within 0.00001 below the half counts as the half.
double RoundToDigits(double x, int digits);
// A currency rounded the same way in whole ten-thousandths: a double keeps fifteen digits for certain,
// and would change the kopecks of a larger sum and the sign of the largest. Raises EConvertError when
// the rounded value is past the currency's range.
TCurrency RoundToDigits(TCurrency x, int digits);
// x * mul / div to the nearest ten-thousandth (ties to even, as TCurrency::FromDouble), from the
// currency's integer: through x's double the range's end would round past itself. 0 for a div of 0;
// raises EConvertError past the range.
TCurrency ScaleCurrency(TCurrency x, double mul, double div = 1);
double RoundToStep(double x, double step);
double SafeDivide(double a, double b);
void IncFloat(double &x);
void DecFloat(double &x);
void AddFloat(double &x, double value);
void SubFloat(double &x, double value);
void AddFloatRounded(double &x, int digits, double value);
void SubFloatRounded(double &x, int digits, double value);

// ---- Variants (Null is a value that sorts first) ----

int CompareVariants(const TVariant &a, const TVariant &b);
TVariant VarMin(const TVariant &a, const TVariant &b);
TVariant VarMax(const TVariant &a, const TVariant &b);
int VarToIntegerDef(const TVariant &v);
double VarToFloatDef(const TVariant &v);
bool VarToBooleanDef(const TVariant &v);
TDateTime VarToDateTimeDef(const TVariant &v);
TVariant ObjectToVar(const TObject *object);
TObject *VarToObject(const TVariant &v);
IInterfacePtr VarToInterface(const TVariant &v);

// ---- References as text (keys of maps within one run) ----

QString BufferToHex(const void *buffer, int size);
void HexToBuffer(const QString &text, void *buffer);
void HexToBufferSized(const QString &text, int size, void *buffer);
// The full pointer width in memory order: 16 digits on a 64-bit build.
QString PointerToHex(const void *p);
QString ObjectToHex(const TObject *object);
// Keyed by the object behind the interface, whichever interface of it is given.
QString InterfaceToHex(const IInterface *intf);
template <class I>
QString InterfaceToHex(const std::shared_ptr<I> &intf)
{
    return PointerToHex(intf ? dynamic_cast<const void *>(intf.get()) : nullptr);
}
// Both raise EKernel unless the text has exactly the digits of a pointer.
quintptr HexToInteger(const QString &text);
void *HexToPointer(const QString &text);

// ---- Files, paths and programs (paths use "/"; "\" in names is taken as "/") ----

QString ExpandRelativePath(const QString &fileName, const QString &baseFile);
QString ExpandRelativeToExe(const QString &fileName);
// The file's name with links, "." and ".." resolved, so that one file has one
// name whatever path names it; for a file not there yet, the name its nearest
// existing folder resolves to, followed by the rest of the path.
QString CanonicalFilePath(const QString &fileName);
// The home folder the user database gives the account Uid; empty when it has none.
QString UserDatabaseHomeFolder(unsigned uid);

QString GetSpecialFolderFileName(const QString &fileName, QStandardPaths::StandardLocation folder,
                                 const QString &product = QString(), const QString &company = QString());
QString GetTempFolder();
QString CreateTempFileNameIn(const QString &folder);
QString CreateTempFileName();
// Flushes a file's or a folder's data to the disk; false when it cannot.
bool SyncToDisk(const QString &path, bool folder = false);
// Puts a finished file in place of Target with rename(2), durably: its data
// first, then the folder that holds the new name. Raises EKernel with the
// system's text when the flush or the rename fails.
void ReplaceFileDurably(const QString &finished, const QString &target);
// Runs the program with the arguments as they are (no shell), standard input closed
// and no controlling terminal (a question it would ask there has nobody to
// answer it), in the given environment (by default this process's), and waits for it; gives its
// exit code, -1 when it crashed. Raises EKernel when it cannot start. On the
// main thread of a GUI application the wait processes events except user input.
int RunAndWait(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
QString GetVersionInfoValue(const QString &name, bool trim);
// Writes a message to the standard error, a line ending each of its lines
// ("\r\n" as "\n"), for a session's log, a terminal or cron's mail.
void WriteToStandardError(const QString &message);

// ---- Period captions ----

QString WeekCaption(TDateTime date);
QString MonthCaption(TDateTime date);
QString QuarterCaption(TDateTime date);
QString YearCaption(TDateTime date);

// ---- Sorting ----

// The quicksort of collections and result rows: the middle element is the
// pivot, the left part is sorted by recursion, the right one by iteration.
// compare(context, a, b) answers negative, zero or positive. Equal elements
// may change order. A comparator that contradicts itself cannot make the scan
// leave the range.
template <std::random_access_iterator It, class Compare, class Context>
void SortList(It first, It last, Compare &&compare, Context &&context)
{
    using Diff = std::iter_difference_t<It>;
    if (last - first < 2)
        return;
    auto sortRange = [&](auto &self, Diff lo, Diff hi) -> void {
        Diff i;
        do {
            i = lo;
            Diff j = hi;
            const auto pivot = first[lo + (hi - lo) / 2];
            do {
                while (i < hi && compare(context, first[i], pivot) < 0)
                    ++i;
                while (j > lo && compare(context, first[j], pivot) > 0)
                    --j;
                if (i <= j) {
                    if (i != j)
                        std::iter_swap(first + i, first + j);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (lo < j)
                self(self, lo, j);
            lo = i;
        } while (i < hi);
    };
    sortRange(sortRange, Diff(0), Diff(last - first - 1));
}

template <class T, class Compare, class Context>
void SortList(QList<T> &list, Compare &&compare, Context &&context)
{
    SortList(list.begin(), list.end(), std::forward<Compare>(compare), std::forward<Context>(context));
}

// Holds a counter up for a scope: re-entry guards and "while doing" flags
// that stay right when the scope ends by an exception.
class TReentry
{
public:
    explicit TReentry(int &counter)
        : m_counter(counter)
    {
        ++m_counter;
    }
    ~TReentry() { --m_counter; }
    TReentry(const TReentry &) = delete;
    TReentry &operator=(const TReentry &) = delete;

private:
    int &m_counter;
};
