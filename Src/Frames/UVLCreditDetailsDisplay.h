#pragma once
// The details of a borrowing or lending, or of one of their payments, under
// an operation list: the account, the counterparty and the sums with their
// articles.

#include "UKType.h"
#include "UVLTransactionDetailsDisplay.h"

#include <QList>
#include <QPair>
#include <QWidget>

struct TCreditDetailsMoneyItem
{
    QString Caption;
    double Amount = 0;
    TId Comm = 0;
};

struct TCreditDetailsData
{
    TId Account = 0;
    QString AccountCaption;
    TId Organization = 0;
    QString OrganizationCaption;
    QList<TCreditDetailsMoneyItem> Items;
};

class TCreditBaseDetailsBox : public QWidget
{
    Q_OBJECT
public:
    TCreditBaseDetailsBox(TTransactionDetailsDisplay *display, QWidget *parent);

    TTransactionDetailsDisplay *Display() const { return m_display; }
    // Empty when the shown object is not of the box's kind.
    virtual void GetDetailsData(TCreditDetailsData &data) = 0;
    // The rows as painted: "<caption>:" and its value.
    static QList<QPair<QString, QString>> MakeRows(const TCreditDetailsData &data);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TTransactionDetailsDisplay *m_display;
};

class TCreditDetailsBox : public TCreditBaseDetailsBox
{
    Q_OBJECT
public:
    using TCreditBaseDetailsBox::TCreditBaseDetailsBox;
    void GetDetailsData(TCreditDetailsData &data) override;
};

class TCreditPaymentDetailsBox : public TCreditBaseDetailsBox
{
    Q_OBJECT
public:
    using TCreditBaseDetailsBox::TCreditBaseDetailsBox;
    void GetDetailsData(TCreditDetailsData &data) override;
    // How often the credit's organization was read from the database.
    int OrganizationReads() const { return m_reads; }

private:
    TId m_creditId = 0;
    TId m_organization = 0;
    int m_reads = 0;
};

class TCreditDetailsDisplay : public IDetailsDisplay
{
public:
    QWidget *CreateControl(TTransactionDetailsDisplay *display) override;
};

class TCreditPaymentDetailsDisplay : public IDetailsDisplay
{
public:
    QWidget *CreateControl(TTransactionDetailsDisplay *display) override;
};
