#pragma once
// Trend lines: the least-squares straight line of a graph, as two points.

class TGraph;

// Fills Trend with the line over Source from its first to its last X; with
// fewer than two points Trend stays empty.
void FillTrendSeries(const TGraph &source, TGraph &trend);
