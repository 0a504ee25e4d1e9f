/*
 * Keeps the editor's states in a collection and shows them through a read-only dataset of its own,
 * so the inherited lookup code reads them like records. UpdateStates closes that dataset, runs the
 * change and opens it again. The destructor closes the drop-down list before the dataset it reads.
 */
#include "UDBEditorFixedStates.h"

#include "UKCoatedObjectRegistry.h"

namespace {
const TCoatedClassRegistrar<TDBEditorState> UDBEditorFixedStatesRegistered;
}

TDBEditorState *TDBEditorStates::AddState(const QString &keyValue, const QString &lookupValue)
{
    auto *s = static_cast<TDBEditorState *>(Add());
    s->SetAttrValue(QStringLiteral("KeyValue"), keyValue);
    s->SetAttrValue(QStringLiteral("LookupValue"), lookupValue);
    return s;
}

TDBEditorFixedStates::TDBEditorFixedStates(QWidget *parent)
    : TDBEditorCustomLookup(parent)
{
    m_table = new TCoatedColDataSet(this);
    m_table->setObjectName(QStringLiteral("StatesTable"));
    m_table->SetReadOnly(true);
    m_table->SetCollection(&m_states);
    m_tableSource = new TDataSource(this);
    m_tableSource->SetDataSet(m_table);
    m_table->Open();
    LookupParamsRef().SetKeyField(QStringLiteral("KeyValue"));
    LookupParamsRef().SetLookupField(QStringLiteral("LookupValue"));
    LookupParamsRef().SetDataSource(m_tableSource);
}

TDBEditorFixedStates::~TDBEditorFixedStates()
{
    CloseUp(false);
    m_table->Close();
}

void TDBEditorFixedStates::UpdateStates(const std::function<void(TDBEditorStates &states)> &change)
{
    m_table->Close();
    try {
        change(m_states);
    } catch (...) {
        // A change that throws still leaves the dataset open, with the states as they stood at
        // that moment, and the caller gets the exception.
        m_table->Open();
        StatesChanged();
        throw;
    }
    m_table->Open();
    StatesChanged();
}

void TDBEditorFixedStates::StatesChanged()
{
    ParamsChanged();
}

#include "moc_UDBEditorFixedStates.cpp"
