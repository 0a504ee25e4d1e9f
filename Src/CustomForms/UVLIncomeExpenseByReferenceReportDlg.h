/*
 * Declares three reference dialogs on a common base and a user dialog that sits directly on
 * TfrmIncomeExpenseReportDlg. None of them adds data members: they differ in their object names
 * and in the classes their protected getters return, through which the inherited code learns what
 * to build.
 */
#pragma once
// The dialogs of incomes and expenses per commodity, organization, account and user.

#include "UVLIncomeExpenseReportDlg.h"

// The base of the dialogs whose rows are items of a reference field or their groups; not registered.
class TfrmIncomeExpenseByReferenceReportDlg : public TfrmIncomeExpenseReportDlg
{
    Q_OBJECT
public:
    using TfrmIncomeExpenseReportDlg::TfrmIncomeExpenseReportDlg;

protected:
    // Overridden here so that a new reference dialog has a general frame from the start; the
    // report, data, chart and exporter getters still have to come from the derived class or
    // TfrmIncomeExpenseReportDlg.
    TFrameClass GetFrameClass() const override;
};

class TfrmIncomeExpenseByCommReportDlg : public TfrmIncomeExpenseByReferenceReportDlg
{
    Q_OBJECT
public:
    explicit TfrmIncomeExpenseByCommReportDlg(const TFormContext &context, QWidget *parent = nullptr);

protected:
    // Replaces the general reference frame of the base with the commodity one.
    TFrameClass GetFrameClass() const override;
    TReportClass GetReportClass() const override;
    TReportDataClass GetReportDataClass() const override;
    TGraphDataClass GetGraphDataClass() const override;
    TTableExporterClass GetTableExporterClass() const override;
};

class TfrmIncomeExpenseByOrganizationReportDlg : public TfrmIncomeExpenseByReferenceReportDlg
{
    Q_OBJECT
public:
    explicit TfrmIncomeExpenseByOrganizationReportDlg(const TFormContext &context, QWidget *parent = nullptr);

protected:
    TFrameClass GetFrameClass() const override;
    TReportClass GetReportClass() const override;
    TReportDataClass GetReportDataClass() const override;
    TGraphDataClass GetGraphDataClass() const override;
    TTableExporterClass GetTableExporterClass() const override;
};

// Follows the same set of five overrides as its commodity and organization siblings; a further
// reference dialog can be modelled on it.
class TfrmIncomeExpenseByAccountReportDlg : public TfrmIncomeExpenseByReferenceReportDlg
{
    Q_OBJECT
public:
    explicit TfrmIncomeExpenseByAccountReportDlg(const TFormContext &context, QWidget *parent = nullptr);

protected:
    TFrameClass GetFrameClass() const override;
    TReportClass GetReportClass() const override;
    TReportDataClass GetReportDataClass() const override;
    TGraphDataClass GetGraphDataClass() const override;
    TTableExporterClass GetTableExporterClass() const override;
};

class TfrmIncomeExpenseByUserVLReportDlg : public TfrmIncomeExpenseReportDlg
{
    Q_OBJECT
public:
    explicit TfrmIncomeExpenseByUserVLReportDlg(const TFormContext &context, QWidget *parent = nullptr);

protected:
    // GetFrameClass is left out on purpose of inheritance: the frame comes from
    // TfrmIncomeExpenseReportDlg.
    TReportClass GetReportClass() const override;
    TReportDataClass GetReportDataClass() const override;
    TGraphDataClass GetGraphDataClass() const override;
    TTableExporterClass GetTableExporterClass() const override;
};
