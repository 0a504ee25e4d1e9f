#pragma once
// Preparation of a report document over a dataset: the bands are laid out
// page by page into positioned texts, lines, frames and pictures (millimetres
// from the page's top left corner). A band that does not fit starts a page.

#include "UKReportExpr.h"
#include "UKReportTemplate.h"

#include <QFont>
#include <QHash>
#include <QLineF>

struct TPreparedItem
{
    TReportItemKind Kind = TReportItemKind::Text;
    QString Name;
    QRectF Rect;
    QString Text;
    QString FontFamily;
    double FontSize = 10;
    bool Bold = false;
    bool Italic = false;
    Qt::Alignment Align;
    bool Framed = false;
    // The text as laid out: its lines and their pitch (millimetres), the same on every device.
    QStringList Lines;
    double LineHeight = 0;
    double LineWidth = 0.2;
    QImage Picture;
    QPicture Vector;
};

struct TPreparedPage
{
    double Width = 210;
    double Height = 297;
    bool Landscape = false;
    QList<TPreparedItem> Items;
    // The texts in order of placing.
    QStringList Texts() const;
};
using TPreparedPages = QList<TPreparedPage>;

// The dataset the master bands run over: a cursor over records.
class IReportDataSource
{
public:
    virtual ~IReportDataSource() = default;
    virtual int RecordCount() = 0;
    virtual int RecNo() = 0; // -1 before the first record
    virtual void SetRecNo(int index) = 0;
    // The current record's field; false when there is no such field.
    virtual bool GetFieldValue(const QString &name, TVariant &value) = 0;
};

// Answers names and user functions while a document is prepared.
class IReportValueSource
{
public:
    virtual ~IReportValueSource() = default;
    virtual TVariant GetVariable(const QString &name) = 0; // Unassigned: no value
    virtual TVariant CallUserFunction(const QString &name, const TVariantDynArray &args, const QStringList &argTexts) = 0;
};

// Unhinted, so that a text is as wide, in millimetres, on the screen, the printer and in PDF.
QFont ReportItemFont(const QString &family, double size, bool bold, bool italic);
// The lines a text prints in within the width (millimetres): its own line breaks kept, broken
// at word boundaries, a word wider than the width by characters; the pitch of the lines.
QStringList ReportTextLines(const QFont &font, const QString &text, double widthMM, double &lineHeightMM);
// The width (millimetres) of the text's widest line, as laid out unbroken.
double ReportTextWidth(const QFont &font, const QString &text);
// Whether a line may break at the character: blanks, but not those inside a number.
bool IsReportBreakSpace(QChar c);
// A word no line breaks inside while its column can be made wide enough: a date, a number with
// its sign, a money sign or a unit.
bool IsReportSolidWord(QStringView word);
// Where a text is laid within its box (millimetres): a framed text keeps 1 mm from the
// frame's sides and 0.5 mm from its top and bottom, so that it never touches the line
// or runs into the text of the next framed box.
QRectF ReportTextRect(const QRectF &box, bool framed);

class TReportPreparer
{
public:
    // None is owned; the dataset may be nil (no master records).
    TReportPreparer(const TReportDocument &document, IReportDataSource *data, IReportValueSource *values);
    TPreparedPages Prepare();

private:
    class TContext;
    struct TGroup
    {
        int BandIndex;
        int FooterIndex = -1;
        TReportExprNodePtr Condition;
        TVariant Value;
        int Start = 0;
    };

    void RunPass();
    bool FitColumns();
    void Measure(const TReportItem &source, const QFont &font, const QString &text);
    // The room a fitted item keeps before its value.
    static double FittedAir(const TReportItem &item);
    void NewPage(bool first = false);
    void FinishPage();
    void PrintBand(const TReportBand &band, int first, int last, bool checkFit = true);
    QList<TPreparedItem> LayOut(const TReportBand &band, int first, int last, double &height);
    TVariant Evaluate(const TReportExprNode &node, int first, int last);
    int GroupEnd(int group, int start);
    int RecordCount() const { return m_data ? m_data->RecordCount() : 0; }

    TReportDocument m_document; // its code columns widened to their values
    IReportDataSource *m_data;
    IReportValueSource *m_values;
    TPreparedPages m_pages;
    QList<TGroup> m_groups;
    double m_y = 0;
    double m_bottom = 0;
    bool m_bandsOnPage = false;
    int m_totalPages = 0;
    QHash<QString, QList<TReportTextPart>> m_parsed;
    // While measuring a document with fitted items: the widest value each fitted item took, and
    // the widest word, the widest word that never breaks and the widest line each other text took
    // (millimetres), the words' widths kept per font.
    bool m_measuring = false;
    QHash<const TReportItem *, double> m_codeWidths;
    QHash<const TReportItem *, double> m_wordWidths;
    QHash<const TReportItem *, double> m_solidWidths;
    QHash<const TReportItem *, double> m_naturalWidths;
    QHash<QString, double> m_words;
};
