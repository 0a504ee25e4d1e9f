#include "UKReportPreparer.h"

#include "UKSysUtils.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <algorithm>
#include <functional>
#include <numeric>

namespace {

// Texts are laid out at a fixed resolution, the same for preview, print and PDF.
const double MeasureDpi = 600;

const QPaintDevice &MeasureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(int(MeasureDpi / 0.0254 + 0.5));
        image.setDotsPerMeterY(int(MeasureDpi / 0.0254 + 0.5));
        return image;
    }();
    return device;
}

QString DisplayText(const TVariant &v, const TReportItem &item)
{
    switch (v.Type()) {
    case TVarType::Unassigned:
    case TVarType::Null:
        return QString();
    case TVarType::DateTime:
        if (!item.DateFormat.isEmpty())
            return FormatDateTime(item.DateFormat, v.AsDateTime());
        if (TimeOf(v.AsDateTime()).Value == 0)
            return DateToStr(v.AsDateTime());
        // A time of day alone ([TIME]) is shown without the zero date.
        if (DateOf(v.AsDateTime()).Value == 0)
            return TimeToStr(v.AsDateTime());
        return DateTimeToStr(v.AsDateTime());
    case TVarType::Integer:
    case TVarType::Int64:
        if (item.FloatFormat.isEmpty())
            return IntToStr(v.AsInt64());
        return FormatFloat(item.FloatFormat, v.AsDouble());
    case TVarType::Double:
    case TVarType::Currency:
        if (item.FloatFormat.isEmpty())
            return v.AsString();
        return FormatNumber(item.FloatFormat, v);
    default:
        return v.AsString();
    }
}

} // namespace

QStringList TPreparedPage::Texts() const
{
    QStringList texts;
    for (const TPreparedItem &item : Items)
        if (item.Kind == TReportItemKind::Text)
            texts << item.Text;
    return texts;
}

QRectF ReportTextRect(const QRectF &box, bool framed)
{
    return framed ? box.adjusted(1.0, 0.5, -1.0, -0.5) : box;
}

QFont ReportItemFont(const QString &family, double size, bool bold, bool italic)
{
    QFont font(family);
    font.setPointSizeF(size);
    font.setBold(bold);
    font.setItalic(italic);
    // Hinted glyphs are rounded to the device's pixels: a text laid out at one resolution
    // would run wider at another and lose its end.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QStringList ReportTextLines(const QFont &font, const QString &text, double widthMM, double &lineHeightMM)
{
    QPaintDevice *device = const_cast<QPaintDevice *>(&MeasureDevice());
    const double toPixels = MeasureDpi / 25.4;
    const QFont measured(font, device);
    lineHeightMM = QFontMetricsF(measured, device).lineSpacing() / toPixels;
    QStringList lines;
    if (text.isEmpty())
        return lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, measured, device);
        layout.setTextOption(option);
        layout.beginLayout();
        const qsizetype first = lines.size();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(0.0, widthMM * toPixels));
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
        if (lines.size() == first)
            lines << QString();
    }
    return lines;
}

double ReportTextWidth(const QFont &font, const QString &text)
{
    QPaintDevice *device = const_cast<QPaintDevice *>(&MeasureDevice());
    const QFont measured(font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    double widest = 0;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QString line = paragraph;
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        QTextLayout layout(line, measured, device);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(1e6);
            widest = std::max(widest, l.naturalTextWidth());
        }
        layout.endLayout();
    }
    return widest / (MeasureDpi / 25.4);
}

bool IsReportBreakSpace(QChar c)
{
    // The thousands of a number are set apart by spaces a line never breaks at.
    return c.isSpace() && c != QChar(0x00A0) && c != QChar(0x2007) && c != QChar(0x202F);
}

bool IsReportSolidWord(QStringView word)
{
    bool digit = false, letter = false;
    for (const QChar c : word) {
        digit = digit || c.isDigit();
        letter = letter || c.isLetter();
    }
    return (digit && !letter) || word.size() <= 4;
}

double TReportPreparer::FittedAir(const TReportItem &item)
{
    // A right-aligned figure keeps two blanks before it: one would read as the blank between the
    // thousands of the figure in the column before ("1" and "12 345,00" as "112 345,00").
    if (!(item.Align & Qt::AlignRight))
        return 0;
    QPaintDevice *device = const_cast<QPaintDevice *>(&MeasureDevice());
    const QFont measured(ReportItemFont(item.FontFamily, item.FontSize, item.Bold, item.Italic), device);
    return 2 * QFontMetricsF(measured, device).horizontalAdvance(QLatin1Char(' ')) / (MeasureDpi / 25.4);
}

// Names and functions go to the value source; aggregates walk their rows.
class TReportPreparer::TContext : public IReportExprContext
{
public:
    TContext(TReportPreparer &preparer, int first, int last)
        : m_preparer(preparer)
        , m_first(first)
        , m_last(last)
    {
    }
    TVariant NameValue(const QString &name) override { return m_preparer.m_values->GetVariable(name); }
    TVariant UserFunction(const QString &name, const TVariantDynArray &args, const QStringList &argTexts) override
    {
        return m_preparer.m_values->CallUserFunction(name, args, argTexts);
    }
    int PageNumber() override { return int(m_preparer.m_pages.size()); }
    int TotalPages() override { return m_preparer.m_totalPages; }
    TVariant Aggregate(const QString &function, const TReportExprNode *arg) override
    {
        IReportDataSource *data = m_preparer.m_data;
        if (!data)
            return function == u"COUNT" ? TVariant(0) : TVariant::Null();
        const int saved = data->RecNo();
        TVariant result = function == u"COUNT" || function == u"SUM" ? TVariant(0) : TVariant::Null();
        int count = 0;
        double sum = 0;
        try {
            for (int r = m_first; r < m_last; ++r) {
                data->SetRecNo(r);
                if (!arg) {
                    ++count;
                    continue;
                }
                const TVariant v = EvalReportExpr(*arg, *this);
                if (v.IsNullOrEmpty())
                    continue;
                ++count;
                if (function == u"SUM" || function == u"AVG")
                    sum += v.AsDouble();
                else if (function == u"MIN" || function == u"MAX") {
                    if (result.IsNull() || (function == u"MIN" ? VarCompareValue(v, result) < 0
                                                               : VarCompareValue(v, result) > 0))
                        result = v;
                }
            }
        } catch (...) {
            data->SetRecNo(saved);
            throw;
        }
        data->SetRecNo(saved);
        if (function == u"COUNT")
            return count;
        if (function == u"SUM")
            return sum;
        if (function == u"AVG")
            return count == 0 ? TVariant::Null() : TVariant(sum / count);
        return result;
    }

private:
    TReportPreparer &m_preparer;
    int m_first, m_last;
};

TReportPreparer::TReportPreparer(const TReportDocument &document, IReportDataSource *data, IReportValueSource *values)
    : m_document(document)
    , m_data(data)
    , m_values(values)
{
    // The items' places serve as keys while the document is measured.
    m_document.Bands.detach();
}

TPreparedPages TReportPreparer::Prepare()
{
    bool needsTotal = false, fits = false;
    for (const TReportBand &band : m_document.Bands)
        for (const TReportItem &item : band.Items) {
            needsTotal = needsTotal || item.Text.contains(QStringLiteral("TOTALPAGES"), Qt::CaseInsensitive);
            fits = fits || item.Fit;
        }
    // Only a document with fitted columns has its texts measured.
    m_measuring = fits;
    RunPass();
    m_measuring = false;
    const bool fitted = FitColumns();
    // The page count is known only at the end; a second pass shows it, and the fitted columns.
    if (needsTotal || fitted) {
        m_totalPages = int(m_pages.size());
        RunPass();
        // Rows may have taken other heights once their columns fitted.
        if (needsTotal && fitted && m_totalPages != int(m_pages.size())) {
            m_totalPages = int(m_pages.size());
            RunPass();
        }
    }
    return m_pages;
}

namespace {

// A text of the document as the columns see it: the segments between the edges it covers and the
// widths it asks for.
struct TColumnText
{
    const TReportItem *Item;
    int Band;
    int First, Last; // segments [First, Last)
    // With its frame's and its air's room: the longest word (a fitted text: its widest value), the
    // longest item that never breaks (a date, a number, a sign), and the widest text on one line.
    double Least;
    double Floor;
    double Natural;
    bool InRows; // a wrapping text of a band of fitted items
};

} // namespace

bool TReportPreparer::FitColumns()
{
    // The items' edges cut the width into segments; every band shares them, so that a column stays
    // one column from the page header through the rows to the totals. Fitted items (sums, money
    // signs, units) take the width of their widest value and never break; every other text keeps
    // its dates and numbers whole. The rest of the page goes to the texts, evenly, first up to
    // their longest words, then up to their lines unbroken; only what the texts leave goes back to
    // the template's widths, fitted columns wider than their values giving first.
    QList<double> edges;
    QSet<int> rowBands;
    for (int b = 0; b < m_document.Bands.size(); ++b)
        for (const TReportItem &item : m_document.Bands.at(b).Items)
            if (item.Kind == TReportItemKind::Text) {
                edges << item.Rect.left() << item.Rect.right();
                if (item.Fit)
                    rowBands << b;
            }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end(), [](double a, double b) { return b - a < 0.005; }),
                edges.end());
    const auto forget = [this] {
        m_codeWidths.clear();
        m_wordWidths.clear();
        m_solidWidths.clear();
        m_naturalWidths.clear();
    };
    if (rowBands.isEmpty() || edges.size() < 2) {
        forget();
        return false;
    }
    const auto edgeIndex = [&edges](double x) {
        return int(std::lower_bound(edges.cbegin(), edges.cend(), x - 0.005) - edges.cbegin());
    };
    const int segments = int(edges.size()) - 1;
    QList<double> before(segments);
    for (int k = 0; k < segments; ++k)
        before[k] = edges.at(k + 1) - edges.at(k);
    const double page = std::accumulate(before.cbegin(), before.cend(), 0.0);

    QList<TColumnText> texts;
    QList<bool> fitted(segments, false), gap(segments, false);
    for (int b = 0; b < m_document.Bands.size(); ++b) {
        QList<bool> covered(segments, false);
        double from = 1e9, to = -1e9;
        for (const TReportItem &item : m_document.Bands.at(b).Items) {
            if (item.Kind != TReportItemKind::Text)
                continue;
            TColumnText text{&item, b, edgeIndex(item.Rect.left()), edgeIndex(item.Rect.right()), 0, 0, 0, false};
            const double frame = item.Rect.width() - ReportTextRect(item.Rect, item.Framed).width();
            // A little over the width: what is laid out exactly in its width may come out a hair wider.
            if (item.Fit) {
                const auto width = m_codeWidths.constFind(&item);
                text.Least = width == m_codeWidths.cend() ? 0 : *width + 0.05 + frame + FittedAir(item);
                text.Floor = text.Natural = text.Least;
            } else {
                // An unframed text keeps a millimetre from the column after it.
                const double room = 0.05 + (item.Framed ? frame : 1.0);
                text.Least = m_wordWidths.value(&item) + room;
                text.Floor = std::max(m_solidWidths.value(&item), 1.0) + room;
                text.Natural = std::max(m_naturalWidths.value(&item) + room, text.Least);
                // A text across the whole width takes what the page has, one alone in its line
                // (a row's remarks) stands beside nothing it could take room from.
                bool beside = false;
                for (const TReportItem &other : m_document.Bands.at(b).Items)
                    beside = beside || (&other != &item && other.Kind == TReportItemKind::Text &&
                                        other.Rect.top() < item.Rect.bottom() && item.Rect.top() < other.Rect.bottom());
                text.InRows = rowBands.contains(b) && beside && (text.First > 0 || text.Last < segments);
            }
            texts << text;
            for (int k = text.First; k < text.Last; ++k) {
                covered[k] = true;
                fitted[k] = fitted.at(k) || item.Fit;
            }
            from = std::min(from, item.Rect.left());
            to = std::max(to, item.Rect.right());
        }
        // The narrow space between two columns of a row stays as it is.
        if (rowBands.contains(b))
            for (int k = edgeIndex(from); k < edgeIndex(to); ++k)
                gap[k] = gap.at(k) || (!covered.at(k) && before.at(k) <= 3.0);
    }
    forget();
    const auto widthOf = [](const QList<double> &length, const TColumnText &text) {
        return std::accumulate(length.cbegin() + text.First, length.cbegin() + text.Last, 0.0);
    };
    const auto total = [](const QList<double> &length) { return std::accumulate(length.cbegin(), length.cend(), 0.0); };

    // The least widths that give each text what Want asks, each text's want spread over its own
    // segments as the template spreads them; the spaces between columns keep a little over a millimetre.
    const auto fill = [&](const std::function<double(const TColumnText &)> &want) {
        QList<double> length(segments, 0.0);
        for (int k = 0; k < segments; ++k)
            if (gap.at(k))
                length[k] = std::max(before.at(k), 1.2);
        for (int round = 0; round < 100; ++round) {
            bool grown = false;
            for (const TColumnText &text : std::as_const(texts)) {
                const double missing = want(text) - widthOf(length, text);
                if (missing <= 1e-6)
                    continue;
                double base = 0;
                int count = 0;
                for (int k = text.First; k < text.Last; ++k)
                    if (!gap.at(k)) {
                        base += before.at(k);
                        ++count;
                    }
                for (int k = text.First; k < text.Last; ++k)
                    if (!gap.at(k) || count == 0) {
                        const int over = count == 0 ? text.Last - text.First : count;
                        length[k] += base > 1e-9 ? missing * before.at(k) / base : missing / over;
                    }
                grown = true;
            }
            if (!grown)
                break;
        }
        return length;
    };
    const auto everyText = [&](const std::function<double(const TColumnText &)> &want) {
        for (const TColumnText &text : std::as_const(texts))
            if (widthOf(before, text) < want(text) - 1e-6)
                return false;
        return true;
    };
    // Wrapping texts up to their longest words, then (those of the rows) up to their lines, at most Level.
    const auto words = [](double level) {
        return [level](const TColumnText &text) { return std::clamp(level, text.Floor, std::max(text.Floor, text.Least)); };
    };
    const auto lines = [](double level) {
        return [level](const TColumnText &text) {
            return text.InRows ? std::clamp(level, text.Least, text.Natural) : text.Least;
        };
    };
    double widest = 0;
    for (const TColumnText &text : std::as_const(texts))
        if (text.InRows)
            widest = std::max(widest, text.Natural);
    if (everyText(lines(widest)))
        return false;
    // The highest level whose widths the page holds.
    const auto highest = [&](const std::function<std::function<double(const TColumnText &)>(double)> &level, double top) {
        double low = 0, high = top;
        for (int step = 0; step < 40 && high - low > 0.01; ++step) {
            const double middle = (low + high) / 2;
            (total(fill(level(middle))) <= page + 1e-6 ? low : high) = middle;
        }
        return fill(level(low));
    };
    double longest = 0;
    for (const TColumnText &text : std::as_const(texts))
        longest = std::max(longest, text.Least);
    QList<double> length = fill(words(0));
    // A page too narrow for the sums and dates leaves them whole past the right margin rather than broken.
    if (total(length) <= page + 1e-6) {
        if (total(fill(words(longest))) > page + 1e-6)
            length = highest(words, longest);
        else if (total(fill(lines(widest))) > page + 1e-6)
            length = highest(lines, widest);
        else
            length = fill(lines(widest));
        // What is left goes back towards the template's widths; fitted columns give up their room
        // first, then the texts in proportion to what they would take back.
        QList<double> back(segments, 0.0);
        for (int k = 0; k < segments; ++k)
            back[k] = std::max(0.0, before.at(k) - length.at(k));
        double over = total(length) + total(back) - page;
        for (const bool figures : {true, false}) {
            double taken = 0;
            for (int k = 0; k < segments; ++k)
                if (fitted.at(k) == figures)
                    taken += back.at(k);
            const double share = taken > 1e-9 ? std::min(1.0, std::max(0.0, over) / taken) : 0;
            for (int k = 0; k < segments; ++k)
                if (fitted.at(k) == figures)
                    back[k] -= back.at(k) * share;
            over -= taken * share;
        }
        for (int k = 0; k < segments; ++k)
            length[k] += back.at(k);
    }

    // Every item of every band follows its edges to their new places; a page too narrow for the
    // sums leaves them whole past the right margin rather than broken.
    QList<double> moved(edges.size());
    moved[0] = edges.first();
    for (int k = 0; k < segments; ++k)
        moved[k + 1] = moved.at(k) + length.at(k);
    const auto place = [&](double x) {
        if (x <= edges.first())
            return x;
        if (x >= edges.last())
            return x + moved.last() - edges.last();
        const int k = std::max(0, edgeIndex(x) - 1);
        const int next = std::min(k + 1, segments);
        if (std::abs(edges.at(next) - x) < 0.005)
            return moved.at(next);
        const double span = edges.at(next) - edges.at(k);
        return moved.at(k) + (span > 1e-9 ? (x - edges.at(k)) * (moved.at(next) - moved.at(k)) / span : 0);
    };
    for (TReportBand &band : m_document.Bands)
        for (TReportItem &item : band.Items) {
            const double left = place(item.Rect.left()), right = place(item.Rect.left() + item.Rect.width());
            item.Rect.setLeft(left);
            item.Rect.setWidth(right - left);
        }
    return true;
}

void TReportPreparer::RunPass()
{
    m_pages.clear();
    m_groups.clear();
    double footers = 0;
    for (int i = 0; i < m_document.Bands.size(); ++i) {
        const TReportBand &band = m_document.Bands[i];
        if (band.Kind == TReportBandKind::PageFooter)
            footers += band.Height;
        if (band.Kind == TReportBandKind::GroupHeader)
            m_groups << TGroup{i, -1, ParseReportExpr(band.Condition), {}, 0};
    }
    // A footer names its header, else closes the innermost header not yet closed.
    for (int i = 0; i < m_document.Bands.size(); ++i) {
        const TReportBand &band = m_document.Bands[i];
        if (band.Kind != TReportBandKind::GroupFooter)
            continue;
        for (int g = int(m_groups.size()) - 1; g >= 0; --g) {
            const TReportBand &header = m_document.Bands[m_groups[g].BandIndex];
            if (band.Group.isEmpty() ? m_groups[g].FooterIndex < 0 : header.Name == band.Group) {
                m_groups[g].FooterIndex = i;
                break;
            }
        }
    }
    m_bottom = m_document.LaidOutHeight() - m_document.MarginBottom - footers;
    const int count = RecordCount();
    if (m_data)
        m_data->SetRecNo(count > 0 ? 0 : -1);
    NewPage(true);
    auto closeGroups = [&](int from, int end) {
        for (int g = int(m_groups.size()) - 1; g >= from; --g)
            if (m_groups[g].FooterIndex >= 0)
                PrintBand(m_document.Bands[m_groups[g].FooterIndex], m_groups[g].Start, end);
    };
    for (int r = 0; r < count; ++r) {
        m_data->SetRecNo(r);
        int changed = int(m_groups.size());
        QList<TVariant> values;
        for (int g = 0; g < m_groups.size(); ++g) {
            TContext context(*this, r, r + 1);
            values << EvalReportExpr(*m_groups[g].Condition, context);
            if (changed == m_groups.size() && (r == 0 || !(values[g] == m_groups[g].Value)))
                changed = g;
        }
        if (r > 0 && changed < m_groups.size()) {
            m_data->SetRecNo(r - 1);
            closeGroups(changed, r);
            m_data->SetRecNo(r);
        }
        for (int g = changed; g < m_groups.size(); ++g) {
            m_groups[g].Value = values[g];
            m_groups[g].Start = r;
            PrintBand(m_document.Bands[m_groups[g].BandIndex], r, GroupEnd(g, r));
        }
        for (const TReportBand &band : m_document.Bands)
            if (band.Kind == TReportBandKind::MasterData)
                PrintBand(band, 0, count);
    }
    if (count > 0)
        closeGroups(0, count);
    for (const TReportBand &band : m_document.Bands)
        if (band.Kind == TReportBandKind::Summary)
            PrintBand(band, 0, count);
    FinishPage();
}

int TReportPreparer::GroupEnd(int group, int start)
{
    const int count = RecordCount();
    const int saved = m_data->RecNo();
    int end = start + 1;
    try {
        for (; end < count; ++end) {
            m_data->SetRecNo(end);
            bool same = true;
            for (int g = 0; g <= group && same; ++g) {
                TContext context(*this, end, end + 1);
                same = EvalReportExpr(*m_groups[g].Condition, context) == m_groups[g].Value;
            }
            if (!same)
                break;
        }
    } catch (...) {
        m_data->SetRecNo(saved);
        throw;
    }
    m_data->SetRecNo(saved);
    return end;
}

void TReportPreparer::NewPage(bool first)
{
    TPreparedPage page;
    page.Landscape = m_document.Landscape;
    page.Width = m_document.LaidOutWidth();
    page.Height = m_document.LaidOutHeight();
    m_pages << page;
    m_y = m_document.MarginTop;
    const int count = RecordCount();
    // The title comes first on the first page, above the page header.
    if (first)
        for (const TReportBand &band : m_document.Bands)
            if (band.Kind == TReportBandKind::Title)
                PrintBand(band, 0, count, false);
    for (const TReportBand &band : m_document.Bands)
        if (band.Kind == TReportBandKind::PageHeader)
            PrintBand(band, 0, count, false);
    m_bandsOnPage = false;
}

void TReportPreparer::FinishPage()
{
    m_y = m_bottom;
    const int count = RecordCount();
    for (const TReportBand &band : m_document.Bands)
        if (band.Kind == TReportBandKind::PageFooter)
            PrintBand(band, 0, count, false);
}

void TReportPreparer::PrintBand(const TReportBand &band, int first, int last, bool checkFit)
{
    double height = 0;
    QList<TPreparedItem> items = LayOut(band, first, last, height);
    if (checkFit && m_bandsOnPage && m_y + height > m_bottom + 1e-9) {
        FinishPage();
        NewPage();
        // Page numbers may have changed with the page.
        items = LayOut(band, first, last, height);
    }
    for (TPreparedItem &item : items) {
        item.Rect.translate(m_document.MarginLeft, m_y);
        m_pages.last().Items << item;
    }
    m_y += height;
    if (checkFit)
        m_bandsOnPage = true;
}

void TReportPreparer::Measure(const TReportItem &source, const QFont &font, const QString &text)
{
    if (source.Fit) {
        double &widest = m_codeWidths[&source];
        widest = std::max(widest, ReportTextWidth(font, text));
        return;
    }
    // The longest word of a text that wraps, with the blanks that open its paragraph, and the longest
    // of its words that must not break; words repeat from row to row, so each is measured once per font.
    double &widest = m_wordWidths[&source];
    double &solid = m_solidWidths[&source];
    double &natural = m_naturalWidths[&source];
    const QString fontKey = font.key() + QChar(0);
    const auto width = [this, &font, &fontKey](const QString &part) {
        const QString key = fontKey + part;
        auto known = m_words.constFind(key);
        if (known == m_words.cend())
            known = m_words.insert(key, ReportTextWidth(font, part));
        return *known;
    };
    natural = std::max(natural, width(text));
    for (const QStringView paragraph : QStringView(text).split(QLatin1Char('\n'))) {
        qsizetype start = 0;
        for (qsizetype i = 0; i <= paragraph.size(); ++i) {
            if (i < paragraph.size() && !IsReportBreakSpace(paragraph.at(i)))
                continue;
            const QString word = paragraph.mid(start, i - start).toString();
            if (!word.trimmed().isEmpty()) {
                const double known = width(word);
                widest = std::max(widest, known);
                if (IsReportSolidWord(word.trimmed()))
                    solid = std::max(solid, known);
                start = i + 1;
            }
        }
    }
}

TVariant TReportPreparer::Evaluate(const TReportExprNode &node, int first, int last)
{
    TContext context(*this, first, last);
    return EvalReportExpr(node, context);
}

QList<TPreparedItem> TReportPreparer::LayOut(const TReportBand &band, int first, int last, double &height)
{
    QList<TPreparedItem> items;
    QList<double> growth; // how much taller than in the template each item came out
    for (const TReportItem &source : band.Items) {
        TPreparedItem item;
        item.Kind = source.Kind;
        item.Name = source.Name;
        item.Rect = source.Rect;
        item.FontFamily = source.FontFamily;
        item.FontSize = source.FontSize;
        item.Bold = source.Bold;
        item.Italic = source.Italic;
        item.Align = source.Align;
        item.Framed = source.Framed;
        item.LineWidth = source.LineWidth;
        item.Picture = source.Picture;
        item.Vector = source.Vector;
        double grown = 0;
        if (source.Kind == TReportItemKind::Text) {
            auto parsed = m_parsed.find(source.Text);
            if (parsed == m_parsed.end())
                parsed = m_parsed.insert(source.Text, SplitReportText(source.Text));
            for (const TReportTextPart &part : *parsed)
                item.Text += part.Expr ? DisplayText(Evaluate(*part.Expr, first, last), source) : part.Literal;
            // A text is never cut: what does not fit its box's width wraps, and the box grows to
            // show every line. An empty text needs no line: one given no height takes no room.
            const QRectF room = ReportTextRect(item.Rect, item.Framed);
            const QFont font = ReportItemFont(item.FontFamily, item.FontSize, item.Bold, item.Italic);
            if (m_measuring)
                Measure(source, font, item.Text);
            // A fitted text keeps its lines whole even where the page has no room for its column.
            item.Lines = ReportTextLines(font, item.Text, source.Fit ? 1e6 : room.width(), item.LineHeight);
            const double needed = item.Lines.size() * item.LineHeight + item.Rect.height() - room.height();
            if (!item.Lines.isEmpty() && needed > item.Rect.height()) {
                grown = needed - item.Rect.height();
                item.Rect.setHeight(needed);
            }
        }
        items << item;
        growth << grown;
    }
    // What stood below a grown item moves down with it, so that nothing lies over its last lines.
    QList<qsizetype> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return band.Items[a].Rect.top() < band.Items[b].Rect.top(); });
    QList<double> shift(items.size(), 0);
    for (qsizetype i : order) {
        const QRectF mine = band.Items[i].Rect.normalized();
        for (qsizetype j : order) {
            const QRectF above = band.Items[j].Rect.normalized();
            if (j == i || above.top() >= mine.top() || above.bottom() > mine.top() + 1e-9)
                continue;
            if (above.left() < mine.right() && mine.left() < above.right())
                shift[i] = std::max(shift[i], shift[j] + growth[j]);
        }
        items[i].Rect.translate(0, shift[i]);
    }
    double templateBottom = 0, bottom = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QRectF &from = band.Items[i].Rect;
        const QRectF &to = items[i].Rect;
        const bool line = items[i].Kind == TReportItemKind::Line;
        templateBottom = std::max(templateBottom, line ? std::max(from.top(), from.bottom()) : from.bottom());
        bottom = std::max(bottom, line ? std::max(to.top(), to.bottom()) : to.bottom());
    }
    // The room the band leaves below its items is kept below them as they grew.
    height = std::max(band.Height, bottom + std::max(0.0, band.Height - templateBottom));
    return items;
}
