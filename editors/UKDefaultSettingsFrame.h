#pragma once
// The frame that edits one default-settings node, and the registry of such
// frames from which the default-settings card builds its pages.

#include "UKCoatedDataSet.h"
#include "UKDefaultSettings.h"

#include <QFrame>
#include <functional>

class TRegistryItem;

class TfrDefaultSettingsNode : public QFrame
{
    Q_OBJECT
public:
    explicit TfrDefaultSettingsNode(QWidget *parent = nullptr);
    ~TfrDefaultSettingsNode() override;

    TCoatedObjDataSet *codNode;
    TDataSource *dsNode;

    // The node class the frame edits; a node of a descendant class is refused.
    virtual const TClass *NodeClass() const = 0;
    // The node's name, the key of its item in the default-settings node registry.
    virtual QString NodeName() const = 0;

    // Once the frame's controls exist: the lookup pickers of the node registry's item.
    virtual void AfterConstruction();
    void AssignNode(TDefaultSettingsNode *node);
    TDefaultSettingsNode *Node() const { return m_node; }
    // The node registry's item of the node, nil when none.
    TRegistryItem *NodeRegistryItem() const;
    // That item's object name, else the node's name.
    QString PageCaption() const;

    virtual void BeforeCardSave() {}
    virtual void AfterCardSave() {}

protected:
    virtual void NodeAssigned() {}

private:
    TDefaultSettingsNode *m_node = nullptr;
};

// Frame classes in registration order.
class TDefaultSettingsNodeFrameRegistry
{
public:
    using TFrameFactory = std::function<TfrDefaultSettingsNode *(QWidget *parent)>;
    template <class F>
    void RegisterFrameClass()
    {
        RegisterFrameClass([](QWidget *parent) -> TfrDefaultSettingsNode * { return new F(parent); });
    }
    void RegisterFrameClass(TFrameFactory factory) { m_classes.append(std::move(factory)); }
    int Count() const { return int(m_classes.size()); }
    const TFrameFactory &FrameClass(int index) const { return m_classes.at(index); }
    // For tests: drops the classes registered after the first Count.
    void Truncate(int count) { m_classes.resize(std::min<qsizetype>(count, m_classes.size())); }

private:
    QList<TFrameFactory> m_classes;
};
TDefaultSettingsNodeFrameRegistry &GetDefaultSettingsNodeFrameRegistry();
