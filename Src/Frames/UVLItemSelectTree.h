#pragma once
// A check tree in which the user picks items of a tree (commodity groups):
// each node shows its object type's image and a check box; in cascade mode
// a checked node checks its subtree and its ancestors show grayed.

#include "UKType.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QWidget>
#include <functional>

class QPushButton;
class TfrTreeLoader;
class TObjTreeObject;

class TfrItemSelectTree : public QWidget
{
    Q_OBJECT
public:
    explicit TfrItemSelectTree(QWidget *parent = nullptr);
    ~TfrItemSelectTree() override;

    TfrTreeLoader *frItems;
    QPushButton *btnAllItems;
    QPushButton *btnClearItems;
    // Image per object type (its index).
    QList<QIcon> ilItems;

    static constexpr int UncheckedIndex = 0;
    static constexpr int CheckedIndex = 1;
    static constexpr int GrayedIndex = 2;

    void LoadTree(TObjTreeObject *root, bool showRoot, bool cascade, const QList<QIcon> &images);
    void GetSelection(TIdArray &ids, QList<int> &objectTypes) const;
    void GetSelectedIdList(TIdArray &ids) const;
    // Arrays of equal length; OnChange is not fired.
    void SetSelection(const TIdArray &ids, const QList<int> &objectTypes);
    void SetSelection(const TIdArray &ids, int objectType);
    bool Cascade() const { return m_cascade; }

    // The user's click on a node's check box, by the tree's rules.
    void ToggleNode(TObjTreeObject *node);
    // "Все" and "Очистить".
    void SelectAll();
    void ClearSelection();

    // After a user toggle, "Все" and "Очистить".
    std::function<void(TfrItemSelectTree *sender)> OnChange;

    // Object type, a character of code 0, the id text (empty for 0).
    static QString NodeKey(int objectType, TId id);
    static QString NodeKey(const TObjTreeObject *node);

private:
    Qt::CheckState NodeState(TObjTreeObject *node) const;
    // Writes the checked index (or removes the entry) for the node, and in cascade mode for its subtree.
    void WriteState(TObjTreeObject *node, bool checked);
    // Every ancestor below the root without an entry shows grayed.
    void GrayAncestors(TObjTreeObject *node);
    // The nodes of the tree's top level (the root's children when the root is hidden).
    QList<TObjTreeObject *> TopNodes() const;
    bool IsTopOrAbove(const TObjTreeObject *node) const;
    void Changed();

    QHash<QString, int> m_states;
    bool m_cascade = false;
    int m_updating = 0;
    TObjTreeObject *m_root = nullptr;
    bool m_showRoot = false;
};
