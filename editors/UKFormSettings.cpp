/*
 * Carries window, splitter and grid layouts between the screen and stored user settings. One
 * resolver listens to form events, finds the settings class associated with the form's class or
 * its nearest ancestor, and makes a new settings object for each event. On opening, the first key
 * that loads fills the object, which is then applied to the form; on closing, the form is read
 * over the stored values and saved. Splitter positions are part of the form settings and wait for
 * a real size where there is none yet. Grid settings are separate and work on the grid they are
 * given.
 */
#include "UKFormSettings.h"
#include "UKAppException.h"
#include "UKCoatedObjectRegistry.h"
#include "UKGUIUtils.h"
#include "UKGenericMDIDlg.h"
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QEvent>
#include <QSplitter>

namespace {

const TCoatedClassRegistrar<TUniqueFormSettings> UKFormSettingsRegUniqueFormSettings;
const TCoatedClassRegistrar<TUniqueFormSizePosSettings> UKFormSettingsRegUniqueFormSizePosSettings;

// Top/left side when the first pane keeps its size, else bottom/right.
bool SizesSecondPane(const QSplitter *s)
{
    const auto stretch = [s](int i) {
        const QSizePolicy p = s->widget(i)->sizePolicy();
        return s->orientation() == Qt::Horizontal ? p.horizontalStretch() : p.verticalStretch();
    };
    // Stretches of 1 and 0 give true. 0 and 1, two zeros or two stretching panes give false, and
    // the position then counts from the first pane.
    return stretch(1) == 0 && stretch(0) > 0;
}

// The object name is the key a position is stored under, so unnamed splitters are left out. One
// number describes only a split of two panes. Nested splitters are found as well.
QList<QSplitter *> SplitterPairs(QWidget *control)
{
    QList<QSplitter *> out;
    for (QSplitter *s : control->findChildren<QSplitter *>())
        if (!s->objectName().isEmpty() && s->count() == 2)
            out << s;
    return out;
}

int IntOrZero(const TCoatedObject &o, const char *name)
{
    return o.IsAttrNull(QLatin1String(name)) ? 0 : o.GetAttrValue(QLatin1String(name)).AsInteger();
}

// Constraint limits: 0 or Qt's largest size mean no limit.
int Clamp(int value, int minimum, int maximum)
{
    if (maximum <= 0 || maximum >= QWIDGETSIZE_MAX)
        maximum = std::numeric_limits<int>::max();
    // The upper bound is raised to the minimum because std::clamp needs ordered bounds. A value of
    // 50 with a minimum of 100 and a maximum of 80 gives 100; 5000 with a maximum of 0 stays 5000.
    return std::clamp(value, std::max(minimum, 0), std::max(maximum, std::max(minimum, 0)));
}

const std::shared_ptr<TSettingsAssociationResolver> &Resolver()
{
    static const std::shared_ptr<TSettingsAssociationResolver> resolver =
        std::make_shared<TSettingsAssociationResolver>();
    return resolver;
}

} // namespace

// ---- splitters

namespace {

// The pane that takes the splitter's growth (the grid of a list): it never is hidden.
int SplitterMainPane(const QSplitter *s)
{
    return SizesSecondPane(s) ? 0 : 1;
}

int SplitterMainPaneMinimum(const QSplitter *s)
{
    const QSize hint = s->widget(SplitterMainPane(s))->minimumSizeHint();
    // A plain widget without a layout has a hint of -1; the floor of 1 still makes a pane of size
    // 0 count as hidden.
    return std::max(1, s->orientation() == Qt::Horizontal ? hint.width() : hint.height());
}

bool SplitterLaidOut(const QSplitter *s)
{
    const QList<int> sizes = s->sizes();
    return s->isVisible() && sizes.value(0) + sizes.value(1) > 0;
}

// A position that would hide the main pane is no layout to come back to: it is ignored.
void MoveSplitter(QSplitter *s, int value)
{
    const QList<int> sizes = s->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int extent = total + s->handleWidth();
    // For a sized second pane the value is the distance from the end of the first pane to the far
    // edge, handle included, so that pane keeps its size when the splitter grows. With a handle of
    // 5 and a value of 205, a total of 800 gives 600 and 200, and a total of 1000 gives 800 and
    // 200.
    const int first = std::clamp(SizesSecondPane(s) ? extent - value : value, 0, total);
    const int main = SplitterMainPane(s) == 0 ? first : total - first;
    // A value beyond the splitter is caught here too: 900 for a first pane in a total of 800 is
    // clamped to 800, which leaves the main pane 0.
    if (main < SplitterMainPaneMinimum(s))
        return;
    s->setSizes({first, total - first});
}

// A splitter that has not been laid out yet is moved at its first real size.
class TDeferredSplitterMove : public QObject
{
public:
    // Being a child of the splitter, the object goes with it if the splitter is never shown.
    TDeferredSplitterMove(QSplitter *splitter, int value)
        : QObject(splitter)
        , m_value(value)
    {
        splitter->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *s = static_cast<QSplitter *>(watched);
        // Sizes from before the window is shown are passing ones: the position waits for the shown size.
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && s->isVisible())
        {
            // The filter sees the event before the splitter handles it, so the sizes are still the
            // old ones. The queued call runs once the splitter has taken its new size, and is
            // dropped if this object is destroyed first.
            QMetaObject::invokeMethod(
                this,
                [this, s] {
                    if (!SplitterLaidOut(s))
                    {
                        s->installEventFilter(this); // not laid out yet: the next size then
                        return;
                    }
                    MoveSplitter(s, m_value);
                    deleteLater();
                },
                Qt::QueuedConnection);
            // Removed at once, so that more resize events before the queued call do not queue
            // further moves.
            s->removeEventFilter(this);
        }
        return false;
    }

private:
    int m_value;
};

} // namespace

void TSplitterPositions::ReadFrom(QWidget *control)
{
    Clear();
    for (QSplitter *s : SplitterPairs(control))
    {
        const QList<int> sizes = s->sizes();
        // A splitter never laid out, or one whose main pane is hidden, leaves no position.
        if (sizes.value(0) + sizes.value(1) <= 0 || sizes.value(SplitterMainPane(s)) <= 0)
            continue;
        auto *item = static_cast<TSplitterPosition *>(Add());
        item->SetAttrValue(QStringLiteral("Name"), s->objectName());
        const int extent = s->orientation() == Qt::Horizontal ? s->width() : s->height();
        // Mirrors MoveSplitter: in a width of 805 with a first pane of 600, a sized second pane is
        // stored as 205. Otherwise the first pane's own size is stored.
        const int value = SizesSecondPane(s) ? extent - sizes.value(0) : sizes.value(0);
        item->SetAttrValue(s->orientation() == Qt::Horizontal ? QStringLiteral("Left") : QStringLiteral("Top"),
                           value);
    }
}

void TSplitterPositions::ApplyTo(QWidget *control) const
{
    for (QSplitter *s : SplitterPairs(control))
    {
        const TSplitterPosition *item = nullptr;
        // The first item whose name matches, ignoring case, wins. A splitter without an item keeps
        // its present position.
        for (int i = 0; i < Count() && !item; ++i)
        {
            auto *p = static_cast<const TSplitterPosition *>(GetItem(i));
            if (p->Name.compare(s->objectName(), Qt::CaseInsensitive) == 0)
                item = p;
        }
        if (!item)
            continue;
        const int value = IntOrZero(*item, s->orientation() == Qt::Horizontal ? "Left" : "Top");
        if (SplitterLaidOut(s))
            MoveSplitter(s, value);
        else
            new TDeferredSplitterMove(s, value);
    }
}

// ---- forms

void TUniqueFormSettings::ApplyToForm()
{
    SplitterPositions->ApplyTo(m_form);
}

void TUniqueFormSettings::ReadFromForm()
{
    SplitterPositions->ReadFrom(m_form);
}

void TUniqueFormSettings::GetSettingsKey(QString &key) const
{
    // The form's registration id is the key; without a form or a registration it is empty.
    key = m_form && m_form->Registration() ? m_form->Registration()->Id : QString();
}

void TUniqueFormSettings::GetSettingsKeys(QStringList &keys) const
{
    QString key;
    GetSettingsKey(key);
    // FormEvent tries the keys in this order until one loads; here there is just the key that
    // saving uses.
    keys = QStringList{key};
}

void TUniqueFormSizePosSettings::ApplyToForm()
{
    TUniqueFormSettings::ApplyToForm();
    TfrmUnique *form = Form();
    // The state is set before the bounds, because the stored place and size are applied only when
    // the form ends up in state 0.
    if (!IsAttrNull(QStringLiteral("WindowState")) && WindowState != form->WindowState())
        form->SetWindowState(WindowState);
    if (form->WindowState() != 0)
        return;
    QWidget *window = form->SubWindow() ? static_cast<QWidget *>(form->SubWindow()) : form;
    QPoint pos = window->pos();
    // Each coordinate is optional: a null one keeps the window's present value.
    if (!IsAttrNull(QStringLiteral("Left")))
        pos.setX(Left);
    if (!IsAttrNull(QStringLiteral("Top")))
        pos.setY(Top);
    window->move(pos);
    // A window of its own is framed by the window manager only after this place was set.
    if (window == form)
        RefitFrameOnScreenWhenFramed(form);
    // A fixed border keeps its size.
    if (form->minimumSize() == form->maximumSize())
        return;
    // The form's constraints, carried over to its frame (measured as the form manager places it).
    const QSize frame = window == form ? QSize(0, 0) : window->sizeHint() - form->sizeHint();
    QSize size = window->size();
    // Shifts the form's limits to the outer window. With a frame height of 39, a minimum height of
    // 200 becomes 239, so a stored 150 gives 239. An absent limit is passed on as 0 and not as the
    // frame's extent, which would turn it into a real limit.
    const auto limit = [&frame](int value, int minimum, int maximum, int frameExtent) {
        const bool noMax = maximum <= 0 || maximum >= QWIDGETSIZE_MAX;
        return Clamp(value, minimum > 0 ? minimum + frameExtent : 0, noMax ? 0 : maximum + frameExtent);
    };
    if (!IsAttrNull(QStringLiteral("Height")))
        size.setHeight(limit(Height, form->minimumHeight(), form->maximumHeight(), frame.height()));
    if (!IsAttrNull(QStringLiteral("Width")))
    {
        size.setWidth(limit(Width, form->minimumWidth(), form->maximumWidth(), frame.width()));
        // The form does not widen itself for its tool bars over the user's width.
        form->setProperty("velmoraStoredWidth", true);
    }
    // A card or dialog smaller than its layout's least size would squeeze its captions and fields.
    if (dynamic_cast<TfrmGenericMDIDlg *>(form))
        size = size.expandedTo(form->minimumSizeHint() + frame);
    window->resize(size);
}

void TUniqueFormSizePosSettings::ReadFromForm()
{
    TUniqueFormSettings::ReadFromForm();
    TfrmUnique *form = Form();
    QWidget *window = form->SubWindow() ? static_cast<QWidget *>(form->SubWindow()) : form;
    // A maximized child window reports the area; its normal bounds are what comes back.
    const QRect r = form->WindowState() == 0 ? window->geometry() : window->normalGeometry();
    SetAttrValue(QStringLiteral("Left"), r.x());
    SetAttrValue(QStringLiteral("Top"), r.y());
    SetAttrValue(QStringLiteral("Height"), r.height());
    SetAttrValue(QStringLiteral("Width"), r.width());
    SetAttrValue(QStringLiteral("WindowState"), form->WindowState());
}

// ---- grids

void TDBGridSettings::ReadFromGrid(const TDBGrid *grid)
{
    Columns->Clear();
    // Items are added in display order, hidden columns included; ApplyToGrid takes the column
    // order from the order of the items.
    for (int i = 0; i < grid->ColumnCount(); ++i)
    {
        const TGridColumn *c = grid->Column(i);
        TCoatedObject *item = Columns->Add();
        item->SetAttrValue(QStringLiteral("FieldName"), c->FieldName());
        item->SetAttrValue(QStringLiteral("Width"), c->Width());
        item->SetAttrValue(QStringLiteral("Visible"), c->Visible());
    }
}

void TDBGridSettings::ApplyToGrid(TDBGrid *grid) const
{
    const auto findItem = [this](const QString &name) -> const TDBGridColumnsSettingsItem * {
        for (int i = 0; i < Columns->Count(); ++i)
        {
            auto *item = static_cast<const TDBGridColumnsSettingsItem *>(Columns->GetItem(i));
            if (item->FieldName.compare(name, Qt::CaseInsensitive) == 0)
                return item;
        }
        return nullptr;
    };
    // Widths and visibility are set in a pass of their own: moving a column changes what Column(i)
    // returns, so moving in this loop could skip columns.
    for (int i = 0; i < grid->ColumnCount(); ++i)
    {
        TGridColumn *c = grid->Column(i);
        if (const TDBGridColumnsSettingsItem *item = findItem(c->FieldName()))
        {
            if (!item->IsAttrNull(QStringLiteral("Width")))
                c->SetWidth(item->Width);
            if (!item->IsAttrNull(QStringLiteral("Visible")))
                c->SetVisible(item->Visible);
        }
    }
    // Stored columns take consecutive places, and a name the grid does not have uses none. With
    // columns A, B, C, D and stored C, X, A, column C goes to 0 and A to 1, which leaves C, A, B,
    // D.
    int next = grid->FixedColumns();
    for (int i = 0; i < Columns->Count(); ++i)
    {
        auto *item = static_cast<const TDBGridColumnsSettingsItem *>(Columns->GetItem(i));
        TGridColumn *c = FindGridColumn(grid, item->FieldName);
        if (!c || c->Index() < grid->FixedColumns())
            continue;
        c->SetIndex(next++);
    }
}

void TJvDBUltimGridSettings::ReadFromGrid(const TDBGrid *grid)
{
    TDBGridSettings::ReadFromGrid(grid);
    SortedFields->Clear();
    for (const TSortField &f : grid->SortedFields())
    {
        TCoatedObject *item = SortedFields->Add();
        item->SetAttrValue(QStringLiteral("FieldName"), f.FieldName);
        item->SetAttrValue(QStringLiteral("Order"), f.Order);
    }
}

void TJvDBUltimGridSettings::ApplyToGrid(TDBGrid *grid) const
{
    TDBGridSettings::ApplyToGrid(grid);
    TSortFields fields;
    for (int i = 0; i < SortedFields->Count(); ++i)
    {
        auto *item = static_cast<const TJvDBUltimGridSortSettingsItem *>(SortedFields->GetItem(i));
        // Fields without a column in the grid are dropped, and the column's own spelling of the
        // name is used. A null Order counts as descending.
        if (const TGridColumn *c = FindGridColumn(grid, item->FieldName))
            fields.append({c->FieldName(), !item->IsAttrNull(QStringLiteral("Order")) && item->Order});
    }
    // Set even when the list is empty, so sort marks the grid had before are removed.
    grid->SetSortedFields(fields);
}

// ---- the resolver

namespace {
QString ClassKey(const QMetaObject *cls)
{
    // The key is the address of the class's meta object, so it identifies a class only within the
    // running process.
    return QString::number(quintptr(cls));
}
} // namespace

void TSettingsAssociationResolver::Associate(const QMetaObject *formClass, const TClass *settingsClass)
{
    m_map.insert(ClassKey(formClass), settingsClass);
}

void TSettingsAssociationResolver::Dissociate(const QMetaObject *formClass)
{
    m_map.remove(ClassKey(formClass));
}

const TClass *TSettingsAssociationResolver::FindSettingsClass(const QMetaObject *formClass) const
{
    // The nearest class wins: an association of the form's own class goes before one of its base.
    // Forms of an unassociated class inherit their ancestor's settings.
    for (const QMetaObject *m = formClass; m; m = m->superClass())
        if (const TClass *cls = m_map.value(ClassKey(m)))
            return cls;
    return nullptr;
}

void TSettingsAssociationResolver::FormEvent(TfrmUnique *form, int event)
{
    const TClass *cls = FindSettingsClass(form->metaObject());
    if (!cls)
        return;
    // The object lives for this event only; what opening loaded is not kept for closing.
    std::unique_ptr<TObject> obj(cls->Create());
    auto *settings = dynamic_cast<TUniqueFormSettings *>(obj.get());
    if (!settings)
        return;
    settings->SetForm(form);
    if (event == feOpened)
    {
        if (settings->LoadOnOpen())
        {
            QStringList keys;
            settings->GetSettingsKeys(keys);
            for (const QString &key : keys)
                if (GetUserSettingsManager()->TryLoad(settings, key))
                {
                    settings->SetFound(true);
                    break;
                }
        }
        // Applied even when no key loaded. The settings object then holds only what it was created
        // with.
        settings->ApplyToForm();
    }
    else if (event == feClosed && settings->SaveOnClose())
    {
        QString key;
        settings->GetSettingsKey(key);
        try
        {
            // The stored values are loaded first so that those ReadFromForm does not overwrite
            // survive the save.
            GetUserSettingsManager()->TryLoad(settings, key);
        }
        catch (...)
        {
            // What the form reads below is stored in any case.
        }
        settings->ReadFromForm();
        // Outside the try block, so a failed save reaches the caller.
        GetUserSettingsManager()->Save(settings, key);
    }
}

void AssociateFormSettings(const QMetaObject *formClass, const TClass *settingsClass, TFormManager &manager)
{
    manager.AddFormListener(Resolver());
    Resolver()->Associate(formClass, settingsClass);
}

void DissociateFormSettings(const QMetaObject *formClass)
{
    // The resolver stays a listener of the manager; the form's events then find no class, unless
    // an ancestor is still associated.
    Resolver()->Dissociate(formClass);
}
