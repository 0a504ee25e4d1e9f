/*
 * Moves a dataset's own current row over a set of rows, so a caller reads each row from the
 * dataset after Next returns true. The iterator picks one of three loops when it is built and
 * forwards Next and Count to it; building a loop moves nothing. The dataset must outlive the
 * iterator, whose destructor still uses it to undo what the constructor did.
 */
#include "UKGridIterator.h"

#include "UKDBGrid.h"

namespace {
// Goes to a remembered row; false when the row is gone.
bool GoToBookmark(TCoatedColDataSet *ds, const QPersistentModelIndex &bookmark)
{
    // The persistent index follows its row: when row 2 of the dataset is removed, a bookmark on
    // row 5 leads to row 4.
    if (!bookmark.isValid() || !ds->ObjectAt(bookmark.row()))
        return false;
    ds->SetCurrentRow(bookmark.row());
    return true;
}

class TGridBookmarkLoop : public TGridLoop
{
    K_CLASS(TGridBookmarkLoop, TGridLoop)
public:
    TGridBookmarkLoop(TCoatedColDataSet *ds, QList<QPersistentModelIndex> rows)
        : m_dataSet(ds)
        , m_rows(std::move(rows))
    {
    }
    // Counts rows that have gone since too, so Next may succeed fewer times than this.
    int Count() override { return int(m_rows.size()); }
    bool Next() override
    {
        // A selected row that has gone since is passed over.
        while (++m_index < m_rows.size())
            if (GoToBookmark(m_dataSet, m_rows[m_index]))
                return true;
        return false;
    }

private:
    TCoatedColDataSet *m_dataSet;
    QList<QPersistentModelIndex> m_rows;
    qsizetype m_index = -1;
};

class TGridConsecutiveLoop : public TGridLoop
{
    K_CLASS(TGridConsecutiveLoop, TGridLoop)
public:
    explicit TGridConsecutiveLoop(TCoatedColDataSet *ds)
        : m_dataSet(ds)
    {
    }
    // Counts by walking the dataset to its end, hence the bookmark that puts the current row back.
    int Count() override
    {
        const QPersistentModelIndex here(m_dataSet->index(m_dataSet->CurrentRow(), 0));
        m_dataSet->DisableControls();
        int count = 0;
        for (m_dataSet->First(); !m_dataSet->Eof(); m_dataSet->Next())
            ++count;
        GoToBookmark(m_dataSet, here);
        m_dataSet->EnableControls();
        return count;
    }
    bool Next() override
    {
        // The first call must go to the first row without stepping, or that row would be missed.
        if (m_started)
            m_dataSet->Next();
        else
            m_dataSet->First();
        m_started = true;
        return !m_dataSet->Eof();
    }

private:
    TCoatedColDataSet *m_dataSet;
    bool m_started = false;
};

class TGridSingleItem : public TGridLoop
{
    K_CLASS(TGridSingleItem, TGridLoop)
public:
    explicit TGridSingleItem(TCoatedColDataSet *ds)
        : m_dataSet(ds)
    {
    }
    int Count() override { return m_dataSet->IsEmpty() ? 0 : 1; }
    // Succeeds at most once and leaves the dataset on its current row.
    bool Next() override
    {
        if (m_done)
            return false;
        m_done = true;
        return !m_dataSet->IsEmpty();
    }

private:
    TCoatedColDataSet *m_dataSet;
    bool m_done = false;
};
} // namespace

TGridIterator::TGridIterator(TDBGrid *grid, bool disableControls, bool rememberPosition, bool allRows)
    : m_dataSet(grid->DataSet())
{
    // A null dataset marks an iterator with no loop: Next gives false, Count 0, and the destructor
    // does nothing.
    if (!m_dataSet || !m_dataSet->Active()) {
        m_dataSet = nullptr;
        return;
    }
    if (rememberPosition) {
        m_bookmark = QPersistentModelIndex(m_dataSet->index(m_dataSet->CurrentRow(), 0));
        m_remembered = true;
    }
    if (disableControls) {
        m_dataSet->DisableControls();
        m_controlsDisabled = true;
    }
    // A selection wins over allRows, even when it holds a single row.
    if (QList<QPersistentModelIndex> selected = grid->SelectedRows(); !selected.isEmpty())
        m_loop = std::make_unique<TGridBookmarkLoop>(m_dataSet, std::move(selected));
    else if (allRows)
        m_loop = std::make_unique<TGridConsecutiveLoop>(m_dataSet);
    else
        m_loop = std::make_unique<TGridSingleItem>(m_dataSet);
}

TGridIterator::~TGridIterator()
{
    if (!m_dataSet)
        return;
    if (m_controlsDisabled)
        m_dataSet->EnableControls();
    if (m_remembered) {
        // An exception leaving a destructor would end the program.
        try {
            GoToBookmark(m_dataSet, m_bookmark);
        } catch (...) {
            // The walk is over; a row that cannot be reached again is no error of it.
        }
    }
}

bool TGridIterator::Next()
{
    return m_loop && m_loop->Next();
}

int TGridIterator::Count()
{
    return m_loop ? m_loop->Count() : 0;
}
