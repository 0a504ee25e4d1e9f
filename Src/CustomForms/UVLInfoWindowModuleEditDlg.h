#pragma once
// The modal dialog that names a new module of the info window and chooses
// its kind, or renames one.

#include "UDBEditor.h"
#include "UKCoatedObject.h"
#include "UKGenericDialog.h"

class QLabel;
class TCoatedObjDataSet;
class TDBEditorFixedStates;
class TDBEditorText;
class TDataSource;
class TInfoWindowModule;
class TInfoWindowSettings;

class TEditingModule : public TCoatedObject
{
    K_COATED(TEditingModule, TCoatedObject)
public:
    QString Name;
    QString ModuleType;
    static void Published(TPublisher<TEditingModule> &p)
    {
        p.Field("Name", &TEditingModule::Name);
        p.Field("ModuleType", &TEditingModule::ModuleType);
    }
};

class TfrmInfoWindowModuleEditDlg : public TfrmGenericDialog
{
    Q_OBJECT
public:
    // With a module: renames it (its kind is shown, not edited); without: a new module of the settings.
    TfrmInfoWindowModuleEditDlg(TInfoWindowSettings *settings, TInfoWindowModule *module, QWidget *parent = nullptr);
    ~TfrmInfoWindowModuleEditDlg() override;

    QLabel *lblName;
    TDBEditorText *edName;
    QLabel *lblModuleType;
    TDBEditorFixedStates *edModuleType;
    QLabel *lblDescription;
    TCoatedObjDataSet *codModule;
    TDataSource *dsModule;

    TEditingModule *Editing() const { return m_editing.get(); }
    // The module made or renamed by OK.
    TInfoWindowModule *Result() const { return m_module; }

protected:
    void DoOK() override;

private:
    void ShowDescription();

    TInfoWindowSettings *m_settings;
    TInfoWindowModule *m_module;
    std::unique_ptr<TEditingModule> m_editing;
    TEventDataLink m_dataChange;
};

// Run modally; any answer but OK aborts silently (EAbort).
TInfoWindowModule *NewModule(TInfoWindowSettings *settings, QWidget *parent);
void EditModule(TInfoWindowModule *module, TInfoWindowSettings *settings, QWidget *parent);
