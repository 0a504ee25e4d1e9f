#pragma once
// The base of the frames that show a module's data inside a tile of the
// info window.

#include "UVLInfoWindowBaseFrame.h"

#include <functional>

class QLabel;
class QPixmap;
class TFormManager;

// The link below a module's data that leads to the window behind it: a
// picture and a hand-cursor link label, right-aligned in their panel.
struct TInfoWindowLinkPanel
{
    QWidget *Panel = nullptr;
    QWidget *Align = nullptr;
    QLabel *Label = nullptr;
    QLabel *Image = nullptr;
};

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
    // Made with the controls' names of the modules' resources; a click runs
    // the action guarded.
    TInfoWindowLinkPanel NewLinkPanel(const QString &text, const QPixmap &picture, const std::function<void()> &onClick);
    // Catches what the action raises and reports it through OnDisplayError.
    void ReportDisplayErrors(const std::function<void()> &action);

private:
    bool m_displayFailed = false;
    TFormManager *m_manager = nullptr;
};
