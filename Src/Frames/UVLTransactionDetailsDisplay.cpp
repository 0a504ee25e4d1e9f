/*
 * Chooses the control for the selected operation and supplies its data. ShowObject records class
 * and id, then shows the class's control, making it through the registry if needed. The object is
 * read only when a control asks GetObject for it. It is either the caller's, watched so that its
 * destruction is noticed, or one read and owned here, and the two are not held together. A change
 * in the operation's table drops the object and repaints, which leads to a fresh read. Tables are
 * gathered in the constructor, so displays must be registered before that.
 */
#include "UVLTransactionDetailsDisplay.h"

#include "UKException.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace {
// Keeps the controls over the whole panel, above its own caption.
class TFillPanel : public QObject
{
public:
    // The panel owns the filler, so the filter lasts exactly as long as the panel it watches.
    explicit TFillPanel(QWidget *panel)
        : QObject(panel)
        , m_panel(panel)
    {
        setObjectName(QStringLiteral("DetailsFiller"));
        panel->installEventFilter(this);
    }
    void Fit(QWidget *control) const
    {
        control->setGeometry(m_panel->contentsRect());
        control->raise();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only children marked by FitToPanel are resized, leaving other widgets on the panel
        // alone. Returning false lets the panel handle the event as usual.
        if (watched == m_panel && event->type() == QEvent::Resize)
            for (QObject *child : m_panel->children())
                if (auto *w = qobject_cast<QWidget *>(child); w && w->property("DetailsControl").toBool())
                    Fit(w);
        return false;
    }

private:
    QWidget *m_panel;
};

void FitToPanel(QWidget *panel, QWidget *control)
{
    // One filler serves all the controls of a panel. It is recognised by object name alone, as
    // TFillPanel has no Q_OBJECT for qobject_cast to use, so no other direct child may bear that
    // name.
    auto *filler = static_cast<TFillPanel *>(
        panel->findChild<QObject *>(QStringLiteral("DetailsFiller"), Qt::FindDirectChildrenOnly));
    if (!filler)
        filler = new TFillPanel(panel);
    control->setProperty("DetailsControl", true);
    filler->Fit(control);
}
} // namespace

void TTransactionDisplayRegistry::Register(const TStoredRecordClass *cls, const IDetailsDisplayPtr &display)
{
    const QString name = cls->Class()->ClassName();
    // The test comes before both insertions, so a refused class leaves the hash and the list in
    // step.
    if (m_displays.contains(name))
        throw EKernel(QStringLiteral("The details display of %1 is registered twice").arg(name));
    m_displays.insert(name, display);
    m_classes << cls;
}

IDetailsDisplayPtr TTransactionDisplayRegistry::Find(const TStoredRecordClass *cls) const
{
    return cls ? m_displays.value(cls->Class()->ClassName()) : nullptr;
}

TTransactionDisplayRegistry &GetTransactionDisplayRegistry()
{
    static TTransactionDisplayRegistry registry;
    return registry;
}

TTransactionDetailsDisplay::TTransactionDetailsDisplay(QWidget *panel)
    : m_panel(panel)
{
    for (const TStoredRecordClass *cls : GetTransactionDisplayRegistry().GetClasses())
    {
        const QString table = cls->GetTableName();
        // Classes may share a table, and names differing only in case count as one, so a table is
        // subscribed to once.
        if (!m_tables.contains(table, Qt::CaseInsensitive))
            m_tables << table;
    }
    for (const QString &table : m_tables)
        GetNotifier().Subscribe(table, TNotificationHandler::Of(this, &TTransactionDetailsDisplay::ObjectChanged));
}

TTransactionDetailsDisplay::~TTransactionDetailsDisplay()
{
    for (const QString &table : m_tables)
        GetNotifier().Unsubscribe(table, TNotificationHandler::Of(this, &TTransactionDetailsDisplay::ObjectChanged));
    // Takes the watch off the caller's object, which may outlive this display. Controls already
    // deleted with the panel read as null here, and deleting null does nothing.
    SetLoaded(nullptr);
    for (const QPointer<QWidget> &c : m_controls)
        delete c.data();
}

QWidget *TTransactionDetailsDisplay::ControlOf(const TStoredRecordClass *cls) const
{
    return cls ? m_byClass.value(cls->Class()->ClassName()).data() : nullptr;
}

// The single place where m_loaded changes, so that the watch is attached to exactly the object it
// points to.
void TTransactionDetailsDisplay::SetLoaded(TStoredObject *loaded)
{
    if (loaded == m_loaded)
        return;
    if (m_loaded)
        m_loaded->RemoveConsumer(&m_loadedWatch);
    m_loaded = loaded;
    if (m_loaded)
        m_loaded->AddConsumer(&m_loadedWatch);
}

void TTransactionDetailsDisplay::TLoadedWatch::ObjectChanged(TEventNotifier *sender, int code, int,
                                                             const TVariantDynArray &)
{
    // Class and id are kept, so the next GetObject reads the same operation from the storage.
    if (code == ncDestroying && sender == m_display->m_loaded)
        m_display->SetLoaded(nullptr);
}

void TTransactionDetailsDisplay::ShowObject(const TStoredRecordClass *cls, TId id, TStoredObject *loaded)
{
    // A caller's object of another class or row is ignored, and the operation is read by id
    // instead.
    if (loaded && (!cls || loaded->ClassType() != cls->Class() || loaded->Id() != id))
        loaded = nullptr;
    const bool classChanged = cls != m_class;
    // Calling again for the same row without an object is no change: after class A, id 5 with an
    // object, a plain call for A and 5 keeps that object.
    const bool changed = classChanged || id != m_id || (loaded && loaded != m_loaded);
    m_class = cls;
    m_id = id;
    if (changed)
    {
        m_object.reset();
        SetLoaded(loaded);
        // Only a caller's object is counted here; one read from the storage is counted in
        // GetObject.
        if (m_loaded)
            ++m_generation;
    }
    if (classChanged)
        for (const QPointer<QWidget> &c : m_controls)
            if (c)
                c->hide();
    if (QWidget *control = ControlOf(cls))
    {
        control->show();
        if (changed)
            control->update();
        return;
    }
    const IDetailsDisplayPtr display = GetTransactionDisplayRegistry().Find(cls);
    if (!display || !m_panel)
        return; // the panel's own caption stays
    QWidget *control = display->CreateControl(this);
    control->setParent(m_panel);
    FitToPanel(m_panel, control);
    m_controls << control;
    m_byClass.insert(cls->Class()->ClassName(), control);
    control->show();
}

TStoredObject *TTransactionDetailsDisplay::GetObject()
{
    if (m_loaded)
        return m_loaded;
    if (!m_object && m_class)
    {
        ++m_generation;
        ++m_reads;
        std::unique_ptr<TStoredRecord> record = m_class->CreateInStorage(nullptr);
        // Ownership moves only if the cast succeeds; otherwise record still holds the object and
        // frees it. With id 0 the new object is returned unloaded.
        m_object.reset(dynamic_cast<TStoredObject *>(record.get()));
        if (m_object)
            record.release();
        if (m_object && m_id != 0)
        {
            try
            {
                m_object->LoadById(m_id, false);
            }
            catch (const std::exception &)
            {
                // Deleted or unreadable meanwhile: the control paints the empty object.
            }
        }
    }
    return m_object.get();
}

QWidget *TTransactionDetailsDisplay::FirstVisibleControl() const
{
    for (const QPointer<QWidget> &c : m_controls)
        if (c && !c->isHidden())
            return c.data();
    return nullptr;
}

// Drops the caller's object as well as the owned one, so the repaint shows the stored state. With
// neither held there is nothing stale, as the next GetObject reads anyway.
void TTransactionDetailsDisplay::ObjectChanged(const TNotification &notification)
{
    if ((!m_object && !m_loaded) || !m_class ||
        m_class->GetTableName().compare(notification.Id, Qt::CaseInsensitive) != 0)
        return;
    m_object.reset();
    SetLoaded(nullptr);
    if (QWidget *c = FirstVisibleControl())
    {
        c->update();
        // A scroll area draws its contents on its viewport, a separate widget that needs its own
        // update.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(c))
            area->viewport()->update();
    }
}
