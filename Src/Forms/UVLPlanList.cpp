/*
 * Adds an execute action to the lists of plans. The action takes the current row's id, finds the
 * calendar frame registered for the list's card, loads the plan and passes both on with today's
 * date. RegisterPlanList gives such lists the same order and pick lists.
 */
#include "UVLPlanList.h"

#include "UKApplication.h"
#include "UKException.h"
#include "UKFormManager.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLPlanCalendarFrame.h"

#include <QMenu>
#include <QToolBar>

TfrmPlanList::TfrmPlanList(const TFormContext &context, QWidget *parent)
    : TfrmList(context, parent)
{
    setObjectName(QStringLiteral("frmPlanList"));
    aExecute = new QAction(KTr("Выполнить"), this);
    aExecute->setObjectName(QStringLiteral("aExecute"));
    aExecute->setToolTip(KTr("Выполнить"));
    QAction *copy = aCopy;
    // Both insertions go before the copy action, which gives execute, separator, copy.
    tbMain->insertAction(copy, aExecute);
    tbMain->insertSeparator(copy);
    pmGrid()->addSeparator();
    pmGrid()->addAction(aExecute);
    connect(aExecute, &QAction::triggered, this, Guarded([this] { aExecuteExecute(); }));
}

void TfrmPlanList::aExecuteExecute()
{
    const TId id = GetCurrentId();
    // Id 0 means there is no current row. UpdateActionState disables the action by the same test.
    if (id == 0)
        return;
    const TListRegInfo *reg = GetListRegInfo();
    const TPlanCalendarFrameClass *frameClass = GetPlanCalendarFrameRegistry().FindByCardFormId(reg->CardFormId);
    if (!frameClass)
        throw EKernel(QStringLiteral("No plan-card frame for %1").arg(reg->CardFormId));
    // The plan is loaded afresh into a record of its own, not taken from the list's row. That
    // record is freed when this method ends.
    std::unique_ptr<TStoredRecord> rec = reg->ItemClass->Create();
    auto *plan = static_cast<TStoredObject *>(rec.get());
    plan->LoadById(id);
    TfrPlanCalendar::ExecutePlan(*frameClass, plan, Date(), Manager() ? *Manager() : GetFormManager());
}

void TfrmPlanList::UpdateActionState()
{
    TfrmList::UpdateActionState();
    aExecute->setEnabled(GetCurrentId() != 0);
}

void RegisterPlanList(TFormManager &manager, const QString &id, const TFormFactory &form,
                      const TStoredRecordClass *planClass, const QString &cardId, const QString &columns)
{
    TListRegInfo reg;
    reg.Id = id;
    reg.FormClass = form;
    reg.ItemClass = planClass;
    reg.CardFormId = cardId;
    reg.DefaultColumnsOrder = columns;
    reg.OrderBy = QStringLiteral("Name_mir");
    reg.RegisterWithPickLists(manager);
}

#include "moc_UVLPlanList.cpp"
