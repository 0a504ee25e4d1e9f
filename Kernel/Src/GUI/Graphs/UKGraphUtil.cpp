/*
 * Fits a least-squares straight line to a graph's points and stores it in another graph as its two
 * end points, using a shorter form when X is just the point's index.
 */
#include "UKGraphUtil.h"

#include "UKGraphBuilder.h"
#include "UKUtil.h"

#include <cmath>

void FillTrendSeries(const TGraph &source, TGraph &trend)
{
    trend.BeginUpdate();
    trend.ClearPoints();
    const QList<TGraphPoint> &points = source.Points();
    const int count = int(points.size());
    if (count < 2) {
        trend.EndUpdate();
        return;
    }
    // X of 0, 1, 2 counts as index mode; one value out of step, such as 0, 1, 3, switches to the
    // general formulas.
    bool indexMode = true;
    for (int i = 0; i < count && indexMode; ++i)
        indexMode = points[i].X == double(i);
    double slope = 0, intercept = 0;
    const double x0 = points.first().X, xLast = points.last().X;
    if (indexMode) {
        // The exact least-squares formulas for X = 0 .. n-1; doubles hold the sums exactly enough.
        const double n = count;
        double sumY = 0, sumIY = 0;
        for (int i = 0; i < count; ++i) {
            sumY += points[i].Value;
            sumIY += i * points[i].Value;
        }
        // Values 1, 3, 5 give sumY 9 and sumIY 13, so the slope is 6.5 - 4.5 = 2 and the intercept
        // 2 * (45 - 39) / 12 = 1.
        slope = 12 * sumIY / (n * (n - 1) * (n + 1)) - 6 * sumY / (n * (n + 1));
        intercept = 2 * ((2 * n - 1) * sumY - 3 * sumIY) / (n * (n + 1));
        slope = RoundToDigits(slope, -2);
        intercept = RoundToDigits(intercept, -2);
    } else {
        double sx = 0, sy = 0, sxy = 0, sxx = 0;
        for (const TGraphPoint &p : points) {
            // Measured from the first X, which keeps the sums small and makes the intercept the
            // value at that point.
            const double x = p.X - x0;
            sx += x;
            sy += p.Value;
            sxy += x * p.Value;
            sxx += x * x;
        }
        const double n = count;
        const double d = n * sxx - sx * sx;
        if (std::abs(d) > 0.00001) {
            slope = (n * sxy - sx * sy) / d;
            intercept = (sxx * sy - sx * sxy) / d;
        }
    }
    const QString firstLabel = indexMode ? points.first().Label : QString();
    const QString lastLabel = indexMode ? points.last().Label : QString();
    trend.AddXY(x0, intercept, firstLabel, clGraphNone);
    trend.AddXY(xLast, (xLast - x0) * slope + intercept, lastLabel, clGraphNone);
    trend.EndUpdate();
}
