#pragma once
// A small fixed household for the printed reports of the income and expense
// family, and the prepared pages as text compared with golden files.

#include "IncomeExpenseTestEnv.h"
#include "WindowTestSupport.h"
#include "UKFreeRepBasedReport.h"
#include "UKReportPainter.h"
#include "UVLMoneyType.h"
#include "UVLUnitType.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class IncomeExpenseReports : public IncomeExpenseData
{
protected:
    void SetUp() override
    {
        IncomeExpenseData::SetUp();
        if (HasFatalFailure())
            return;
        SetSign(Rub, "р.");
        SetSign(Usd, "$");
        const TId kg = NewUnit("Килограмм", "кг"), pcs = NewUnit("Штука", "шт");
        SetUnit(Beef, kg);
        SetUnit(Loaf, pcs);
        SaveLines<TIncome>(A, Day(2026, 3, 1), {{Salary, 1000}}, Shop);
        SaveItems<TExpense>(A, Day(2026, 3, 2), {{Beef, 2, 50}, {Loaf, 3, 10}, {Misc, 1, 30}});
        SaveTransfer(100, 100, Day(2026, 3, 3));
        SaveItems<TExpense>(U, Day(2026, 3, 5), {{Loaf, 1, 2}});
        SaveLines<TIncome>(B, Day(2026, 3, 10), {{Salary, 200}});
    }

    // March 2026.
    static void SetPeriod(TIncomeExpenseReportFilter &filter)
    {
        filter.DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        filter.DateRange->SetAttrValue("BeginDate", Day(2026, 3, 1));
        filter.DateRange->SetAttrValue("EndDate", Day(2026, 3, 31));
    }

    // Every item's text, page by page, in the order of placing.
    static QString PagesText(const TFreeRepBasedReport &report)
    {
        QStringList lines;
        for (int p = 0; p < report.Pages().size(); ++p) {
            lines << QStringLiteral("--- page %1").arg(p + 1);
            for (const QString &text : report.Pages().at(p).Texts())
                lines << text;
        }
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    // The golden text of the pages, and the first page as a picture in the shots folder.
    void ExpectPages(const QString &name, const TFreeRepBasedReport &report)
    {
        ExpectGolden(name, PagesText(report));
        ShotFirstPage(name, report);
    }
    // The first page as <name>.png in the shots folder.
    void ShotFirstPage(const QString &name, const TFreeRepBasedReport &report)
    {
        ASSERT_FALSE(report.Pages().isEmpty());
        QImage image(QSize(794, 1123), QImage::Format_RGB32); // A4 at 96 dpi
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PaintPreparedPage(painter, report.Pages().first());
        }
        EXPECT_TRUE(image.save(WindowTest::ShotPath(name + QStringLiteral(".png"), m_shots.path())));
    }
    // Compares with tests/Src/Classes/Golden/<name>.txt; VELMORA_UPDATE_GOLDEN=1 writes it instead.
    static void ExpectGolden(const QString &name, const QString &text)
    {
        const QString path = QStringLiteral(VELMORA_TEST_GOLDEN "/") + name + QStringLiteral(".txt");
        QFile file(path);
        if (qEnvironmentVariableIntValue("VELMORA_UPDATE_GOLDEN") == 1) {
            QDir().mkpath(QStringLiteral(VELMORA_TEST_GOLDEN));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text.toUtf8());
            return;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(text, QString::fromUtf8(file.readAll())) << name.toStdString();
    }

private:
    QTemporaryDir m_shots;
};
