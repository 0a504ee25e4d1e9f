#pragma once
// The base of the frames that show a module's data inside a tile of the
// info window.

#include "UVLInfoWindowBaseFrame.h"

#include <functional>

class TFormManager;

class TfrInfoWindowModule : public TfrInfoWindowBase
{
    Q_OBJECT
public:
    explicit TfrInfoWindowModule(QWidget *owner = nullptr);

    // Set by the window: an error met while painting (the message), shown in
    // the tile as an error of the set-up is; called later, never inside the paint.
    std::function<void(const QString &message)> OnDisplayError;
    bool DisplayFailed() const { return m_displayFailed; }
    // Where clicks open forms: the one set, else the owner form's, else the program's.
    void SetFormManager(TFormManager *manager) { m_manager = manager; }
    TFormManager &FormManager() const;

protected:
    // Catches what the action raises and reports it through OnDisplayError.
    void ReportDisplayErrors(const std::function<void()> &action);

private:
    bool m_displayFailed = false;
    TFormManager *m_manager = nullptr;
};
