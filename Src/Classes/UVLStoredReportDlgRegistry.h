#pragma once
// Report dialogs whose filters can be kept under a name: their registration,
// the list of such dialogs, and the "Сохранить" button every such dialog gets
// when it opens, which saves, saves as and renames the stored report it shows.

#include "UKFormManager.h"
#include "UKType.h"

#include <QObject>
#include <QStringList>

class QAction;
class QMenu;
class QToolButton;
class TfrmReportDlg;

class TStoredReportRegInfo : public TRegInfo
{
    K_COATED(TStoredReportRegInfo, TRegInfo)
public:
    QString DialogCaption;
    static void Published(TPublisher<TStoredReportRegInfo> &p)
    {
        p.Field("DialogCaption", &TStoredReportRegInfo::DialogCaption);
    }
};

// Registers the dialog class T under the id with the caption of its data.
template <class T>
void RegisterStoredReportDlg(const QString &id, const QString &caption)
{
    TStoredReportRegInfo info;
    info.Id = id;
    info.DialogCaption = caption;
    info.FormClass = FormClassOf<T>();
    info.Register();
}

// The ids of the saveable dialogs, in registration order.
class TStoredReportDlgRegistry : public IFormManagerListener
{
public:
    void FormRegistered(TRegInfo *registration) override;
    int Count() const { return int(m_ids.size()); }
    QString Get(int index) const { return m_ids.at(index); }

private:
    QStringList m_ids;
};

TStoredReportDlgRegistry &GetStoredReportDlgRegistry();

// The dialog's registration as a saveable one; EKernel when it is not registered so.
TStoredReportRegInfo *GetStoredReportRegInfo(const QString &formId);

// Lives as long as its dialog, which owns it.
class TReportDialogSaveButtonController : public QObject
{
    Q_OBJECT
public:
    explicit TReportDialogSaveButtonController(TfrmReportDlg *dialog);

    QToolButton *btnSave;
    QMenu *pmSave;
    QAction *miSave;
    QAction *miSaveAs;
    QAction *miRename;

    TId StoredReportId() const { return m_id; }
    // 0 shows none; a missing report raises the storage's error.
    void ShowStoredReport(TId id);
    void Save(bool asNew);
    void Rename();

private:
    void UpdateCaption();
    QString DialogCaption() const;

    TfrmReportDlg *m_dialog;
    TId m_id = 0;
};

// Gives every saveable dialog its controller when it has opened.
class TReportWithGraphDlgSaveButton : public IUniqueFormListener
{
public:
    void FormEvent(TfrmUnique *form, int event) override;
};
