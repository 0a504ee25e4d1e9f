#include "UVLInfoWindowModuleFrame.h"

#include "UKFormManager.h"

#include <QTimer>
#include <exception>

TfrInfoWindowModule::TfrInfoWindowModule(QWidget *owner)
    : TfrInfoWindowBase(owner)
{
}

void TfrInfoWindowModule::ReportDisplayErrors(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        if (m_displayFailed)
            return;
        m_displayFailed = true;
        const QString message = QString::fromUtf8(e.what());
        // The handler takes the frame out of its tile: not while it paints.
        QTimer::singleShot(0, this, [this, message] {
            if (OnDisplayError)
                OnDisplayError(message);
        });
    }
}

TFormManager &TfrInfoWindowModule::FormManager() const
{
    if (m_manager)
        return *m_manager;
    for (QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (auto *f = dynamic_cast<TfrmUnique *>(p); f && f->Manager())
            return *f->Manager();
    return GetFormManager();
}

#include "moc_UVLInfoWindowModuleFrame.cpp"
