#pragma once
// A report made of a template and the data of one run: the report copies the
// template's document, answers its names and user functions, prepares the
// pages once when made, and previews, prints and saves them as PDF.

#include "UKReport.h"
#include "UKReportCalcField.h"
#include "UKReportPreparer.h"

class IReportTemplate : public IInterface
{
public:
    // The key of the per-user settings of this report (preview sizes ...).
    virtual QString GetSettingsKey() = 0;
    virtual TReportTemplateDocument *GetReport() = 0;
};
using IReportTemplatePtr = std::shared_ptr<IReportTemplate>;

// A template read from a file. Callers name the files as "Reports\Credit.frf":
// the file read is "Reports/Credit.xml" beside the program; the settings key
// is the name as given, cut to its right-most 128 characters.
class TFileFreeRepTemplate : public IReportTemplate
{
public:
    // Raises EKernel naming the file when it is missing or bad.
    explicit TFileFreeRepTemplate(const QString &fileName);
    QString GetSettingsKey() override { return m_settingsKey; }
    TReportTemplateDocument *GetReport() override { return &m_template; }
    static QString TemplateFilePath(const QString &fileName);

private:
    TReportTemplateDocument m_template;
    QString m_settingsKey;
};

class TFreeRepBasedReport : public IReport,
                            protected IReportValueSource,
                            public std::enable_shared_from_this<TFreeRepBasedReport>
{
public:
    TFreeRepBasedReport(const IReportTemplatePtr &reportTemplate, const IReportCalcFieldsPtr &calcFields);
    ~TFreeRepBasedReport() override;

    // Makes a report and prepares it: a made report is ready to preview.
    template <class T, class... A>
    static std::shared_ptr<T> Make(A &&...args)
    {
        auto report = std::make_shared<T>(std::forward<A>(args)...);
        report->AfterConstruction();
        return report;
    }

    void SavePreparedReport(const QString &fileName) override;
    TfrmUnique *Preview() override;
    void Print() override;
    int GetPageCount() override { return int(m_pages.size()); }

    const TPreparedPages &Pages() const { return m_pages; }
    const QString &SettingsKey() const { return m_settingsKey; }
    // The working copy of the template's document.
    TReportDocument &Working() { return m_working; }

protected:
    virtual void GetValue(const QString &name, TVariant &value);
    virtual void DoUserFunction(const QString &name, const TVariant &arg1, const TVariant &arg2, const TVariant &arg3,
                                TVariant &value);
    // Descendants bind their dataset and fetch their data here.
    virtual void BeforePrepare(TReportDocument &) {}
    void SetDataSource(IReportDataSource *data) { m_dataSource = data; }
    IReportDataSource *DataSource() const { return m_dataSource; }
    void Prepare();

    TVariant GetVariable(const QString &name) override;
    TVariant CallUserFunction(const QString &name, const TVariantDynArray &args, const QStringList &argTexts) override;

private:
    void AfterConstruction();

    TReportDocument m_working;
    TPreparedPages m_pages;
    QString m_settingsKey;
    IReportCalcFieldsPtr m_calcFields;
    TReportTemplateDocument::TGetValueHandler m_templateGetValue;
    TReportTemplateDocument::TUserFunctionHandler m_templateUserFunction;
    IReportDataSource *m_dataSource = nullptr;
};
