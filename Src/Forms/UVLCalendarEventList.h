#pragma once
// The list of calendar events with their schedule and next date, narrowed by
// user, subject type and validity; new events come from the "new" menu.

#include "UKList.h"
#include "UVLCalendarEventNextDateProvider.h"
#include "UVLType.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class TDBEditorCheckBox;
class TDBEditorFixedStates;
class TDBEditorLookup;

class TCalendarEventListFilter : public TListFilter
{
    K_COATED(TCalendarEventListFilter, TListFilter)
public:
    QString SubjectType; // empty: all
    TId UserVL = 0;      // 0: all
    bool ValidOnly = false;

    static void Published(TPublisher<TCalendarEventListFilter> &p)
    {
        p.Field("SubjectType", &TCalendarEventListFilter::SubjectType);
        p.Field<pt::TUserVLId>("UserVL", &TCalendarEventListFilter::UserVL);
        p.Field("ValidOnly", &TCalendarEventListFilter::ValidOnly);
    }
    // The condition with the prefix before the event's columns, and its parameter values.
    void GetEventCondition(const QString &prefix, QString &text, TCalendarConditionParams &params) const;
    void GetCondition(QString &condition) const override;
    void SetParams(IQuery &query) const override;
};

// The list's filter as a condition on events under any prefix.
class TCalendarEventListConditionGenerator : public ICalendarEventConditionGenerator
{
public:
    explicit TCalendarEventListConditionGenerator(const TCalendarEventListFilter *filter) : m_filter(filter) {}
    void GetCondition(const QString &prefix, QString &text, TCalendarConditionParams &params) override;

private:
    const TCalendarEventListFilter *m_filter;
};

class TfrmCalendarEventList : public TfrmList
{
    Q_OBJECT
public:
    explicit TfrmCalendarEventList(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmCalendarEventList() override;

    QFrame *pnlFilter;
    QLabel *lblUserVL;
    TDBEditorLookup *edUserVL;
    QLabel *lblSubjectType;
    TDBEditorFixedStates *edSubjectType;
    TDBEditorCheckBox *cbValidOnly;
    QPushButton *btnCalendar;
    QMenu *pmNew;

    TCalendarEventListFilter *GetFilter() const { return static_cast<TCalendarEventListFilter *>(Filter()); }
    std::unique_ptr<TListFilter> CreateFilter() override { return std::make_unique<TCalendarEventListFilter>(); }
    // New objects come from the "new" menu.
    void OpenCard(int mode) override;
    void AfterLoadItems() override;

protected:
    void InitForm() override;
    void AfterConstruction() override;
};

// A list of calendar events under the id: the event card and the events' default column order.
void RegisterCalendarEventListClass(TFormManager &manager, const QString &id, const TFormFactory &formClass);
void RegisterCalendarEventList(TFormManager &manager);
