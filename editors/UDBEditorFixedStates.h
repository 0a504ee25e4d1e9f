#pragma once
// A lookup editor over a fixed set of states (key text, shown text), such as
// the entries of an enumeration.

#include "UDBEditorLookup.h"

#include "UKCoatedObject.h"

class TDBEditorState : public TCoatedObject
{
    K_COATED(TDBEditorState, TCoatedObject)
public:
    QString KeyValue;
    QString LookupValue;
    static void Published(TPublisher<TDBEditorState> &p)
    {
        p.Field("KeyValue", &TDBEditorState::KeyValue);
        p.Field("LookupValue", &TDBEditorState::LookupValue);
    }
};

class TDBEditorFixedStates;

// The states in order; any change rebuilds the editor's list at the end of the update.
class TDBEditorStates : public TCoatedCollection
{
    K_COATED_COLLECTION(TDBEditorStates, TCoatedCollection, TDBEditorState)
public:
    TDBEditorState *State(int index) const { return static_cast<TDBEditorState *>(GetItem(index)); }
    // Appends one state.
    TDBEditorState *AddState(const QString &keyValue, const QString &lookupValue);
};

class TDBEditorFixedStates : public TDBEditorCustomLookup
{
    Q_OBJECT
public:
    explicit TDBEditorFixedStates(QWidget *parent = nullptr);
    ~TDBEditorFixedStates() override;

    TDBEditorStates &States() { return m_states; }
    // Runs the changes of the states, then shows them.
    void UpdateStates(const std::function<void(TDBEditorStates &states)> &change);

private:
    void StatesChanged();

    TDBEditorStates m_states;
    TCoatedColDataSet *m_table;
    TDataSource *m_tableSource;
};
