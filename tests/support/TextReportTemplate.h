#pragma once
// A report template read from text, for tests that need no file.

#include "UKFreeRepBasedReport.h"

class TTextReportTemplate : public IReportTemplate
{
public:
    TTextReportTemplate(const QString &xml, const QString &key)
        : m_key(key)
    {
        m_template.Document.LoadFromText(xml, key);
    }
    QString GetSettingsKey() override { return m_key; }
    TReportTemplateDocument *GetReport() override { return &m_template; }

private:
    QString m_key;
    TReportTemplateDocument m_template;
};
