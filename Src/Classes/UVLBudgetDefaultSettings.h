#pragma once
// The colour bands of the budget's progress bars, one list per side: each band
// from its lower border (the previous band's upper one) up to its own upper
// border, the last one possibly open upwards. Colours are Windows BGR integers.

#include "UKDefaultSettings.h"
#include "UVLType.h"

class TBudgetProgressColor : public TCoatedObject
{
    K_COATED(TBudgetProgressColor, TCoatedObject)
public:
    qint32 Color = 0;

    // Never below the previous band's upper border.
    double GetHighBorder() const;
    void SetHighBorder(double value);
    // The previous band's upper border; 0 for the first band, where writing does nothing.
    double GetLowBorder() const;
    void SetLowBorder(double value);

    static void Published(TPublisher<TBudgetProgressColor> &p)
    {
        p.Field("Color", &TBudgetProgressColor::Color);
        p.Property<pt::TPercent>("HighBorder", &TBudgetProgressColor::GetHighBorder,
                                 &TBudgetProgressColor::SetHighBorder);
        p.Property<pt::TPercent>("LowBorder", &TBudgetProgressColor::GetLowBorder,
                                 &TBudgetProgressColor::SetLowBorder);
    }

    void GetAttrValueByIndex(int index, TVariant &value) const override;
    void AttrChanged(int index) override;
    void AttrEdited(int index) override;
    void InitNewItem() override;

private:
    const TBudgetProgressColor *Neighbour(int step) const;
    bool IsLast() const;
    // Its own value, 0 when Null.
    double StoredHighBorder() const;

    double m_high = 0;
    // Open upwards until a border is set.
    bool m_highNull = true;
};

class TBudgetProgressColors : public TCoatedCollection
{
    K_COATED_COLLECTION(TBudgetProgressColors, TCoatedCollection, TBudgetProgressColor)
public:
    TBudgetProgressColor *GetBand(int index) const { return static_cast<TBudgetProgressColor *>(GetItem(index)); }
    TBudgetProgressColor *AddBand(qint32 color, double highBorder);
    // The colour of the last band whose lower border is not above the percent; the default when none.
    qint32 GetColor(qint32 defaultColor, double percent) const;
};

class TBudgetDefaultSettings : public TDefaultSettingsNode
{
    K_COATED(TBudgetDefaultSettings, TDefaultSettingsNode)
public:
    std::unique_ptr<TBudgetProgressColors> IncomeColors = std::make_unique<TBudgetProgressColors>(this);
    std::unique_ptr<TBudgetProgressColors> ExpenseColors = std::make_unique<TBudgetProgressColors>(this);

    static void Published(TPublisher<TBudgetDefaultSettings> &p)
    {
        p.Field("IncomeColors", &TBudgetDefaultSettings::IncomeColors);
        p.Field("ExpenseColors", &TBudgetDefaultSettings::ExpenseColors);
    }
    static QString GetNodeName() { return QStringLiteral("Budget"); }
    QString NodeName() const override { return GetNodeName(); }
    // The bands the database update that introduced budgets stored.
    void SetDefaults() override;
    TBudgetProgressColors *Colors(bool isIncome) const { return isIncome ? IncomeColors.get() : ExpenseColors.get(); }
};
