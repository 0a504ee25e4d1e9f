#pragma once
// The card of one budget line's constraint: its name, the constraint type and
// calendar option, the amount or percentage and a live preview of what the
// budget would plan with it. The add card creates a budget group, the edit
// card edits a line and shows the lines below it.

#include "UDBEditors.h"
#include "UKGenericMDIDlg.h"
#include "UVLBudgetCalculator.h"
#include "UVLBudgetLinesFrame.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class TDBEditorLookup;

class TBudgetNodeChildData : public TCoatedObject
{
    K_COATED(TBudgetNodeChildData, TCoatedObject)
public:
    TBudgetNodeChildData();
    QString Name;
    double ConstrCalValue = 0;
    double ConstrPercent = 0;
    double ConstrValue = 0;
    QString Remarks;
    // ConstrCalValue + ConstrValue; Null only when both are.
    double GetTotalConstrValue() const;

    static void Published(TPublisher<TBudgetNodeChildData> &p)
    {
        p.Field("Name", &TBudgetNodeChildData::Name);
        p.Field("ConstrCalValue", &TBudgetNodeChildData::ConstrCalValue);
        p.Field("ConstrPercent", &TBudgetNodeChildData::ConstrPercent);
        p.Field("ConstrValue", &TBudgetNodeChildData::ConstrValue);
        p.Field("Remarks", &TBudgetNodeChildData::Remarks);
        p.Property("TotalConstrValue", &TBudgetNodeChildData::GetTotalConstrValue);
    }
    // An amount typed by hand takes the money range and sign of a plan; loaded and computed
    // values are set as derived values.
    static void InitAttrInfo(TAttrInfo *info);
    bool IsCalcAttrNull(const QString &name) const override;
    void AttrChanged(int index) override;
    // Told after an edit of a value was posted.
    std::function<void()> OnValueEdited;
    void AttrEdited(int index) override;
};

class TfrmBudgetNodeChildCard : public TfrmGenericMDIDlg, public IBudgetNodeChildWindow
{
    Q_OBJECT
public:
    explicit TfrmBudgetNodeChildCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmBudgetNodeChildCard() override;

    QLabel *lblName;
    TDBEditorText *edName;
    QGroupBox *rgConstraintType;
    QGroupBox *rgConstraintCalendar;
    QButtonGroup *bgConstraintType, *bgConstraintCalendar;
    QFrame *pnlValue;
    QFrame *pnlPercent;
    TDBEditorNumeric *edConstrPercent;
    TDBEditorNumeric *edConstrValue;
    TDBEditorNumeric *edConstrCalValue;
    TDBEditorNumeric *edTotalConstrValue;
    TDBEditorLookup *edMoneyType;
    TDBEditorText *edRemarks;
    TCoatedObjDataSet *codData;
    TDataSource *dsData;
    TCoatedObjDataSet *codBudget;
    TDataSource *dsBudget;
    QVBoxLayout *pnlClientLayout;

    TBudgetNodeChildData *Data() const { return m_data.get(); }
    TBudgetConstraintType ChosenType() const;
    TBudgetConstraintCalendar ChosenCalendar() const;
    void ChooseType(TBudgetConstraintType type);
    void ChooseCalendar(TBudgetConstraintCalendar calendar);

    virtual void ApplyElement(const QString &name, IBudgetLineSourcePtr &source) = 0;
    virtual void GetParentSource(IBudgetLineSourcePtr &source) = 0;
    virtual void GetChildSources(TBudgetLineSourceArray &sources) = 0;
    virtual void GetBudgetCalculator(IBudgetConstraintCalculatorPtr &calculator);
    virtual void GetElementKey(QString &key) = 0;
    virtual TBudget *GetBudget() = 0;
    virtual bool IsNameEditable() = 0;
    virtual void Recalculate();
    virtual void Refresh();
    void RefreshCard() override { Refresh(); }
    // The card's own calculator: the plans with the constraint as the card shows it.
    IBudgetConstraintCalculatorPtr PreviewCalculator() const { return m_preview; }

protected:
    void AfterConstruction() override;
    void DoOK() override;
    void UpdateControls();

private:
    std::unique_ptr<TBudgetNodeChildData> m_data;
    IBudgetConstraintCalculatorPtr m_preview;
    bool m_recalculating = false;
};

// Opens a new add card under the line; answers the form.
TfrmUnique *OpenBudgetNodeChildAddCard(const IBudgetConstraintCalculatorPtr &calculator,
                                       const IBudgetLineSourcePtr &parentSource, TfrmUnique *owner,
                                       TFormManager &manager = GetFormManager());
