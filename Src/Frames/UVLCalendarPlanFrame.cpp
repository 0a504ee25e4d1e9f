/*
 * Lets a calendar event or reminder refer to a plan, shows that plan as text and turns a
 * reminder's plan into a document. The base frame does all the work and asks its derived classes
 * for two things, the subject class and the plan card id; the subject class leads to the plan
 * kind, which supplies the attribute name and the processor. Arrange has to run before the plan
 * field is usable, because it binds the editor on its first call. From then on a data link keeps
 * the button in step with the plan attribute.
 */
#include "UVLCalendarPlanFrame.h"

#include "UKApplication.h"
#include "UKCard.h"
#include "UKFormManager.h"
#include "UKGUIUtils.h"
#include "UKRegistry.h"
#include "UKTranslate.h"
#include "UVLCalendarIncomeExpensePlan.h"
#include "UVLCalendarMoneyTransferPlan.h"
#include "UVLCardUtils.h"
#include "UVLPlanCalendarFrame.h"

#include <QLabel>

namespace {
// The manager of the card the frame sits in.
TFormManager &CalendarPlanFrameManager(QWidget *frame)
{
    // The walk starts at the frame itself and passes over forms that have no manager, so the
    // nearest form with one wins; the program's manager is the fallback.
    for (QWidget *w = frame; w; w = w->parentWidget())
        if (auto *form = dynamic_cast<TfrmUnique *>(w); form && form->Manager())
            return *form->Manager();
    return GetFormManager();
}

// Shows the plan as its kind's processor renders it, not by its name alone.
class TCalendarPlanFrameLookup final : public TDBEditorLookup
{
public:
    using TDBEditorLookup::TDBEditorLookup;
    std::function<QString(const TVariant &)> PlanText;

protected:
    void FormatValue(const TVariant &value, bool displayText, QString &text) override
    {
        // Only display text is replaced. Other requests go to the base class, as does everything
        // while no PlanText callback is set.
        if (displayText && PlanText)
            text = PlanText(value);
        else
            TDBEditorLookup::FormatValue(value, displayText, text);
    }
};
} // namespace

TfrCalendarPlan::TfrCalendarPlan(QWidget *parent)
    : TfrCalendarSubject(parent)
{
    setObjectName(QStringLiteral("frCalendarPlan"));
    auto *plan = new TCalendarPlanFrameLookup(this);
    plan->PlanText = [this](const TVariant &id) { return PlanText(id); };
    edPlan = plan;
    edPlan->setObjectName(QStringLiteral("edPlan"));
    lblPlan = NewLabel(this, "lblPlan", KTr("Шаблон:"), edPlan);
    sbPlan = new QToolButton(this);
    sbPlan->setObjectName(QStringLiteral("sbPlan"));
    aNewPlan = new QAction(KTr("Новый шаблон..."), this);
    aNewPlan->setObjectName(QStringLiteral("aNewPlan"));
    aShowPlan = new QAction(KTr("Шаблон..."), this);
    aShowPlan->setObjectName(QStringLiteral("aShowPlan"));
    connect(aNewPlan, &QAction::triggered, this, Guarded([this] {
                TfrmCard::OpenNewCardWithHandler(CalendarPlanFrameManager(this), GetPlanCardId(), nullptr, {},
                                                 [this](TfrmGenericMDIDlg *dialog) {
                                                     auto *c = dynamic_cast<TfrmCard *>(dialog);
                                                     // The new plan is taken over only from a card that
                                                     // has an object, and only once Arrange has given the
                                                     // editor its field. Edit comes before the attribute
                                                     // is written, so the change is made in an open edit
                                                     // of the subject.
                                                     if (!c || !c->Object() || edPlan->DataField().isEmpty())
                                                         return;
                                                     codSubject->Edit();
                                                     Subject()->SetAttrValue(PlanAttrName(), c->Object()->Id());
                                                     UpdatePlanButton();
                                                 });
            }));
    connect(aShowPlan, &QAction::triggered, this, Guarded([this] {
                const TVariant id = Subject()->GetAttrValue(PlanAttrName());
                TfrmCard::OpenCard(CalendarPlanFrameManager(this), GetPlanCardId(), id.IsNullOrEmpty() ? 0 : id.AsInt64(), nullptr);
            }));
    const int h = edPlan->sizeHint().height();
    resize(width(), h + ScaleToScreenDPI(6));
}

QString TfrCalendarPlan::PlanAttrName() const
{
    // The kind is found through the virtual GetSubjectClass, which the derived classes answer, so
    // this can't be resolved in the base constructor. An unknown kind gives an empty name.
    const TCalendarPlanKind *kind = FindCalendarPlanKind(GetSubjectClass());
    return kind ? kind->PlanAttrName : QString();
}

TfrCalendarPlan::~TfrCalendarPlan() = default;

QString TfrCalendarPlan::PlanText(const TVariant &id)
{
    if (id.IsNullOrEmpty())
        return QString();
    const TCalendarPlanKind *kind = FindCalendarPlanKind(GetSubjectClass());
    if (!kind)
        return QString();
    // Cached by id even when the load failed, so that the failure is told once.
    if (!m_plan || m_planId != id.AsInt64()) {
        // The id is stored before loading, which is what makes a failed load count as cached.
        // Asking for ids 5, 5, 7 loads twice, at the first 5 and at 7. The test for a null m_plan
        // covers a first request for id 0, which equals the initial m_planId.
        m_planId = id.AsInt64();
        std::unique_ptr<TStoredRecord> rec =
            kind->Processor->GetPlanClass()->CreateInStorage(Subject() ? Subject()->Storage() : IStoragePtr());
        // Ownership moves from rec to m_plan, replacing the previous plan. The cast relies on the
        // kind's plan class being a TStoredObject.
        m_plan.reset(static_cast<TStoredObject *>(rec.release()));
        RunGuarded(nullptr, [this] { m_plan->LoadById(m_planId); });
    }
    return kind->Processor->GetPlanText(m_plan.get());
}

void TfrCalendarPlan::UpdatePlanButton()
{
    const bool hasPlan = Subject() && !Subject()->GetAttrValue(PlanAttrName()).IsNullOrEmpty();
    QAction *action = hasPlan ? aShowPlan : aNewPlan;
    if (sbPlan->defaultAction() != action) {
        sbPlan->setIcon(QIcon());
        // setDefaultAction copies the action's text to the button, so the short "..." has to be
        // set after it. When the action is already the current one, the button is left alone.
        sbPlan->setDefaultAction(action);
        sbPlan->setText(QStringLiteral("..."));
    }
}

void TfrCalendarPlan::Arrange(bool isNewEvent, bool subjectFixed, int columnIndex, const QList<int> &columns)
{
    // Binding happens once, on the first call, since it needs the derived class's subject class;
    // later calls only refresh state and layout.
    if (!m_bound) {
        m_bound = true;
        edPlan->SetDataSource(dsSubject);
        edPlan->SetDataField(PlanAttrName());
        SetLookupList(edPlan, GetRegistry().FindItem(GetSubjectClass()->GetTableName()));
        m_planLink = std::make_unique<TEventDataLink>();
        // A null field names no particular field, so the plan may have changed as well and the
        // button is updated. Both handlers are in place before the link gets its data source, so
        // no notification can find them unset.
        m_planLink->OnRecordChanged = [this](TField *field) {
            if (!field || field->FieldName() == edPlan->DataField())
                UpdatePlanButton();
        };
        m_planLink->OnDataSetChanged = [this] { UpdatePlanButton(); };
        m_planLink->SetDataSource(dsSubject);
    }
    // The plan can be chosen only in a new event whose subject isn't fixed. The bold label follows
    // a looser test without isNewEvent, so it also stays bold for an existing event.
    const bool readOnly = Reminder() || !isNewEvent || subjectFixed;
    edPlan->SetReadOnly(readOnly);
    edPlan->SetDropDownButton(!readOnly);
    edPlan->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
    SetControlReadOnlyLook(edPlan, readOnly, palette().color(QPalette::Base));
    QFont font = lblPlan->font();
    font.setBold(!Reminder() && !subjectFixed);
    lblPlan->setFont(font);
    lblPlan->adjustSize();
    UpdatePlanButton();
    const int h = edPlan->sizeHint().height();
    const int top = ScaleToScreenDPI(3);
    if (columns.size() > 1) {
        lblPlan->move(columns.at(0), top + (h - lblPlan->height()) / 2);
        // The columns come from the card's other tab, laid out for names that may not fit this
        // frame: the field and its button stop at the frame's edge, where they are still in sight.
        const int right = qMin(columns.value(columnIndex, columns.at(1) + ScaleToScreenDPI(200)), width());
        const int button = h;
        // The button is a square of the editor's height, taken out of the field's width. With
        // columns 10, 90, 300, index 2, frame width 260 and height 20 at 1:1 scaling, right is
        // 260, the field covers 90 to 239 and the button starts at 240.
        edPlan->setGeometry(columns.at(1), top, qMax(right - columns.at(1) - button, ScaleToScreenDPI(40)), h);
        sbPlan->setGeometry(edPlan->geometry().right() + 1, top, button, h);
    }
}

void TfrCalendarPlan::Execute()
{
    TCalendarRemind *remind = Reminder();
    if (!remind)
        return;
    const TCalendarPlanKind *kind = FindCalendarPlanKind(GetSubjectClass());
    // The plan is loaded afresh from the reminder's storage, apart from the copy cached for
    // display. rec keeps ownership, so the pointer passed on is valid only until this method
    // returns.
    std::unique_ptr<TStoredRecord> rec = kind->Processor->GetPlanClass()->CreateInStorage(remind->Storage());
    auto *plan = static_cast<TStoredObject *>(rec.get());
    plan->LoadById(Subject()->GetAttrValue(kind->PlanAttrName).AsInt64());
    // The plan card id also selects the frame class that executes the plan; an id with no
    // registered class raises an error before anything is executed.
    const TPlanCalendarFrameClass *frameClass = GetPlanCalendarFrameRegistry().FindByCardFormId(GetPlanCardId());
    if (!frameClass)
        throw EKernel(QStringLiteral("No plan-card frame for %1").arg(GetPlanCardId()));
    TfrPlanCalendar::ExecutePlanReminder(*frameClass, plan, remind, CalendarPlanFrameManager(this));
}

// Being static, the subject class can be asked for without a frame, and GetSubjectClass returns
// the same one. The three plan frames differ only in this class and in their plan card id.
const TStoredRecordClass *TfrCalendarIncome::SubjectClass()
{
    return TCalendarIncome::StoredClass();
}

const TStoredRecordClass *TfrCalendarExpense::SubjectClass()
{
    return TCalendarExpense::StoredClass();
}

const TStoredRecordClass *TfrCalendarMoneyTransfer::SubjectClass()
{
    return TCalendarMoneyTransfer::StoredClass();
}

namespace {
// Each concrete frame goes into both registries, so events and reminders share it. The base
// TfrCalendarPlan is left out because its GetPlanCardId is pure virtual and it can't be created.
const bool UVLCalendarPlanFrameRegistered = [] {
    RegisterCalendarSubjectFrame<TfrCalendarIncome>(GetEventSubjectFrameRegistry());
    RegisterCalendarSubjectFrame<TfrCalendarIncome>(GetRemindSubjectFrameRegistry());
    RegisterCalendarSubjectFrame<TfrCalendarExpense>(GetEventSubjectFrameRegistry());
    RegisterCalendarSubjectFrame<TfrCalendarExpense>(GetRemindSubjectFrameRegistry());
    RegisterCalendarSubjectFrame<TfrCalendarMoneyTransfer>(GetEventSubjectFrameRegistry());
    RegisterCalendarSubjectFrame<TfrCalendarMoneyTransfer>(GetRemindSubjectFrameRegistry());
    return true;
}();
} // namespace

#include "moc_UVLCalendarPlanFrame.cpp"
