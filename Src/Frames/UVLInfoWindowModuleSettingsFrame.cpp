/*
 * Binds editors to a module object by field name, through a dataset and a data source made once in
 * the constructor. ModuleChanged swaps the object under the closed dataset, so the editors keep
 * their data source from one module to the next.
 */
#include "UVLInfoWindowModuleSettingsFrame.h"

#include "UDBEditorLookup.h"
#include "UKCoatedDataSet.h"
#include "UVLDM.h"
#include "UVLInfoWindowSettings.h"

TfrInfoWindowModuleSettings::TfrInfoWindowModuleSettings(QWidget *owner)
    : TfrInfoWindowBase(owner)
{
    codModule = new TCoatedObjDataSet(this);
    codModule->setObjectName(QStringLiteral("codModule"));
    dsModule = new TDataSource(this);
    dsModule->setObjectName(QStringLiteral("dsModule"));
    dsModule->SetDataSet(codModule);
}

void TfrInfoWindowModuleSettings::ModuleChanged()
{
    codModule->Close();
    codModule->SetObject(Module());
    // With no module the dataset stays closed and the editors have no record behind them.
    if (Module())
        codModule->Open();
}

TDBEditorLookup *TfrInfoWindowModuleSettings::NewMoneyTypeLookup(QWidget *parent, const QString &nullText)
{
    auto *editor = new TDBEditorLookup(parent);
    editor->setObjectName(QStringLiteral("edMoneyType"));
    editor->SetDataSource(dsModule);
    editor->SetDataField(QStringLiteral("MoneyType"));
    // Without the data module the editor is still made and bound to MoneyType, but it gets no
    // lookup list.
    if (TDM *dm = DM()) {
        editor->LookupParams().SetDataSource(dm->dsMoneyTypes);
        editor->LookupParams().SetKeyField(QStringLiteral("Id"));
        editor->LookupParams().SetLookupField(QStringLiteral("Name"));
    }
    editor->SetNullValue(nullText);
    // A module's values are never Null: no money type chosen reads as 0, which names no money type.
    editor->OnGetText = [nullText](TDBEditor *, const TVariant &value, bool, QString &text) {
        // The null test comes first, so only a value that holds something is compared with 0.
        if (!value.IsNullOrEmpty() && value.AsInt64() == 0)
            text = nullText;
    };
    return editor;
}

#include "moc_UVLInfoWindowModuleSettingsFrame.cpp"
