#pragma once
// The line grid of a card: the lines of a child collection edited in place,
// each column with the editor its attribute calls for, add and remove
// buttons, and a per-user column layout under a key made from the card's id.
#include "UKDBEditorLookupPick.h"
#include "UKDBGrid.h"
#include "UKFormSettings.h"
#include "UKUserSettings.h"
#include <QAction>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

class QFrame;
class QKeyEvent;
class QMenu;
class QToolButton;
class TRegistryItem;
class TfrmUnique;

class TfrGridSettings : public TUserSettingsNode
{
    K_COATED(TfrGridSettings, TUserSettingsNode)
public:
    std::unique_ptr<TDBGridSettings> Grid = std::make_unique<TDBGridSettings>();
    static void Published(TPublisher<TfrGridSettings> &p) { p.Field("Grid", &TfrGridSettings::Grid); }
};

// Which inline editor a column gets.
enum class TInlineEditorKind { None, PickList, Lookup, Numeric, Date, Text };

class TfrGrid : public QWidget
{
    Q_OBJECT
public:
    // Completes each picker attached to a reference column's editor.
    using TPickCallback = TPickerAttachedEvent;

    explicit TfrGrid(QWidget *parent = nullptr);
    ~TfrGrid() override;

    QFrame *pnlBottom;
    QFrame *pnlButtons;
    QToolButton *sbAdd;
    QToolButton *sbRemove;
    QFrame *pnlGrid;
    TDBGrid *ugGrid;
    TDataSource *dsGrid;
    QMenu *pmGrid;
    QAction *aAdd;
    QAction *aRemove;
    QAction *aCustomize;
    QAction *aExcelExport;

    // Binds the frame; ExcludedFields is a ";"-separated text.
    void Setup(TRegistryItem *registryItem, const QString &settingsName, TPickCallback pickCallback,
               TfrmUnique *ownerCard, const QString &excludedFields);
    const QString &SettingsKey() const { return m_settingsKey; }
    // The editor the column would get (none for a read-only grid or column).
    TInlineEditorKind EditorKindOf(const TGridColumn *column) const;
    // The editor of a column, parented to the given widget and named "EditCtrl" + the field name.
    QWidget *CreateInlineEditor(const TGridColumn *column, QWidget *parent) const;
    // Widens a number column for its editor, so that a sum typed in it shows whole.
    void MakeRoomForTyping(const TGridColumn *column, QWidget *editor) const;
    // The room the column's editor keeps beside its text (its buttons and margins).
    int EditorRoom(const TGridColumn *column) const;
    void UpdateActionState();
    // The columns fit the titles and lines, until a person resizes one; a stored
    // layout's columns only grow.
    void FitColumns();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class TDelegate;
    class TLink;
    void StoreSettings();
    void FitColumnsLater();
    // A key typed into the empty grid of an editable dataset appends a line and goes into its cell.
    bool TypeIntoNewLine(QKeyEvent *key);
    TRegistryReferenceType *ReferenceTypeOf(const TField *field) const;
    // A borderless lookup over the referenced class's lookup collection.
    TDBEditorLookup *CreateLookupEditor(const TField *field, QWidget *parent) const;

    TRegistryItem *m_item = nullptr;
    QStringList m_excluded;
    QString m_settingsKey;
    bool m_layoutApplied = false;
    bool m_fitPending = false;
    mutable int m_numericEditorRoom = -1;
    TPickCallback m_pick;
    TfrmUnique *m_ownerCard = nullptr;
    std::unique_ptr<TLink> m_link;
};
