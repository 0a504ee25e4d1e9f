#pragma once
// The pages of the default-settings card for the nodes of accounts, commodities,
// money types, incomes, expenses, their plans, transfers, exchanges, borrowings,
// lendings, the colours of the transaction list and the life spans of reminders.

#include "UKDefaultSettingsFrame.h"

class QGridLayout;
class TCoatedObjDataSet;
class TDBEditorNumeric;
class QGroupBox;
class QLabel;
class TDBEditor;
class TDBEditorColor;
class TDBEditorFixedStates;
class TDBEditorLookup;

// A column of captioned editors bound to the node.
class TfrDefaultSettingsEditors : public TfrDefaultSettingsNode
{
    Q_OBJECT
public:
    explicit TfrDefaultSettingsEditors(QWidget *parent = nullptr);

protected:
    // A lookup showing Name over one of the application data module's lists.
    TDBEditorLookup *AddLookup(const QString &caption, const QString &field, TDataSource *list);
    TDBEditorFixedStates *AddStates(const QString &caption, const QString &field);
    TDBEditorColor *AddColor(const QString &caption, const QString &field, QGridLayout *grid = nullptr);
    QGridLayout *Grid() const { return m_grid; }
    // Fixes the page's size once its rows are in.
    void FinishRows();

private:
    void AddRow(QGridLayout *grid, const QString &caption, TDBEditor *editor);
    QGridLayout *m_grid;
};

class TfrAccountDefaultSettings : public TfrDefaultSettingsEditors
{
    Q_OBJECT
public:
    explicit TfrAccountDefaultSettings(QWidget *parent = nullptr);
    const TClass *NodeClass() const override;
    QString NodeName() const override;
    TDBEditorLookup *edComm;
};

class TfrCommodityDefaultSettings : public TfrDefaultSettingsEditors
{
    Q_OBJECT
public:
    explicit TfrCommodityDefaultSettings(QWidget *parent = nullptr);
    const TClass *NodeClass() const override;
    QString NodeName() const override;
    TDBEditorLookup *edDefaultTradePlace;
};

class TfrMoneyTypeDefaultSettings : public TfrDefaultSettingsEditors
{
    Q_OBJECT
public:
    explicit TfrMoneyTypeDefaultSettings(QWidget *parent = nullptr);
    const TClass *NodeClass() const override;
    QString NodeName() const override;
    TDBEditorLookup *edMoneyType;
    TDBEditorLookup *edCrossRateMoneyType;
};

// One form for the income and the expense page; each page carries its own
// class name, so that both live side by side in the card.
class TfrIncomeExpenseDefaultSettings : public TfrDefaultSettingsEditors
{
    Q_OBJECT
public:
    TfrIncomeExpenseDefaultSettings(QWidget *parent, const TClass *nodeClass, const QString &nodeName,
                                    const QString &pageClassName);
    const TClass *NodeClass() const override { return m_nodeClass; }
    QString NodeName() const override { return m_nodeName; }
    TDBEditorLookup *edAccount;

private:
    const TClass *m_nodeClass;
    QString m_nodeName;
};

class TfrIncomeDefaultSettings : public TfrIncomeExpenseDefaultSettings
{
    Q_OBJECT
public:
    explicit TfrIncomeDefaultSettings(QWidget *parent = nullptr);
};

class TfrExpenseDefaultSettings : public TfrIncomeExpenseDefaultSettings
{
    Q_OBJECT
public:
    explicit TfrExpenseDefaultSettings(QWidget *parent = nullptr);
};

// The same for the pages of income and expense plans.
class TfrIncomeExpensePlanDefaultSettings : public TfrIncomeExpenseDefaultSettings
{
    Q_OBJECT
public:
    using TfrIncomeExpenseDefaultSettings::TfrIncomeExpenseDefaultSettings;
};

class TfrIncomePlanDefaultSettings : public TfrIncomeExpensePlanDefaultSettings
{
    Q_OBJECT
public:
    explicit TfrIncomePlanDefaultSettings(QWidget *parent = nullptr);
};

class TfrExpensePlanDefaultSettings : public TfrIncomeExpensePlanDefaultSettings
{
    Q_OBJECT
public:
    explicit TfrExpensePlanDefaultSettings(QWidget *parent = nullptr);
};

class TfrMoneyExchangeDefaultSettings : public TfrDefaultSettingsEditors
{
    Q_OBJECT
public:
    explicit TfrMoneyExchangeDefaultSettings(QWidget *parent = nullptr);
    const TClass *NodeClass() const override;
    QString NodeName() const override;
    TDBEditorLookup *edExchangePlace;
    TDBEditorLookup *edComm;
    TDBEditorLookup *edFeeComm;
    TDBEditorFixedStates *edCalcField;
};

class TfrMoneyTransferDefaultSettings : public TfrDefaultSettingsEditors
{
    Q_OBJECT
public:
    explicit TfrMoneyTransferDefaultSettings(QWidget *parent = nullptr);
    const TClass *NodeClass() const override;
    QString NodeName() const override;
    TDBEditorLookup *edOrganization;
    TDBEditorLookup *edComm;
    TDBEditorLookup *edFeeComm;
    TDBEditorFixedStates *edCalcField;
};

// One form for the borrowing and the lending page, as for incomes and expenses;
// the account and article are captioned as the node's registry item names them.
class TfrCreditDefaultSettings : public TfrDefaultSettingsEditors
{
    Q_OBJECT
public:
    TfrCreditDefaultSettings(QWidget *parent, const TClass *nodeClass, const QString &nodeName,
                             const QString &pageClassName);
    const TClass *NodeClass() const override { return m_nodeClass; }
    QString NodeName() const override { return m_nodeName; }
    TDBEditorLookup *edComm;
    TDBEditorLookup *edInterestComm;
    TDBEditorLookup *edPrincipalComm;
    TDBEditorLookup *edCalendarLabel;
    TDBEditorLookup *edAccount;
    QLabel *lblComm;
    QLabel *lblAccount;

protected:
    void NodeAssigned() override;

private:
    const TClass *m_nodeClass;
    QString m_nodeName;
};

class TfrBorrowingDefaultSettings : public TfrCreditDefaultSettings
{
    Q_OBJECT
public:
    explicit TfrBorrowingDefaultSettings(QWidget *parent = nullptr);
};

class TfrLendingDefaultSettings : public TfrCreditDefaultSettings
{
    Q_OBJECT
public:
    explicit TfrLendingDefaultSettings(QWidget *parent = nullptr);
};

class TfrTransactionColorSettings : public TfrDefaultSettingsEditors
{
    Q_OBJECT
public:
    explicit TfrTransactionColorSettings(QWidget *parent = nullptr);
    const TClass *NodeClass() const override;
    QString NodeName() const override;
    TDBEditorColor *edIncomeColor;
    TDBEditorColor *edExpenseColor;
    TDBEditorColor *edMoneyTransferColor;
    TDBEditorColor *edMoneyExchangeColor;
    QGroupBox *gbCredits;
    TDBEditorColor *edCreditPrincipalColor;
    TDBEditorColor *edCreditInterestColor;
};

// One life span per calendar object class, in the calendar's order.
class TfrCalendarRemindDefaultSettings : public TfrDefaultSettingsNode
{
    Q_OBJECT
public:
    explicit TfrCalendarRemindDefaultSettings(QWidget *parent = nullptr);
    ~TfrCalendarRemindDefaultSettings() override;
    const TClass *NodeClass() const override;
    QString NodeName() const override;
    QGroupBox *gbLifeSpan;
    QList<TDBEditorNumeric *> LifeSpanEditors() const { return m_editors; }

protected:
    void NodeAssigned() override;

private:
    void ClearEditors();
    QGridLayout *m_lifeSpanGrid;
    QList<TCoatedObjDataSet *> m_items;
    QList<TDBEditorNumeric *> m_editors;
    QList<QLabel *> m_labels;
};
