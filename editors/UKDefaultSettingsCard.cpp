/*
 * Builds the card's pages from the frame registry and takes them through loading and saving.
 * InitForm creates the frames once; AfterLoad then gives each page a freshly loaded node, and the
 * save steps call each frame's hooks around the writing of the record. The card owns the nodes
 * while the frames only point at them, so a frame's dataset has to be closed before its node is
 * destroyed. ShowDefaultSettingsCard reaches the card through the form manager, by the id
 * registered at the end.
 */
#include "UKDefaultSettingsCard.h"

#include "UKMultiPageSettings.h"
#include "UKRegistry.h"

#include <QFrame>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <algorithm>

TfrmDefaultSettingsCard::TfrmDefaultSettingsCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmDefaultSettingsCard"));
    setWindowTitle(QString());
    frNodes = new TfrMultiPageSettings(pnlCard);
    frNodes->setObjectName(QStringLiteral("frNodes"));
    CardLayout()->addWidget(frNodes, 1);
}

TfrmDefaultSettingsCard::~TfrmDefaultSettingsCard()
{
    // The frames' datasets let go of the nodes before the nodes go.
    for (int i = 0; i < frNodes->PageCount(); ++i)
        PageFrame(i)->codNode->Close();
}

TfrDefaultSettingsNode *TfrmDefaultSettingsCard::PageFrame(int index) const
{
    // The cast is unchecked and relies on InitForm adding only node frames as pages.
    return static_cast<TfrDefaultSettingsNode *>(frNodes->Page(index));
}

void TfrmDefaultSettingsCard::InitForm()
{
    TfrmCard::InitForm();
    const TDefaultSettingsNodeFrameRegistry &registry = GetDefaultSettingsNodeFrameRegistry();
    QList<TfrDefaultSettingsNode *> frames;
    for (int i = 0; i < registry.Count(); ++i) {
        TfrDefaultSettingsNode *frame = registry.FrameClass(i)(frNodes->pnlFrame);
        // Called from here and not from the frame's constructor because it needs the virtual
        // NodeName, which a base constructor cannot dispatch to the derived frame.
        frame->AfterConstruction();
        frames.append(frame);
    }
    // Sorting comes before the pages are added, since the order of adding sets the page indexes.
    // Captions that differ only in case keep their registration order.
    std::stable_sort(frames.begin(), frames.end(), [](TfrDefaultSettingsNode *a, TfrDefaultSettingsNode *b) {
        return QString::compare(a->PageCaption(), b->PageCaption(), Qt::CaseInsensitive) < 0;
    });
    for (TfrDefaultSettingsNode *frame : frames)
        frNodes->AddPage(frame->PageCaption(), frame);

    QSize listSize, frameSize;
    frNodes->GetSizes(listSize, frameSize);
    frNodes->pnlPages->setFixedWidth(listSize.width());
    frNodes->pnlFrame->setMinimumSize(frameSize);
    // The taller part decides: a list of 200 and a frame of 300 give a minimum height of 300.
    frNodes->setMinimumHeight(std::max(listSize.height(), frameSize.height()));
    if (frNodes->PageCount() > 0)
        frNodes->SetSelectedIndex(0);
    // The layouts of a window not shown yet learn the pages' sizes only when asked.
    for (QWidget *w = frNodes->pnlFrame; w; w = w == this ? nullptr : w->parentWidget())
        if (w->layout())
            w->layout()->activate();
    adjustSize();
    // The window was placed before its pages were known: its frame grows to them now.
    if (QMdiSubWindow *sub = SubWindow()) {
        // The window grows to its hint without losing size, then is cut to the MDI area. A window
        // of 400x300 with a hint of 600x250 becomes 600x300, and in an area of 500x400 it ends as
        // 500x300.
        QSize size = sub->sizeHint().expandedTo(sub->size());
        if (sub->mdiArea())
            size = size.boundedTo(sub->mdiArea()->viewport()->size());
        sub->resize(size);
    }
}

void TfrmDefaultSettingsCard::AfterLoad()
{
    TfrmCard::AfterLoad();
    // On a second load the datasets still show the old nodes, which the clear below destroys. The
    // close inside AssignNode would come too late.
    for (int i = 0; i < frNodes->PageCount(); ++i)
        PageFrame(i)->codNode->Close();
    m_nodes.clear();
    auto *settings = static_cast<TDefaultSettings *>(Object());
    for (int i = 0; i < frNodes->PageCount(); ++i) {
        TfrDefaultSettingsNode *frame = PageFrame(i);
        m_nodes.push_back(TDefaultSettingsNode::CreateNode(frame->NodeClass(), settings));
        // The node is loaded before it is assigned, so the dataset opens on filled values. The
        // frame keeps a plain pointer, which stays valid while the vector grows because the nodes
        // live on the heap.
        m_nodes.back()->Load();
        frame->AssignNode(m_nodes.back().get());
    }
}

void TfrmDefaultSettingsCard::BeforeSave()
{
    TfrmCard::BeforeSave();
    for (int i = 0; i < frNodes->PageCount(); ++i) {
        // What an editor still holds reaches the node before the record is written.
        PageFrame(i)->codNode->CheckBrowseMode();
        // The hook runs after the frame's pending edit is posted, so it sees the node's current
        // values.
        PageFrame(i)->BeforeCardSave();
    }
}

void TfrmDefaultSettingsCard::AfterSave()
{
    TfrmCard::AfterSave();
    for (int i = 0; i < frNodes->PageCount(); ++i)
        PageFrame(i)->AfterCardSave();
}

// The class must match exactly; a descendant or ancestor does not count. When nothing matches, the
// selected page stays as it is.
bool TfrmDefaultSettingsCard::SelectNodePage(const TClass *nodeClass)
{
    for (int i = 0; i < frNodes->PageCount(); ++i)
        if (PageFrame(i)->NodeClass() == nodeClass) {
            frNodes->SetSelectedIndex(i);
            return true;
        }
    return false;
}

void ShowDefaultSettingsCard(const TClass *nodeClass)
{
    const TId id = GetUserDefaultSettingsId(SettingsUserId());
    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(GetFormManager(), QStringLiteral("DefaultSettingsCard"), id, nullptr, &card);
    // A null card or one of another class makes the cast null, and no page is selected.
    if (auto *settingsCard = dynamic_cast<TfrmDefaultSettingsCard *>(card); settingsCard && nodeClass)
        settingsCard->SelectNodePage(nodeClass);
}

namespace {
// The constant exists so that the lambda runs during static initialization. The id must equal the
// one passed to OpenCard above.
const bool UKDefaultSettingsCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("DefaultSettingsCard");
    info.FormClass = FormClassOf<TfrmDefaultSettingsCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UKDefaultSettingsCard.cpp"
