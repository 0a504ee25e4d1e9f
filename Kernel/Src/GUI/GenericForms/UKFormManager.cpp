#include "UKFormManager.h"

#include "UKAppException.h"
#include "UKAttrInfo.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

// ---- Registrations ----

void TRegInfo::InitAttrInfo(TAttrInfo *info)
{
    info->NeverNull = true;
}

void TRegInfo::Register(TFormManager &manager)
{
    manager.Register(*this);
}

void TRegInfo::Register()
{
    Register(GetFormManager());
}

void TRegInfo::AssignTo(TCoatedObject &target) const
{
    TCoatedObject::AssignTo(target);
    if (auto *reg = dynamic_cast<TRegInfo *>(&target))
        reg->FormClass = FormClass;
}

// ---- Forms ----

namespace {
// The window that was in front when a form opened: it comes back when the form closes.
QHash<const TfrmUnique *, QPointer<QMdiSubWindow>> &FormManagerOpeners()
{
    static QHash<const TfrmUnique *, QPointer<QMdiSubWindow>> openers;
    return openers;
}
} // namespace

TfrmUnique::TfrmUnique(const TFormContext &context, QWidget *parent)
    : QWidget(parent)
    , m_key(context.Key)
    , m_registration(context.Registration)
    , m_params(context.Params)
    , m_ownerForm(context.OwnerForm)
    , m_manager(context.Manager)
{
    // In the manager's map from the start, so that the form's own set-up
    // already finds it there.
    if (m_manager)
        m_manager->AddInstance(this);
    if (m_ownerForm)
        m_ownerForm->m_dependents.append(this);
}

TfrmUnique::~TfrmUnique()
{
    FormManagerOpeners().remove(this);
    LeaveOwner();
    for (TfrmUnique *d : std::as_const(m_dependents))
        d->m_ownerForm = nullptr;
    m_dependents.clear();
    if (m_manager)
        m_manager->RemoveInstance(this);
}

TVariant TfrmUnique::GetParam(int index) const
{
    if (index < 0 || index >= m_params.size())
        return TVariant();
    return m_params.at(index);
}

void TfrmUnique::SetKey(const QString &newKey)
{
    if (newKey == m_key)
        return;
    const QString oldKey = m_key;
    m_key = newKey;
    if (m_manager)
        m_manager->MoveInstance(this, oldKey, newKey);
}

void TfrmUnique::ForceClose()
{
    m_forceClose = true;
    const QList<TfrmUnique *> dependents = m_dependents;
    for (TfrmUnique *d : dependents)
        d->ForceClose();
    CloseForm();
}

bool TfrmUnique::CloseForm()
{
    if (QMdiSubWindow *sub = SubWindow())
        return sub->close();
    return close();
}

void TfrmUnique::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
    {
        event->accept();
        if (!m_cancelButton)
            CloseForm();
        else if (m_cancelButton->isEnabled())
            m_cancelButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

QMdiSubWindow *TfrmUnique::SubWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

void TfrmUnique::LeaveOwner()
{
    if (m_ownerForm)
        m_ownerForm->m_dependents.removeOne(this);
}

bool TfrmUnique::HandleClose()
{
    if (m_forceClose)
        return true;
    while (!m_dependents.isEmpty())
    {
        TfrmUnique *d = m_dependents.first();
        if (!d->CloseForm())
            return false;
        // A closed dependent has left the list by itself; make sure of it.
        m_dependents.removeOne(d);
        d->m_ownerForm = nullptr;
    }
    if (!CanClose())
        return false;
    LeaveOwner();
    m_ownerForm = nullptr;
    if (m_manager)
        m_manager->TellFormListeners(this, IUniqueFormListener::feClosed);
    return true;
}

void TfrmUnique::closeEvent(QCloseEvent *event)
{
    if (m_closed)
    {
        event->accept();
        return;
    }
    bool accepted = false;
    try
    {
        accepted = HandleClose();
    }
    catch (...)
    {
        // A refusal ends in the silent abort, which shows nothing.
        HandleApplicationException(nullptr, std::current_exception());
        accepted = false;
    }
    if (!accepted)
    {
        event->ignore();
        return;
    }
    m_closed = true;
    event->accept();
    // A closed form is no longer offered for reuse, though it is freed later.
    if (m_manager)
        m_manager->RemoveInstance(this);
    QMdiSubWindow *sub = SubWindow();
    if (!sub)
        setAttribute(Qt::WA_DeleteOnClose);
    // After the area has activated a window of its own choice; a window that came
    // forward since (a card the closing one opened as it went) stays in front.
    const QPointer<QMdiSubWindow> opener = FormManagerOpeners().take(this);
    if (opener && opener != sub && !m_forceClose)
        QTimer::singleShot(0, opener.data(), [opener, seen = FormsBroughtToFront()] {
            if (opener && opener->isVisible() && FormsBroughtToFront() == seen)
                BringFormToFront(opener->widget());
        });
}

void TfrmUnique::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const bool first = !m_shownOnce;
    if (first)
    {
        m_shownOnce = true;
        WidenForContents();
    }
    // After the area has activated the window, which leaves the keyboard on its first button,
    // and after whoever opened it has filled in its defaults.
    QTimer::singleShot(0, this, [this, first] {
        if (first)
            WidenForContents();
        TakeKeyboard();
    });
}

namespace {
// A button that runs a command, not a field (check boxes and radio buttons are fields).
bool UKFormManagerIsCommandButton(const QWidget *w)
{
    return qobject_cast<const QPushButton *>(w) || qobject_cast<const QToolButton *>(w);
}
} // namespace

QWidget *TfrmUnique::FirstFocusWidget()
{
    QWidget *button = nullptr;
    int left = 2000; // the chain is the whole window's
    for (QWidget *w = nextInFocusChain(); w && w != this && left > 0; w = w->nextInFocusChain(), --left)
    {
        if (!isAncestorOf(w) || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (!UKFormManagerIsCommandButton(w))
            return w;
        if (!button)
            button = w;
    }
    return button;
}

void TfrmUnique::TakeKeyboard()
{
    QWidget *focus = QApplication::focusWidget();
    if (!isVisible() || (focus && isAncestorOf(focus) && focus->isVisible() && !UKFormManagerIsCommandButton(focus)))
        return;
    // A window behind another keeps its hands off the keyboard.
    if (QMdiSubWindow *sub = SubWindow(); sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub)
        return;
    if (!SubWindow() && !isActiveWindow())
        return;
    if (QWidget *first = FirstFocusWidget())
        first->setFocus(Qt::TabFocusReason);
}

namespace {
// The widget lies inside a list or grid (a cell's editor).
bool UKFormManagerInItemView(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p))
            return true;
    return false;
}

// How many pixels a box lacks to show its text whole, when that text was chosen
// rather than typed (a name picked from a list, a sum, a date: the editors mark
// themselves "velmoraChosenText"; a read-only value): typed text scrolls under the
// keys, a chosen one is only read.
int UKFormManagerMissingChosenText(const QLineEdit *e)
{
    if (!e->isVisible() || e->text().isEmpty() || e->echoMode() != QLineEdit::Normal ||
        !(e->isReadOnly() || e->property("velmoraChosenText").toBool()) || UKFormManagerInItemView(e) ||
        qobject_cast<const QComboBox *>(e->parentWidget()))
        return 0;
    return std::max(0, LineEditWidthForText(e) - e->width());
}

int UKFormManagerMissingTitle(const QMdiSubWindow *sub)
{
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    option.text = sub->windowTitle();
    option.titleBarFlags = sub->windowFlags();
    option.titleBarState = sub->windowState();
    option.subControls = QStyle::SC_All;
    option.icon = sub->windowIcon();
    // The child window paints its title bar inside its border.
    const int border = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    option.rect = QRect(border, border, sub->width() - 2 * border, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub));
    const QRect label = sub->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, sub);
    // The style elides the title 14 pixels short of its label's width.
    return std::max(0, sub->fontMetrics().horizontalAdvance(sub->windowTitle()) - (label.width() - 14));
}
} // namespace

// Besides tool bars: the title, and the boxes showing a chosen text.
int TfrmUnique::MissingWidth() const
{
    int missing = 0;
    for (QLineEdit *e : findChildren<QLineEdit *>())
        missing = std::max(missing, UKFormManagerMissingChosenText(e));
    // A title naming what the window shows (an account, a plan) is read whole as well.
    if (const QMdiSubWindow *sub = SubWindow())
        missing = std::max(missing, UKFormManagerMissingTitle(sub));
    else if (isWindow())
    {
        // The desktop's frame draws the title in bold beside the picture and three buttons.
        QFont bold = font();
        bold.setBold(true);
        missing = std::max(missing, QFontMetrics(bold).horizontalAdvance(windowTitle()) + 110 - width());
    }
    // A width the user left (set by the stored layout) stands against hidden tools.
    if (property("velmoraStoredWidth").toBool())
        return missing;
    for (QToolBar *bar : findChildren<QToolBar *>())
        if (bar->isVisible() && bar->orientation() == Qt::Horizontal)
            missing = std::max(missing, bar->sizeHint().width() - bar->width());
    return missing;
}

void TfrmUnique::WidenForContents()
{
    QMdiSubWindow *sub = SubWindow();
    if (sub && (sub->isMaximized() || sub->isMinimized()))
        return;
    QWidget *frame = sub ? static_cast<QWidget *>(sub) : this;
    // Where several columns of a layout share the new room, a pixel of the window gives the
    // cut field less than a pixel: the next step goes by what the last one gained. A step
    // that gained nothing (the field does not grow with the window) is undone.
    double gainPerPixel = 1.0;
    for (int step = 0; step < 4; ++step)
    {
        const int missing = MissingWidth();
        if (missing <= 0)
            return;
        const QRect before = frame->geometry();
        QRect bounds = before;
        int room = bounds.width() + int(std::ceil(missing / gainPerPixel));
        if (sub && sub->mdiArea())
            room = std::min(room, sub->mdiArea()->viewport()->width());
        if (room <= bounds.width())
            return;
        bounds.setWidth(room);
        if (sub && sub->mdiArea())
            bounds.moveLeft(std::clamp(bounds.left(), 0, std::max(0, sub->mdiArea()->viewport()->width() - room)));
        frame->setGeometry(bounds);
        if (QLayout *l = layout())
            l->activate();
        const int left = MissingWidth();
        if (left >= missing)
        {
            frame->setGeometry(before);
            return;
        }
        gainPerPixel = std::clamp(double(missing - left) / (room - before.width()), 0.05, 1.0);
    }
}

void TfrmUnique::AfterInitForm()
{
    UpdateCaption();
    // The form's property "border" names the frame of its child window: "single" without the
    // maximize box, "fixed" as single and at the size the form's layout gives it; none: sizeable.
    const QByteArray border = property("border").toByteArray();
    if (QMdiSubWindow *sub = SubWindow(); sub && (border == "single" || border == "fixed"))
    {
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        // Neither a stored size nor the area's room makes it larger than its contents.
        if (border == "fixed")
            sub->layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
    if (m_centerOnOpen)
    {
        QMdiSubWindow *sub = SubWindow();
        QMdiArea *area = sub ? sub->mdiArea() : nullptr;
        if (sub && area)
        {
            const QRect client = area->viewport()->rect();
            sub->move(std::max(0, client.left() + (client.width() - sub->width()) / 2),
                      std::max(0, client.top() + (client.height() - sub->height()) / 2));
        }
    }
    if (QMdiSubWindow *sub = SubWindow())
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this] { FollowSubWindowState(); });
    if (m_manager)
        m_manager->TellFormListeners(this, IUniqueFormListener::feOpened);
}

void TfrmUnique::FollowSubWindowState()
{
    QMdiSubWindow *sub = SubWindow();
    if (!sub)
        return;
    const Qt::WindowStates s = sub->windowState();
    // The area maximises a window it activates among maximised ones; one of a fixed size cannot
    // fill the area and would stand without its frame, fused with the window behind it.
    const bool fixedSize = (sub->layout() && sub->layout()->sizeConstraint() == QLayout::SetFixedSize) ||
                           maximumSize() == minimumSize();
    if (fixedSize && s.testFlag(Qt::WindowMaximized))
    {
        QTimer::singleShot(0, sub, [this, sub] {
            if (!sub->isMaximized())
                return;
            sub->showNormal();
            if (m_manager)
                m_manager->FitIntoArea(sub);
            sub->raise();
        });
    }
    m_windowState = s.testFlag(Qt::WindowMinimized) ? 1 : s.testFlag(Qt::WindowMaximized) ? 2 : 0;
}

void TfrmUnique::SetWindowState(int state)
{
    QWidget *window = SubWindow();
    if (!window)
        window = this->window();
    switch (state)
    {
    case 1:
        window->showMinimized();
        break;
    case 2:
        window->showMaximized();
        break;
    default:
        state = 0;
        window->showNormal();
        break;
    }
    m_windowState = state;
}

void TfrmUnique::ToggleMaximized()
{
    SetWindowState(m_windowState == 2 ? 0 : 2);
}

// ---- The manager ----

TFormManager::TFormManager() = default;

TFormManager::~TFormManager()
{
    for (TfrmUnique *form : AllInstances())
        form->m_manager = nullptr;
}

void TFormManager::SetMdiArea(QMdiArea *area)
{
    m_mdiArea = area;
    // A window that closes hands the front to the one that was active before it, as the
    // user left them, not to the first one opened.
    if (area)
        area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
}

void TFormManager::Register(const TRegInfo &registration)
{
    std::unique_ptr<TCoatedObject> created = registration.GetCoatedClass()->Create();
    std::unique_ptr<TRegInfo> copy(dynamic_cast<TRegInfo *>(created.get()));
    if (!copy)
        RaiseKernelError(QStringLiteral("TFormManager::Register: not a registration"));
    created.release();
    copy->Assign(registration);
    const QString id = copy->Id;
    if (m_byId.contains(id))
        RaiseKernelErrorFmt(KTr("Формы класса \"%s\" уже зарегистрированы."), {id});
    TRegInfo *stored = copy.get();
    m_registrations.push_back(std::move(copy));
    m_byId.insert(id, stored);
    const QList<IFormManagerListenerPtr> listeners = m_registrationListeners;
    for (const IFormManagerListenerPtr &l : listeners)
        try
        {
            l->FormRegistered(stored);
        }
        catch (...)
        {
            HandleApplicationException(nullptr, std::current_exception());
        }
}

TRegInfo *TFormManager::FindRegInfo(const QString &id) const
{
    return m_byId.value(id);
}

TRegInfo *TFormManager::GetRegInfo(const QString &id) const
{
    TRegInfo *reg = FindRegInfo(id);
    if (!reg)
        RaiseKernelErrorFmt(KTr("Формы класса \"%s\" не зарегистрированы."), {id});
    return reg;
}

void TFormManager::PlaceForm(TfrmUnique *form)
{
    if (!m_mdiArea)
        return;
    TfrmUnique *owner = form->OwnerForm();
    FormManagerOpeners().insert(form, owner && owner->SubWindow() ? owner->SubWindow() : m_mdiArea->activeSubWindow());
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setObjectName(form->objectName() + QStringLiteral("_SubWindow"));
    // A form sized by its own code keeps its size; else it takes its layout's
    // size, wide enough for its caption, and never more than the area.
    QSize size = form->testAttribute(Qt::WA_Resized) ? form->size() + (sub->sizeHint() - form->sizeHint())
                                                     : sub->sizeHint();
    size.setWidth(std::max(size.width(), WindowWidthForTitle(form)));
    size = size.expandedTo(sub->minimumSizeHint()).boundedTo(m_mdiArea->viewport()->size());
    sub->resize(size);
}

void TFormManager::FitIntoArea(QMdiSubWindow *sub) const
{
    if (!m_mdiArea || sub->isMaximized() || sub->isMinimized())
        return;
    // Bounds saved on a larger screen, or a form wider than the area, would
    // leave the caption or the edges out of reach: the window shrinks to the
    // area and moves into it.
    const QSize area = m_mdiArea->viewport()->size();
    if (area.isEmpty())
        return;
    QRect bounds = sub->geometry();
    bounds.setSize(bounds.size().boundedTo(area));
    bounds.moveTo(std::clamp(bounds.left(), 0, area.width() - bounds.width()),
                  std::clamp(bounds.top(), 0, area.height() - bounds.height()));
    if (bounds == sub->geometry())
        return;
    // A form's own least size larger than the area gives way too, or it would stick out of its frame.
    if (QWidget *form = sub->widget())
    {
        const QSize room = (area - (sub->sizeHint() - form->sizeHint())).expandedTo(QSize(0, 0));
        const QSize least = form->minimumSize().boundedTo(room);
        if (least != form->minimumSize())
            form->setMinimumSize(least);
    }
    sub->setGeometry(bounds);
}

bool TFormManager::OpenForm(const QString &id, const QString &key, TfrmUnique *owner, TfrmUnique **form,
                            const TVariantDynArray &params, bool forceNew)
{
    TRegInfo *reg = GetRegInfo(id);
    const QList<TfrmUnique *> open = FindInstances(id, key);
    const bool result = open.isEmpty() || forceNew;
    TfrmUnique *f = nullptr;
    if (result)
    {
        if (!reg->FormClass)
            RaiseKernelErrorFmt(KTr("Формы класса \"%s\" не зарегистрированы."), {id});
        TFormContext context;
        context.Key = key;
        context.Registration = reg;
        context.Params = params;
        context.OwnerForm = owner;
        context.Manager = this;
        std::unique_ptr<TfrmUnique> made(reg->FormClass(context));
        PlaceForm(made.get());
        QWidget *window = made->SubWindow() ? static_cast<QWidget *>(made->SubWindow()) : made.get();
        try
        {
            made->RunCreateHooks();
        }
        catch (...)
        {
            if (window != made.get())
            {
                made.release();
                delete window;
            }
            throw;
        }
        // The title bar shows the picture the form chose for itself while it was made.
        if (window != made.get() && made->testAttribute(Qt::WA_SetWindowIcon))
            window->setWindowIcon(made->windowIcon());
        if (window != made.get())
            FitIntoArea(made->SubWindow());
        f = made.release();
        window->show();
        // A form may grow as it shows (to hold its panes); it stays within the area all the same.
        if (window != f)
            FitIntoArea(f->SubWindow());
    }
    else
        f = open.first();
    BringFormToFront(f);
    if (form)
        *form = f;
    return result;
}

QList<TfrmUnique *> TFormManager::FindInstances(const QString &id, const QString &key) const
{
    const auto byId = m_instances.constFind(id);
    if (byId == m_instances.cend())
        return {};
    const auto byKey = byId->constFind(key);
    if (byKey == byId->cend())
        return {};
    return byKey->values();
}

QList<TfrmUnique *> TFormManager::AllInstances() const
{
    QList<TfrmUnique *> all;
    for (const auto &byKey : m_instances)
        for (const auto &forms : byKey)
            all += forms.values();
    return all;
}

void TFormManager::CloseAll()
{
    QList<QPointer<TfrmUnique>> forms;
    for (TfrmUnique *f : AllInstances())
        if (!f->OwnerForm())
            forms.append(f);
    for (const QPointer<TfrmUnique> &f : forms)
        if (f)
            f->CloseForm();
}

void TFormManager::AddInstance(TfrmUnique *form)
{
    const QString id = form->Registration() ? form->Registration()->Id : QString();
    m_instances[id][form->Key()].insert(PointerToHex(form), form);
}

void TFormManager::RemoveInstance(TfrmUnique *form)
{
    const QString id = form->Registration() ? form->Registration()->Id : QString();
    auto byId = m_instances.find(id);
    if (byId == m_instances.end())
        return;
    auto byKey = byId->find(form->Key());
    if (byKey == byId->end())
        return;
    byKey->remove(PointerToHex(form));
    if (byKey->isEmpty())
        byId->erase(byKey);
}

void TFormManager::MoveInstance(TfrmUnique *form, const QString &oldKey, const QString &newKey)
{
    const QString id = form->Registration() ? form->Registration()->Id : QString();
    auto byId = m_instances.find(id);
    if (byId == m_instances.end())
        return;
    auto byKey = byId->find(oldKey);
    if (byKey == byId->end() || !byKey->remove(PointerToHex(form)))
        return;
    if (byKey->isEmpty())
        byId->erase(byKey);
    (*byId)[newKey].insert(PointerToHex(form), form);
}

void TFormManager::AddFormListener(const IUniqueFormListenerPtr &listener)
{
    if (listener)
        m_formListeners.insert(InterfaceToHex(listener), listener);
}

void TFormManager::RemoveFormListener(const IUniqueFormListenerPtr &listener)
{
    m_formListeners.remove(InterfaceToHex(listener));
}

void TFormManager::AddRegistrationListener(const IFormManagerListenerPtr &listener)
{
    if (!listener)
        return;
    for (const auto &reg : m_registrations)
        listener->FormRegistered(reg.get());
    m_registrationListeners.append(listener);
}

void TFormManager::RemoveRegistrationListener(const IFormManagerListenerPtr &listener)
{
    m_registrationListeners.removeAll(listener);
}

void TFormManager::TellFormListeners(TfrmUnique *form, int event)
{
    const QList<IUniqueFormListenerPtr> listeners = m_formListeners.values();
    try
    {
        for (const IUniqueFormListenerPtr &l : listeners)
            l->FormEvent(form, event);
    }
    catch (...)
    {
        HandleApplicationException(nullptr, std::current_exception());
    }
}

TFormManager &GetFormManager()
{
    static TFormManager manager;
    return manager;
}

#include "moc_UKFormManager.cpp"
