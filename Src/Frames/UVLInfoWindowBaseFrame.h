#pragma once
// The common base of the info window's module frames: the module shown or
// edited (not owned) and the hook that follows each change of it.

#include <QFrame>

class TInfoWindowModule;

class TfrInfoWindowBase : public QFrame
{
    Q_OBJECT
public:
    explicit TfrInfoWindowBase(QWidget *owner = nullptr);

    TInfoWindowModule *Module() const { return m_module; }
    // Stores the module and calls ModuleChanged.
    void SetModule(TInfoWindowModule *module);
    // Points the frame at another object of the same content without
    // ModuleChanged (the window's frames after the card's OK made new objects).
    void RebindModule(TInfoWindowModule *module) { m_module = module; }

protected:
    virtual void ModuleChanged() = 0;

private:
    TInfoWindowModule *m_module = nullptr;
};
