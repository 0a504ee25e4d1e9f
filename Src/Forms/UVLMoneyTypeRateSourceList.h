#pragma once
// The list of rate sources. Sources come from the rate service, so the list
// neither adds nor copies them.

#include "UKList.h"

class TfrmMoneyTypeRateSourceList : public TfrmList
{
    Q_OBJECT
public:
    explicit TfrmMoneyTypeRateSourceList(const TFormContext &context, QWidget *parent = nullptr);

    void UpdateActionState() override;

protected:
    void InitForm() override;
};

void RegisterMoneyTypeRateSourceList(TFormManager &manager);
