#pragma once
// The card that adds a budget group under a line (the root or a group).

#include "UVLBudgetNodeChildCard.h"

class TfrmBudgetNodeChildAddCard : public TfrmBudgetNodeChildCard
{
    Q_OBJECT
public:
    explicit TfrmBudgetNodeChildAddCard(const TFormContext &context, QWidget *parent = nullptr);

    void ApplyElement(const QString &name, IBudgetLineSourcePtr &source) override;
    void GetParentSource(IBudgetLineSourcePtr &source) override;
    void GetChildSources(TBudgetLineSourceArray &sources) override { sources.clear(); }
    void GetElementKey(QString &key) override { key.clear(); }
    TBudget *GetBudget() override;
    bool IsNameEditable() override { return true; }

protected:
    void AfterConstruction() override;

private:
    // Made once: a second OK renames the group it created.
    IBudgetNodeCreatePtr m_create;
};
