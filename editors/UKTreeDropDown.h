#pragma once
// The drop-down of a lookup editor that offers a classifier's groups as a
// tree, so that a group (the parent of a group in its card) is chosen where
// it stands. The tree never takes the keyboard: the editor hands it the keys
// that move in a tree.
#include "UDBEditorLookup.h"
#include "UKClassifier.h"
#include "UKTreeLoader.h"

class TTreeDropDown : public TDropDownPopup
{
    Q_OBJECT
public:
    // Parented to the card; the groups are loaded at once.
    TTreeDropDown(QWidget *ownerCard, const TClass *groupClass);
    ~TTreeDropDown() override;

    TfrTreeLoader *frGroup;
    TClassifier *Classifier() const { return m_classifier.get(); }

    // The node's id becomes the value (the two folders give Null) and the list closes with it.
    void PickNode(const QModelIndex &node);
    // The node whose icon or text is at the point of the tree's viewport; invalid elsewhere.
    QModelIndex LabelAt(const QPoint &viewportPos) const;
    // Selects the node of the id (the folder "Все" for Null), every other branch collapsed.
    void SelectValue(const TVariant &value);

protected:
    void DoShowDropDown(TDBEditorCustomLookup *editor, int triggerKey) override;
    void DoProcessLookupMsg(QKeyEvent *event, bool &handled) override;
    void DoWheel(QWheelEvent *event) override;
    void DoFollowTypedValue(const TVariant &value) override { SelectValue(value); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class TGroupDataLink;
    std::unique_ptr<TClassifier> m_classifier;
    std::unique_ptr<TGroupDataLink> m_link;
};
