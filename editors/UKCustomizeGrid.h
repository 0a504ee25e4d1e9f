#pragma once
// The column dialog: every column of a grid, by caption, checked when shown.
#include "UKDBGrid.h"
#include "UKGenericDialog.h"
#include <QStringList>

class QListWidget;

class TfrmCustomizeGrid : public TfrmGenericDialog
{
    Q_OBJECT
public:
    explicit TfrmCustomizeGrid(QWidget *parent = nullptr);
    QFrame *pnlColumns;
    QListWidget *clbColumns;

    // Lists the grid's columns except the excluded field names (case-sensitive).
    void SetGrid(TDBGrid *grid, const QStringList &excludedFields);

protected:
    void DoOK() override;

private:
    TDBGrid *m_grid = nullptr;
    QStringList m_excludedFields;
    QList<TGridColumn *> m_listed;
};

// Modal; OK shows the checked columns and hides the others, Cancel changes nothing.
void ShowCustomizeGridDialog(TDBGrid *grid, const QStringList &excludedFields);
