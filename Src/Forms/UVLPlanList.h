#pragma once
// The base of plan lists: "Выполнить" opens the document of the chosen plan,
// dated today.

#include "UKList.h"

class TfrmPlanList : public TfrmList
{
    Q_OBJECT
public:
    explicit TfrmPlanList(const TFormContext &context, QWidget *parent = nullptr);

    QAction *aExecute;

    void aExecuteExecute();
    void UpdateActionState() override;
};

// Registers a plan list with its single- and multi-pick lists.
void RegisterPlanList(TFormManager &manager, const QString &id, const TFormFactory &form,
                      const TStoredRecordClass *planClass, const QString &cardId, const QString &columns);
