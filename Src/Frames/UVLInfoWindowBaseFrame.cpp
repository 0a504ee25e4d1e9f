/*
 * Stores the module before calling ModuleChanged, so that the hook already sees it.
 */
#include "UVLInfoWindowBaseFrame.h"

TfrInfoWindowBase::TfrInfoWindowBase(QWidget *owner)
    : QFrame(owner)
{
}

void TfrInfoWindowBase::SetModule(TInfoWindowModule *module)
{
    m_module = module;
    ModuleChanged();
}

#include "moc_UVLInfoWindowBaseFrame.cpp"
