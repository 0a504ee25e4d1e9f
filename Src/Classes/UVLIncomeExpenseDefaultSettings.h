#pragma once
// What a new income or expense document starts from; the two kinds keep
// their own nodes so that each remembers its own account.

#include "UKDefaultSettings.h"
#include "UVLType.h"

class TIncomeExpenseDefaultSettings : public TDefaultSettingsNode
{
    K_COATED(TIncomeExpenseDefaultSettings, TDefaultSettingsNode)
public:
    TId Account = 0;
    static void Published(TPublisher<TIncomeExpenseDefaultSettings> &p)
    {
        p.Field<pt::TAccountId>("Account", &TIncomeExpenseDefaultSettings::Account);
    }
};
