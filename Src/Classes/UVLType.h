#pragma once
// The amount and reference types of the finance entities' published
// properties. They carry no code: the unit's registrations with the
// attribute-type registry give every attribute of such a type its rounding,
// bounds and base type.
//
// Amounts: a sum is fixed point (TCurrency, ten-thousandths) rounded to
// hundredths; a non-negative sum keeps what it is given (entities check the
// sign themselves); quantities and prices are doubles rounded to
// ten-thousandths, percents to hundredths, interest rates to ten-thousandths
// and never below 0. All are DOUBLE PRECISION columns.
//
// References: an id type is the kernel's TId (INTEGER column, 0 = no object),
// an id-list type its TIdList (";"-separated ids, BLOB SUB_TYPE 0). The unit
// of each target class binds its types to the class when it registers.

#include "UKSysTypes.h"
#include "UKType.h"
#include "UKTypeInfo.h"

// The recurrence of calendar events and of credit payments (stored as an integer).
enum TPeriodicityType : qint32 { ptOnce = 0, ptDaily = 1, ptWeekly = 2, ptMonthly = 3, ptYearly = 4, ptCustom = 5 };

namespace pt {
K_DECLARE_TYPE(TSum, TCurrency);
K_DECLARE_TYPE(TSumNonNeg, TCurrency);
K_DECLARE_TYPE(TQty, double);
K_DECLARE_TYPE(TPrice, double);
K_DECLARE_TYPE(TPercent, double);
K_DECLARE_TYPE(TInterestRate, double);

// Id type, id-list type: target class (its unit).
K_DECLARE_TYPE(TAccountId, ::TId);                // TAccount (UVLAccount)
K_DECLARE_TYPE(TAccountIdList, ::TIdList);
K_DECLARE_TYPE(TAccountGroupId, ::TId);           // TAccountGroup (UVLAccountGroup)
K_DECLARE_TYPE(TAccountGroupIdList, ::TIdList);
K_DECLARE_TYPE(TCommodityId, ::TId);              // TCommodity (UVLCommodity)
K_DECLARE_TYPE(TCommodityIdList, ::TIdList);
K_DECLARE_TYPE(TCommGroupId, ::TId);              // TCommGroup (UVLCommGroup)
K_DECLARE_TYPE(TCommGroupIdList, ::TIdList);
K_DECLARE_TYPE(TOrganizationId, ::TId);           // TOrganization (UVLOrganization)
K_DECLARE_TYPE(TOrganizationIdList, ::TIdList);
K_DECLARE_TYPE(TOrganizationGroupId, ::TId);      // TOrganizationGroup (UVLOrganizationGroup)
K_DECLARE_TYPE(TMoneyTypeId, ::TId);              // TMoneyType (UVLMoneyType)
K_DECLARE_TYPE(TMoneyTypeIdList, ::TIdList);
K_DECLARE_TYPE(TUserVLId, ::TId);                 // TUserVL (UVLUserVL)
K_DECLARE_TYPE(TUserVLIdList, ::TIdList);
K_DECLARE_TYPE(TUnitTypeId, ::TId);               // TUnitType (UVLUnitType)
K_DECLARE_TYPE(TCalendarLabelId, ::TId);          // TCalendarLabel (UVLCalendarLabel)
K_DECLARE_TYPE(TStoredReportGroupId, ::TId);      // TStoredReportGroup (UVLStoredReportGroup)
K_DECLARE_TYPE(TMoneyTypeRateSourceId, ::TId);    // TMoneyTypeRateSource (UVLMoneyTypeRateSource)
K_DECLARE_TYPE(TIncomePlanId, ::TId);             // TIncomePlan (UVLIncomePlan)
K_DECLARE_TYPE(TIncomePlanIdList, ::TIdList);
K_DECLARE_TYPE(TExpensePlanId, ::TId);            // TExpensePlan (UVLExpensePlan)
K_DECLARE_TYPE(TExpensePlanIdList, ::TIdList);
K_DECLARE_TYPE(TMoneyTransferPlanId, ::TId);      // TMoneyTransferPlan (UVLMoneyTransferPlan)
K_DECLARE_TYPE(TMoneyTransferPlanIdList, ::TIdList);
K_DECLARE_TYPE(TMoneyTransferId, ::TId);          // TMoneyTransfer (UVLMoneyTransfer)
K_DECLARE_TYPE(TIncomeId, ::TId);                 // TIncome (UVLIncome)
K_DECLARE_TYPE(TExpenseId, ::TId);                // TExpense (UVLExpense)
K_DECLARE_TYPE(TBorrowingIdList, ::TIdList);      // TBorrowing (UVLCredit)
K_DECLARE_TYPE(TLendingIdList, ::TIdList);        // TLending (UVLCredit)
// Bound by the calendar and budget units.
K_DECLARE_TYPE(TCalendarEventId, ::TId);          // the calendar event class
K_DECLARE_TYPE(TCalendarRemindId, ::TId);         // the calendar reminder class
K_DECLARE_TYPE(TBudgetNodeId, ::TId);             // the budget node class
} // namespace pt

