#pragma once
// The common base of the lists of operations: a filter bar (user, account,
// period), a totals frame beside the grid, and new operations that take the
// filter's day and account.

#include "UKCoatedObjectInitializer.h"
#include "UKDateRangeFilter.h"
#include "UKList.h"
#include "UKUtil.h"
#include "UVLType.h"

#include <QColor>
#include <optional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QSplitter;
class QToolButton;
class TfrHiding;
class TDataSource;
class TDBEditorLookup;

// The user and account lookups of a list's filter, in a row of their own under
// its tool bar: beside the actions they would fall into the bar's overflow on a
// narrow screen, where a tool bar outside a main window cannot show widgets.
// The list adds what else the row holds, then a stretch.
struct TUserAccountFilterRow
{
    QFrame *Panel;
    QHBoxLayout *Layout;
    QLabel *lblUserVL;
    TDBEditorLookup *edUserVL;
    QLabel *lblAccount;
    TDBEditorLookup *edAccount;
};
TUserAccountFilterRow AddUserAccountFilterRow(TfrmList *list);
// Binds the lookups to the filter's UserVL and Account, "(Все)" when empty.
void BindUserAccountFilter(TDBEditorLookup *edUserVL, TDBEditorLookup *edAccount, TDataSource *filter);
// The same for a user lookup alone, and for an account lookup alone.
void BindUserFilter(TDBEditorLookup *edUserVL, TDataSource *filter);
void BindAccountFilter(TDBEditorLookup *edAccount, TDataSource *filter);

class TOperationListFilter : public TListFilter
{
    K_COATED(TOperationListFilter, TListFilter)
public:
    TOperationListFilter();
    QString Account; // ";"-separated account ids; empty: all
    TId UserVL = 0;  // 0: all users
    std::unique_ptr<TDateRangeFilter> DateRangeFilter = std::make_unique<TDateRangeFilter>(this);

    static void Published(TPublisher<TOperationListFilter> &p)
    {
        p.Field<pt::TAccountIdList>("Account", &TOperationListFilter::Account);
        p.Field<pt::TUserVLId>("UserVL", &TOperationListFilter::UserVL);
        p.Field("DateRangeFilter", &TOperationListFilter::DateRangeFilter);
    }

    virtual QStringList GetAccountFields() const { return {}; }
    virtual QString GetDateField() const { return QString(); }
    virtual QString GetUserField() const { return QStringLiteral("UserVL"); }

    // The accounts as ids; text that is no id list raises.
    TIdArray AccountIds() const { return TextToIds(Account); }
    void GetCondition(QString &condition) const override;
    void SetParams(IQuery &query) const override;
    // Lists over a UNION filter each part on its own columns, told by Part().
    void ApplyToQuery(ISelectQueryText &query) const override;

protected:
    // The SELECT being filtered; nil outside ApplyToQuery.
    const ISelectQueryText *Part() const { return m_part; }

private:
    mutable const ISelectQueryText *m_part = nullptr;
};

// Presets a new operation of the list with the filter's day (a one-day
// period) and account (exactly one id in the filter).
class TOperationInitializer : public ICoatedObjectInitializer, public IConsumer
{
public:
    explicit TOperationInitializer(TOperationListFilter *filter);
    ~TOperationInitializer() override;
    void Initialize(TCoatedObject *obj) override;
    void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params) override;
    TOperationListFilter *Filter() const { return m_filter; }

private:
    TOperationListFilter *m_filter;
};

class TfrmOperationList : public TfrmList
{
    Q_OBJECT
public:
    explicit TfrmOperationList(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmOperationList() override;

    QFrame *pnlFilter;
    QLabel *lblUserVL;
    TDBEditorLookup *edUserVL;
    QLabel *lblAccount;
    TDBEditorLookup *edAccount;
    TfrDateRangeFilter *frDateRange;
    // The grid and the totals beside it.
    QFrame *pnlGridArea;

    TOperationListFilter *GetFilter() const { return static_cast<TOperationListFilter *>(Filter()); }
    TfrHiding *TotalsFrame() const { return m_totals; }

    // Lists of several kinds of operation: the new button's drop-down menu.
    QMenu *pmAdd = nullptr;
    QToolButton *tlbNew = nullptr;
    QString GetCardFormId() const override;
    void OpenCard(int mode) override;
    void UpdateActionState() override;
    // From a menu item pmAdd pops up at the mouse; the tool bar's button drops it down itself.
    void aAddExecute();
    // A new operation of that card with the filter's day and account.
    void OpenNewCard(const QString &cardFormId);
    // The background of a row; invalid: the grid's own.
    QColor RowColor(int row) const;
    void AfterLoadItems() override;

protected:
    void InitForm() override;
    // Makes the totals frame of the list over its collection; nil: none.
    virtual TfrHiding *CreateTotals() { return nullptr; }
    // Moves the grid into the upper half of a splitter whose lower half is a
    // panel for a details display; the panel's caption shows while none covers it.
    QFrame *AddDetailsPanel(const QString &splitterName, const QString &panelName, QSplitter *&splitter);
    // Makes pmAdd the new button's menu; an item per card that is registered.
    void CreateAddMenu();
    void AddNewCardItem(const QString &cardFormId, const TStoredRecordClass *objectClass);
    // Reloads on changes of these tables while the list lives.
    void SubscribeTables(const QStringList &tables);
    // The kind of movement of a row (TTransactionType), which gives its colour; -1: none.
    virtual int RowKind(TCoatedObject *) const { return -1; }
    // Rows take the user's colours of their kinds (RowKind).
    bool ColorsRows = false;

private:
    void TableChanged(const TNotification &);

    TfrHiding *m_totals = nullptr;
    QString m_newCardFormId;
    QStringList m_tables;
    QList<std::optional<qint32>> m_colors;
};

// Registers an operation list (paged) with its pick lists.
void RegisterOperationList(TFormManager &manager, const QString &id, const TFormFactory &formClass,
                           const TStoredRecordClass *itemClass, const QString &cardFormId, const QString &columns,
                           const QString &orderBy = QString(), bool pickLists = true);

// Rows of an operation list loaded at a time.
constexpr int OperationListFrameSize = 100;
