/*
 * Declares one module class for each default-settings node, plus bases for nodes that share
 * attributes. The work is done in the constructors: a base adds the common attributes, then the
 * derived class names the node or adjusts captions, so the order of construction matters. K_CLASS
 * in each class names the class and its direct parent, and both must be kept in step with the
 * inheritance.
 */
#pragma once
// Registry data modules of the finance default-settings nodes. They bind by
// node name, so a node whose class the windows bring later is described
// already.

#include "UKDefaultSettingsNodeRegistry.h"

// Holds the default commodity for opening balances.
class TdmAccountDefaultSettingsRegistry : public TdmDefaultSettingsNodeRegistry
{
    K_CLASS(TdmAccountDefaultSettingsRegistry, TdmDefaultSettingsNodeRegistry)
public:
    TdmAccountDefaultSettingsRegistry();
};

// Common part of the borrowing and lending nodes: commodities for the principal, interest and
// repayment, a calendar label and an account. It leaves the node unnamed, so it is not meant to be
// registered itself.
class TdmCreditDefaultSettingsRegistry : public TdmDefaultSettingsNodeRegistry
{
    K_CLASS(TdmCreditDefaultSettingsRegistry, TdmDefaultSettingsNodeRegistry)
public:
    TdmCreditDefaultSettingsRegistry();
};

// Loans the user owes. Adds no attributes, only its name, title and two captions worded for money
// coming in.
class TdmBorrowingDefaultSettingsRegistry : public TdmCreditDefaultSettingsRegistry
{
    K_CLASS(TdmBorrowingDefaultSettingsRegistry, TdmCreditDefaultSettingsRegistry)
public:
    TdmBorrowingDefaultSettingsRegistry();
};

// Loans owed to the user; the same attributes with captions worded for money going out.
class TdmLendingDefaultSettingsRegistry : public TdmCreditDefaultSettingsRegistry
{
    K_CLASS(TdmLendingDefaultSettingsRegistry, TdmCreditDefaultSettingsRegistry)
public:
    TdmLendingDefaultSettingsRegistry();
};

// Base of the income and expense nodes and of their plans' nodes: the account.
class TdmIncomeExpenseDefaultSettingsRegistry : public TdmDefaultSettingsNodeRegistry
{
    // The constructor takes the node name because each derived class passes its own.
    K_CLASS(TdmIncomeExpenseDefaultSettingsRegistry, TdmDefaultSettingsNodeRegistry)
public:
    explicit TdmIncomeExpenseDefaultSettingsRegistry(const QString &nodeName);
};

class TdmIncomeDefaultSettingsRegistry : public TdmIncomeExpenseDefaultSettingsRegistry
{
    K_CLASS(TdmIncomeDefaultSettingsRegistry, TdmIncomeExpenseDefaultSettingsRegistry)
public:
    TdmIncomeDefaultSettingsRegistry();
};

class TdmExpenseDefaultSettingsRegistry : public TdmIncomeExpenseDefaultSettingsRegistry
{
    K_CLASS(TdmExpenseDefaultSettingsRegistry, TdmIncomeExpenseDefaultSettingsRegistry)
public:
    TdmExpenseDefaultSettingsRegistry();
};

// Groups the two plan nodes. It inherits the constructor and adds nothing, so a plan node has the
// same attributes as an income or expense node.
class TdmIncomeExpensePlanDefaultSettingsRegistry : public TdmIncomeExpenseDefaultSettingsRegistry
{
    K_CLASS(TdmIncomeExpensePlanDefaultSettingsRegistry, TdmIncomeExpenseDefaultSettingsRegistry)
public:
    using TdmIncomeExpenseDefaultSettingsRegistry::TdmIncomeExpenseDefaultSettingsRegistry;
};

class TdmIncomePlanDefaultSettingsRegistry : public TdmIncomeExpensePlanDefaultSettingsRegistry
{
    K_CLASS(TdmIncomePlanDefaultSettingsRegistry, TdmIncomeExpensePlanDefaultSettingsRegistry)
public:
    TdmIncomePlanDefaultSettingsRegistry();
};

class TdmExpensePlanDefaultSettingsRegistry : public TdmIncomeExpensePlanDefaultSettingsRegistry
{
    K_CLASS(TdmExpensePlanDefaultSettingsRegistry, TdmIncomeExpensePlanDefaultSettingsRegistry)
public:
    TdmExpensePlanDefaultSettingsRegistry();
};

// Defaults for a currency exchange: commodities, the place of exchange and the field to be
// calculated.
class TdmMoneyExchangeDefaultSettingsRegistry : public TdmDefaultSettingsNodeRegistry
{
    K_CLASS(TdmMoneyExchangeDefaultSettingsRegistry, TdmDefaultSettingsNodeRegistry)
public:
    TdmMoneyExchangeDefaultSettingsRegistry();
};

// Defaults for a transfer between accounts. Unlike an exchange it has an organization instead of
// an exchange place.
class TdmMoneyTransferDefaultSettingsRegistry : public TdmDefaultSettingsNodeRegistry
{
    K_CLASS(TdmMoneyTransferDefaultSettingsRegistry, TdmDefaultSettingsNodeRegistry)
public:
    TdmMoneyTransferDefaultSettingsRegistry();
};

// Colours by kind of operation, with credits split into principal and interest.
class TdmTransactionColorDefaultSettingsRegistry : public TdmDefaultSettingsNodeRegistry
{
    K_CLASS(TdmTransactionColorDefaultSettingsRegistry, TdmDefaultSettingsNodeRegistry)
public:
    TdmTransactionColorDefaultSettingsRegistry();
};

// Holds how many days reminders are kept.
class TdmCalendarRemindDefaultSettingsRegistry : public TdmDefaultSettingsNodeRegistry
{
    K_CLASS(TdmCalendarRemindDefaultSettingsRegistry, TdmDefaultSettingsNodeRegistry)
public:
    TdmCalendarRemindDefaultSettingsRegistry();
};

// The progress colour bands of budgets; its page is titled as the budget list. Registered together
// with its page: the default-settings card cannot save a described node that has no page.
class TdmBudgetDefaultSettingsRegistry : public TdmDefaultSettingsNodeRegistry
{
    K_CLASS(TdmBudgetDefaultSettingsRegistry, TdmDefaultSettingsNodeRegistry)
public:
    TdmBudgetDefaultSettingsRegistry();
};
