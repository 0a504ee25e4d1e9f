#pragma once
// The card that edits a budget line's constraint and shows the lines below
// it; unchecking a line there deletes it from the budget on OK.

#include "UKFormSettings.h"
#include "UVLBudgetNodeChildCard.h"

class TfrmBudgetNodeChildEditCard : public TfrmBudgetNodeChildCard
{
    Q_OBJECT
public:
    explicit TfrmBudgetNodeChildEditCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmBudgetNodeChildEditCard() override;

    QFrame *pnlLines;
    TBudgetGrid *Grid;
    TCoatedColDataSet *dsLinesData;
    TDataSource *dsLines;

    void ApplyElement(const QString &name, IBudgetLineSourcePtr &source) override;
    void GetParentSource(IBudgetLineSourcePtr &source) override;
    void GetChildSources(TBudgetLineSourceArray &sources) override;
    void GetElementKey(QString &key) override;
    TBudget *GetBudget() override;
    bool IsNameEditable() override;
    void Recalculate() override;
    void Refresh() override;
    TBudgetGrid *CardGrid() override { return Grid; }
    TBudgetLines *Lines() const { return m_lines.get(); }

protected:
    void AfterConstruction() override;
    void DoOK() override;

private:
    IBudgetLineSourcePtr Source() const;
    void DeleteUnchecked(const IBudgetLineSourcePtr &source);

    std::unique_ptr<TBudgetLines> m_lines;
};

// Size, position and the column layout of the lines.
class TBudgetNodeChildEditCardSettings : public TUniqueFormSizePosSettings
{
    K_COATED(TBudgetNodeChildEditCardSettings, TUniqueFormSizePosSettings)
public:
    std::unique_ptr<TDBGridSettings> BudgetGrid = std::make_unique<TDBGridSettings>();
    static void Published(TPublisher<TBudgetNodeChildEditCardSettings> &p)
    {
        p.Field("BudgetGrid", &TBudgetNodeChildEditCardSettings::BudgetGrid);
    }
    void ApplyToForm() override;
    void ReadFromForm() override;
};

// Opens the edit card of the line, or brings the one open for it to the front.
TfrmUnique *OpenBudgetNodeChildEditCard(const IBudgetConstraintCalculatorPtr &constraints,
                                        const IBudgetFactCalculatorPtr &facts, TfrmUnique *owner,
                                        const IBudgetLineSourcePtr &source, bool &created,
                                        TFormManager &manager = GetFormManager());
