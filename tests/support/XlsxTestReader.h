/*
 * Reads a workbook once, in the constructor, into plain containers that a test then inspects. Each
 * XML part is fetched as bytes and walked in a single forward pass, and the index references
 * between parts (a cell to its text, a style to its font, fill and border) are resolved along the
 * way, so the texts must be loaded before the sheet. Only a cell's style stays an index, looked up
 * on request. Problems are reported as non-fatal test failures, so reading goes on and what could
 * not be read keeps its default value.
 */
#pragma once
// Reads back an .xlsx workbook for tests, independently of the code that
// wrote it: the parts come out of the archive through `unzip -p`, and their
// XML is read with QXmlStreamReader.

#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace XlsxTest {

struct TCell
{
    QString Type;    // the "t" attribute: "s" shared text, "str", "b", "n" or empty (number)
    QString Value;   // the text (shared texts resolved) or the stored number/result
    QString Formula; // without "="
    int Style = 0;   // index into cellXfs
};

// One cellXfs entry with its font, fill, border and number format already looked up and copied in,
// so a test compares plain values and never follows an index.
struct TStyle
{
    // font
    QString FontName;
    double FontSize = 0;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    QString FontColor; // ARGB, empty when none
    // fill
    QString Pattern; // "none", "gray125", "solid"
    // The foreground colour of the fill as ARGB; empty also where the workbook gives it other than
    // by an rgb attribute.
    QString FillColor;
    // borders: left, right, top, bottom ("thin", "hair"...; empty for none)
    QString Borders[4];
    // alignment
    QString Horizontal, Vertical;
    bool Wrap = false;
    // number format
    int NumFmtId = 0;
    QString NumFmt; // code of a custom format, empty for built-in ones
};

class TWorkbook
{
public:
    explicit TWorkbook(const QString &fileName)
    {
        // The texts come first because ReadSheet replaces each shared text index by its text as it
        // meets the cell.
        ReadStrings(Part(fileName, "xl/sharedStrings.xml", false));
        ReadStyles(Part(fileName, "xl/styles.xml"));
        ReadSheet(Part(fileName, "xl/worksheets/sheet1.xml"));
    }

    QMap<QString, TCell> Cells; // by name, "A1"
    QStringList Merges;         // "A1:D1"
    QMap<int, double> ColWidths;  // by zero-based column
    QMap<int, double> RowHeights; // by zero-based row
    QList<TStyle> Styles;         // cellXfs
    // Stays -1 when the sheet has no row elements; a row without cells still counts.
    int MaxRow = -1;              // zero-based, of the rows present

    // True for a cell that is present but empty, such as one that only carries a style.
    bool Has(const QString &cell) const { return Cells.contains(cell); }
    TCell Cell(const QString &cell) const { return Cells.value(cell); }
    // A cell that is absent reads as style 0, the first cellXfs entry; an index beyond the list
    // gives a default TStyle. Check Has first where the difference matters.
    TStyle StyleOf(const QString &cell) const { return Styles.value(Cells.value(cell).Style); }

private:
    // Returns the unpacked bytes of one archive member. With required false an empty result is
    // accepted, which the shared texts need. The checks are EXPECT and not ASSERT, since ASSERT
    // can't be used in a function that returns a value.
    static QByteArray Part(const QString &fileName, const char *member, bool required = true)
    {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), fileName, QString::fromLatin1(member)});
        EXPECT_TRUE(unzip.waitForFinished(30000)) << "unzip did not finish";
        const QByteArray data = unzip.readAllStandardOutput();
        if (required) {
            EXPECT_FALSE(data.isEmpty()) << member << " is missing in " << fileName.toStdString();
        }
        return data;
    }

    static QString Attr(const QXmlStreamReader &x, const char *name)
    {
        return x.attributes().value(QLatin1String(name)).toString();
    }

    // Fills m_strings so that the position of each si element is its index; one without text still
    // adds an empty string, or all later indexes would shift.
    void ReadStrings(const QByteArray &xml)
    {
        if (xml.isEmpty())
            return; // a workbook without texts has no such part
        QXmlStreamReader x(xml);
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"si") {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == u"t" && inSi) {
                // Formatted text is split into several t elements within one si, and they are
                // joined: runs "Ab" and "cd" give "Abcd".
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == u"si") {
                inSi = false;
                m_strings << current;
            }
        }
        EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    }

    // Works in one pass because the format puts number formats, fonts, fills and borders ahead of
    // cellXfs: when an xf is reached, the lists it points into are complete.
    void ReadStyles(const QByteArray &xml)
    {
        struct TFont
        {
            QString Name, Color;
            double Size = 0;
            bool B = false, I = false, U = false, S = false;
        };
        struct TFill
        {
            QString Pattern, Color;
        };
        QList<TFont> fonts;
        QList<TFill> fills;
        QList<QList<QString>> borders;
        QMap<int, QString> numFmts;
        QXmlStreamReader x(xml);
        QString section;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            const auto n = x.name();
            if (n == u"numFmt")
                numFmts.insert(Attr(x, "numFmtId").toInt(), Attr(x, "formatCode"));
            else if (n == u"fonts" || n == u"fills" || n == u"borders" || n == u"cellXfs" || n == u"cellStyleXfs"
                     || n == u"cellStyles" || n == u"dxfs")
                section = n.toString();
            else if (section == u"fonts") {
                if (n == u"font")
                    fonts << TFont();
                else if (n == u"b")
                    fonts.last().B = true;
                else if (n == u"i")
                    fonts.last().I = true;
                else if (n == u"u")
                    fonts.last().U = true;
                else if (n == u"strike")
                    fonts.last().S = true;
                else if (n == u"sz")
                    fonts.last().Size = Attr(x, "val").toDouble();
                else if (n == u"name")
                    fonts.last().Name = Attr(x, "val");
                else if (n == u"color")
                    fonts.last().Color = Attr(x, "rgb");
            } else if (section == u"fills") {
                if (n == u"fill")
                    fills << TFill();
                else if (n == u"patternFill")
                    fills.last().Pattern = Attr(x, "patternType");
                else if (n == u"fgColor")
                    fills.last().Color = Attr(x, "rgb");
            } else if (section == u"borders") {
                if (n == u"border")
                    borders << QList<QString>{QString(), QString(), QString(), QString()};
                else if (n == u"left" || n == u"right" || n == u"top" || n == u"bottom") {
                    // The numbering follows TStyle::Borders: left 0, right 1, top 2, bottom 3.
                    // Other children, such as diagonal, are passed over.
                    const int side = n == u"left" ? 0 : n == u"right" ? 1 : n == u"top" ? 2 : 3;
                    borders.last()[side] = Attr(x, "style");
                }
            } else if (section == u"cellXfs") {
                if (n == u"xf") {
                    TStyle s;
                    // A missing fontId converts to 0 and so picks the first font; an index out of
                    // range gives a default TFont.
                    const TFont f = fonts.value(Attr(x, "fontId").toInt());
                    s.FontName = f.Name;
                    s.FontSize = f.Size;
                    s.Bold = f.B;
                    s.Italic = f.I;
                    s.Underline = f.U;
                    s.Strike = f.S;
                    s.FontColor = f.Color;
                    const TFill fill = fills.value(Attr(x, "fillId").toInt());
                    s.Pattern = fill.Pattern;
                    s.FillColor = fill.Color;
                    const QList<QString> b = borders.value(Attr(x, "borderId").toInt(), {{}, {}, {}, {}});
                    for (int i = 0; i < 4; ++i)
                        s.Borders[i] = b.value(i);
                    s.NumFmtId = Attr(x, "numFmtId").toInt();
                    // Only custom formats are in numFmts, so a built-in id leaves the code empty.
                    s.NumFmt = numFmts.value(s.NumFmtId);
                    Styles << s;
                } else if (n == u"alignment") {
                    // The alignment element is a child of xf, whose style was appended at its
                    // start tag, so the last style is the one it belongs to.
                    Styles.last().Horizontal = Attr(x, "horizontal");
                    Styles.last().Vertical = Attr(x, "vertical");
                    Styles.last().Wrap = Attr(x, "wrapText") == u"1";
                }
            }
        }
        EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    }

    void ReadSheet(const QByteArray &xml)
    {
        QXmlStreamReader x(xml);
        // The cell being read; the f, v and is elements that follow belong to it.
        QString ref;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            const auto n = x.name();
            if (n == u"col") {
                // One col element covers a range of one-based columns: min 2 and max 4 set the
                // keys 1, 2 and 3.
                for (int c = Attr(x, "min").toInt(); c <= Attr(x, "max").toInt(); ++c)
                    ColWidths.insert(c - 1, Attr(x, "width").toDouble());
            } else if (n == u"row") {
                const int r = Attr(x, "r").toInt() - 1;
                MaxRow = std::max(MaxRow, r);
                // Heights not marked as custom are left out, so a missing key means the row has no
                // height set explicitly.
                if (Attr(x, "customHeight") == u"1")
                    RowHeights.insert(r, Attr(x, "ht").toDouble());
            } else if (n == u"c") {
                ref = Attr(x, "r");
                TCell c;
                c.Type = Attr(x, "t");
                c.Style = Attr(x, "s").toInt();
                Cells.insert(ref, c);
            } else if (n == u"f") {
                Cells[ref].Formula = x.readElementText();
            } else if (n == u"v") {
                const QString v = x.readElementText();
                // For type "s" the value is an index into the shared texts: "3" becomes
                // m_strings[3], or an empty text when out of range.
                Cells[ref].Value = Cells[ref].Type == u"s" ? m_strings.value(v.toInt()) : v;
            } else if (n == u"is") {
                QString text;
                // Consumes everything up to the closing tag and joins the runs of an inline text;
                // the atEnd check ends the loop on broken XML.
                while (!(x.isEndElement() && x.name() == u"is") && !x.atEnd()) {
                    x.readNext();
                    if (x.isStartElement() && x.name() == u"t")
                        text += x.readElementText();
                }
                Cells[ref].Value = text;
            } else if (n == u"mergeCell") {
                Merges << Attr(x, "ref");
            }
        }
        EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    }

    QStringList m_strings;
};

} // namespace XlsxTest
