#pragma once
// The report document: page set-up and bands of positioned items, read from
// the readable XML template format (docs/REPORTS.md). A document is a plain
// value, so that every report prepares its own copy of a template.

#include "UKVariant.h"

#include <QImage>
#include <QPicture>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>

enum class TReportBandKind
{
    Title,
    PageHeader,
    PageFooter,
    MasterData,
    GroupHeader,
    GroupFooter,
    Summary,
};

enum class TReportItemKind
{
    Text,
    Picture,
    Line,
    Frame,
};

// Geometry in millimetres, relative to the band's top left corner.
struct TReportItem
{
    TReportItemKind Kind = TReportItemKind::Text;
    QString Name;
    QRectF Rect;
    QString Text; // with "[expression]" placeholders
    QString FloatFormat;
    QString DateFormat;
    QString FontFamily = QStringLiteral("DejaVu Sans");
    double FontSize = 10;
    bool Bold = false;
    bool Italic = false;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignTop;
    // A short code (a money sign, a unit) printed on one line, never broken: its column is
    // made as wide as the widest value the report gives it, taking the room from its left.
    bool Fit = false;
    bool Framed = false; // a text with a frame around it
    double LineWidth = 0.2;
    QImage Picture; // filled by code before the report is prepared
    QPicture Vector; // drawn in place of Picture when set, scaled to fit
};

struct TReportBand
{
    TReportBandKind Kind = TReportBandKind::MasterData;
    QString Name;
    double Height = 0;
    QString Condition; // group headers: the expression whose change breaks the group
    QString Group;     // group footers: the name of their header (empty: the innermost)
    QList<TReportItem> Items;
};

struct TReportDocument
{
    QString Name;
    bool Landscape = false;
    // A4.
    double PageWidth = 210;
    double PageHeight = 297;
    double MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
    QList<TReportBand> Bands;

    // The page's size as laid out, orientation applied.
    double LaidOutWidth() const { return Landscape ? PageHeight : PageWidth; }
    double LaidOutHeight() const { return Landscape ? PageWidth : PageHeight; }
    // The first item of that name in any band, or nil.
    TReportItem *FindItem(const QString &name);
    // Raises EKernel naming the file when it is missing or not a template.
    void LoadFromFile(const QString &fileName);
    void LoadFromText(const QString &xml, const QString &sourceName);
};

// A template: the document read from a file and the handlers a caller may hang
// on it, which every report made from it calls after its own answers.
class TReportTemplateDocument
{
public:
    using TGetValueHandler = std::function<void(const QString &name, TVariant &value)>;
    // The arguments as written, not evaluated.
    using TUserFunctionHandler = std::function<void(const QString &name, const QString &arg1, const QString &arg2,
                                                    const QString &arg3, TVariant &value)>;
    TReportDocument Document;
    TGetValueHandler OnGetValue;
    TUserFunctionHandler OnUserFunction;
};
