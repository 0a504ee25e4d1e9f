#pragma once
// Walks the rows of a grid that a command applies to: the selected rows in
// the order they were selected, else all rows or the current one; the
// dataset goes back to its row afterwards.

#include "UKObject.h"

#include <QPersistentModelIndex>
#include <memory>

class TDBGrid;
class TCoatedColDataSet;

class TGridLoop : public TObject
{
    K_CLASS(TGridLoop, TObject)
public:
    virtual int Count() = 0;
    // Positions the dataset on the next row; false when there is none.
    virtual bool Next() = 0;
};

class TGridIterator : public TObject
{
    K_CLASS(TGridIterator, TObject)
public:
    TGridIterator(TDBGrid *grid, bool disableControls, bool rememberPosition, bool allRows);
    ~TGridIterator() override;
    TGridIterator(const TGridIterator &) = delete;
    TGridIterator &operator=(const TGridIterator &) = delete;

    bool Next();
    int Count();

private:
    TCoatedColDataSet *m_dataSet;
    bool m_remembered = false;
    QPersistentModelIndex m_bookmark; // goes invalid when its row goes
    bool m_controlsDisabled = false;
    std::unique_ptr<TGridLoop> m_loop;
};
