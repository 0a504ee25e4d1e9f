#pragma once
// The card "DefaultSettingsCard": the user's default values for new objects,
// one page per registered node frame, sorted by caption.

#include "UKCard.h"
#include "UKDefaultSettingsFrame.h"

class TfrMultiPageSettings;

class TfrmDefaultSettingsCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmDefaultSettingsCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmDefaultSettingsCard() override;

    TfrMultiPageSettings *frNodes;

    const TStoredRecordClass *ObjectClass() const override { return TDefaultSettings::StoredClass(); }
    TfrDefaultSettingsNode *PageFrame(int index) const;
    // Selects the first page whose frame edits the node class; false when none does.
    bool SelectNodePage(const TClass *nodeClass);

protected:
    void InitForm() override;
    void AfterLoad() override;
    void BeforeSave() override;
    void AfterSave() override;

private:
    std::vector<std::unique_ptr<TDefaultSettingsNode>> m_nodes;
};

// Opens the card on the current user's record (made and saved when missing) and,
// when a node class is given, shows its page.
void ShowDefaultSettingsCard(const TClass *nodeClass = nullptr);
