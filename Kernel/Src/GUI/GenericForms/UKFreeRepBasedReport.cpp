/*
 * Builds a report from a template's document, expands it once into pages, and then shows, prints
 * or saves those same pages without preparing them again. The constructor copies the document and
 * the template's handlers; AfterConstruction then lets a descendant bind its data and runs the
 * preparer. The report hands itself to the preparer as the source of values, which GetVariable and
 * CallUserFunction answer.
 */
#include "UKFreeRepBasedReport.h"

#include "UKException.h"
#include "UKFormManager.h"
#include "UKReportPainter.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
// The length of the settings key column.
const int SettingsKeyLength = 128;
} // namespace

QString TFileFreeRepTemplate::TemplateFilePath(const QString &fileName)
{
    QString path = fileName;
    path.replace(u'\\', u'/');
    // The suffix matches in any letter case and only its four characters are swapped, so "A.FRF"
    // becomes "A.xml"; a name with another extension is kept.
    if (path.endsWith(QStringLiteral(".frf"), Qt::CaseInsensitive))
        path = path.left(path.size() - 4) + QStringLiteral(".xml");
    return ExpandRelativeToExe(path);
}

TFileFreeRepTemplate::TFileFreeRepTemplate(const QString &fileName)
    : m_settingsKey(fileName.right(SettingsKeyLength))
{
    m_template.Document.LoadFromFile(TemplateFilePath(fileName));
}

TFreeRepBasedReport::TFreeRepBasedReport(const IReportTemplatePtr &reportTemplate,
                                         const IReportCalcFieldsPtr &calcFields)
    : m_calcFields(calcFields)
{
    TReportTemplateDocument *source = reportTemplate->GetReport();
    m_working = source->Document;
    m_templateGetValue = source->OnGetValue;
    m_templateUserFunction = source->OnUserFunction;
    m_settingsKey = reportTemplate->GetSettingsKey();
}

TFreeRepBasedReport::~TFreeRepBasedReport() = default;

// Kept out of the constructor because BeforePrepare is virtual: called from there, a descendant's
// override would not be reached.
void TFreeRepBasedReport::AfterConstruction()
{
    BeforePrepare(m_working);
    Prepare();
}

void TFreeRepBasedReport::Prepare()
{
    m_pages = TReportPreparer(m_working, m_dataSource, this).Prepare();
}

void TFreeRepBasedReport::GetValue(const QString &name, TVariant &value)
{
    if (m_calcFields)
        m_calcFields->GetValue(name, value);
}

void TFreeRepBasedReport::DoUserFunction(const QString &, const TVariant &, const TVariant &, const TVariant &,
                                         TVariant &)
{
}

// The calculated fields answer first, the template's handler then sees that value and may replace
// it, and the data source is asked only while the value is still empty.
TVariant TFreeRepBasedReport::GetVariable(const QString &name)
{
    TVariant value;
    GetValue(name, value);
    if (m_templateGetValue)
        m_templateGetValue(name, value);
    if (value.IsEmpty() && m_dataSource)
        m_dataSource->GetFieldValue(name, value);
    return value;
}

// Missing arguments are passed on as empty ones. The template's handler runs second, so it can
// overwrite the result, and it gets the argument texts, not their values.
TVariant TFreeRepBasedReport::CallUserFunction(const QString &name, const TVariantDynArray &args,
                                               const QStringList &argTexts)
{
    TVariant value;
    DoUserFunction(name, args.value(0), args.value(1), args.value(2), value);
    if (m_templateUserFunction)
        m_templateUserFunction(name, argTexts.value(0), argTexts.value(1), argTexts.value(2), value);
    return value;
}

void TFreeRepBasedReport::SavePreparedReport(const QString &fileName)
{
    QPdfWriter writer(fileName);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Velmora"));
    writer.setTitle(m_working.Name);
    if (!PaintPreparedPages(writer, m_pages))
        RaiseKernelErrorFmt(KTr("Не удалось сохранить отчет в файл \"%s\"."), {fileName});
}

TfrmUnique *TFreeRepBasedReport::Preview()
{
    TfrmUnique *form = nullptr;
    // Needs a report owned by a shared pointer, as Make gives it; the parameter holds a share of
    // its own, and forcing a new instance gives each preview its own window.
    const TVariantDynArray params{TVariant(IInterfacePtr(shared_from_this())), m_settingsKey};
    GetFormManager().OpenForm(QStringLiteral("ReportPreviewer"), QString(), nullptr, &form, params, true);
    return form;
}

void TFreeRepBasedReport::Print()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw EGUIException(KTr("Принтер не установлен. Отчет не напечатан."));
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setCopyCount(1);
    printer.setDocName(m_working.Name);
    if (!PaintPreparedPages(printer, m_pages))
        throw EGUIException(Format(KTr("Не удалось напечатать отчет на принтере \"%s\"."), {info.printerName()}));
}
