#pragma once
// The subject frames of plan subjects in event and reminder cards: the plan
// of the event, a way to its card or to a new plan, and, for a reminder, its
// execution into a new document.

#include "UDBEditorLookup.h"
#include "UVLCalendarSubjectFrame.h"

#include <QAction>
#include <QToolButton>
#include <memory>

class QLabel;

class TfrCalendarPlan : public TfrCalendarSubject
{
    Q_OBJECT
public:
    explicit TfrCalendarPlan(QWidget *parent = nullptr);
    ~TfrCalendarPlan() override;

    QLabel *lblPlan;
    TDBEditorLookup *edPlan;
    QToolButton *sbPlan;
    QAction *aNewPlan;
    QAction *aShowPlan;

    void Arrange(bool isNewEvent, bool subjectFixed, int columnIndex, const QList<int> &columns) override;
    // Opens the document card filled from the plan; its first save executes the reminder.
    void Execute() override;
    virtual QString GetPlanCardId() const = 0;

    // The display text of the plan editor: the plan by its kind's processor, "" for none.
    QString PlanText(const TVariant &id);

private:
    QString PlanAttrName() const;
    void UpdatePlanButton();
    // The plan button follows the plan attribute as it is edited.
    std::unique_ptr<TEventDataLink> m_planLink;
    bool m_bound = false;
    TId m_planId = 0;
    std::unique_ptr<TStoredObject> m_plan;
};

class TfrCalendarIncome : public TfrCalendarPlan
{
    Q_OBJECT
public:
    using TfrCalendarPlan::TfrCalendarPlan;
    static const TStoredRecordClass *SubjectClass();
    const TStoredRecordClass *GetSubjectClass() const override { return SubjectClass(); }
    QString GetPlanCardId() const override { return QStringLiteral("IncomePlanCard"); }
};

class TfrCalendarExpense : public TfrCalendarPlan
{
    Q_OBJECT
public:
    using TfrCalendarPlan::TfrCalendarPlan;
    static const TStoredRecordClass *SubjectClass();
    const TStoredRecordClass *GetSubjectClass() const override { return SubjectClass(); }
    QString GetPlanCardId() const override { return QStringLiteral("ExpensePlanCard"); }
};

class TfrCalendarMoneyTransfer : public TfrCalendarPlan
{
    Q_OBJECT
public:
    using TfrCalendarPlan::TfrCalendarPlan;
    static const TStoredRecordClass *SubjectClass();
    const TStoredRecordClass *GetSubjectClass() const override { return SubjectClass(); }
    QString GetPlanCardId() const override { return QStringLiteral("MoneyTransferPlanCard"); }
};
