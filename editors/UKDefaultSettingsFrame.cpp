/*
 * Connects one settings node to a page's controls through an object dataset and its data source,
 * and takes the page's caption and lookup pickers from the node's registry item.
 */
#include "UKDefaultSettingsFrame.h"

#include "UKDBEditorLookupPick.h"
#include "UKDefaultSettingsNodeRegistry.h"
#include "UKAttrInfo.h"
#include "UKRegistry.h"

TfrDefaultSettingsNode::TfrDefaultSettingsNode(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("TfrDefaultSettingsNode"));
    codNode = new TCoatedObjDataSet(this);
    codNode->setObjectName(QStringLiteral("codNode"));
    dsNode = new TDataSource(this);
    dsNode->setObjectName(QStringLiteral("dsNode"));
    dsNode->SetDataSet(codNode);
}

TfrDefaultSettingsNode::~TfrDefaultSettingsNode()
{
    codNode->Close();
}

TRegistryItem *TfrDefaultSettingsNode::NodeRegistryItem() const
{
    return GetDefaultSettingsNodeRegistry().FindItem(NodeName());
}

QString TfrDefaultSettingsNode::PageCaption() const
{
    TRegistryItem *item = NodeRegistryItem();
    return item && !item->ObjectName.isEmpty() ? item->ObjectName : NodeName();
}

void TfrDefaultSettingsNode::AfterConstruction()
{
    if (TRegistryItem *item = NodeRegistryItem())
        GetDBEditorLookupPickManager().AttachPickers(this, dsNode, item, false, false);
}

void TfrDefaultSettingsNode::AssignNode(TDefaultSettingsNode *node)
{
    // The check comes before any change, so a null node or one of another class leaves the current
    // binding alone.
    KernelAssert(node && node->ClassType() == NodeClass(), QStringLiteral("AssignNode"));
    m_node = node;
    codNode->Close();
    codNode->SetObject(node);
    codNode->Open();
    // The hook comes last, so an override finds the node set and the dataset open.
    NodeAssigned();
}

TDefaultSettingsNodeFrameRegistry &GetDefaultSettingsNodeFrameRegistry()
{
    // Built at the first call, so a registration made during static initialization finds it ready.
    static TDefaultSettingsNodeFrameRegistry registry;
    return registry;
}

#include "moc_UKDefaultSettingsFrame.cpp"
