#pragma once
// The progress bands of a budget side as one text, "low-high:colour" each,
// an open band's upper border as "open".

#include "UVLBudgetDefaultSettings.h"

#include <QStringList>

inline QString BudgetBandsText(const TBudgetProgressColors &bands)
{
    QStringList parts;
    for (int i = 0; i < bands.Count(); ++i) {
        const TBudgetProgressColor *b = bands.GetBand(i);
        const TVariant high = b->GetAttrValue("HighBorder");
        parts << QString("%1-%2:%3")
                     .arg(b->GetAttrValue("LowBorder").AsDouble())
                     .arg(high.IsNull() ? QString("open") : QString::number(high.AsDouble()))
                     .arg(b->Color);
    }
    return parts.join(" ");
}
