#pragma once
// Per-user window layouts: position, size and state, splitter positions,
// grid columns and sort. A settings class is associated with a form class;
// the resolver hears the form manager and loads and applies the settings at
// open, reads and stores them at close, under the form's registration id.
// Class and attribute names are those of the stored XML.
#include "UKDBGrid.h"
#include "UKFormManager.h"
#include "UKUserSettings.h"
#include <QHash>

class QMetaObject;

class TSplitterPosition : public TCoatedObject
{
    K_COATED(TSplitterPosition, TCoatedObject)
public:
    qint32 Left = 0;
    bool Maximized = false;
    QString Name;
    qint32 Top = 0;
    static void Published(TPublisher<TSplitterPosition> &p)
    {
        p.Field("Left", &TSplitterPosition::Left);
        p.Field("Maximized", &TSplitterPosition::Maximized);
        p.Field("Name", &TSplitterPosition::Name);
        p.Field("Top", &TSplitterPosition::Top);
    }
};

// Each named two-pane QSplitter of a form is one splitter. The pane that
// keeps its size decides the side: a first pane without stretch is top or
// left (Top/Left: the first pane's size), a second pane without stretch is
// bottom or right (Top/Left: the parent's extent minus the handle's start).
class TSplitterPositions : public TCoatedCollection
{
    K_COATED_COLLECTION(TSplitterPositions, TCoatedCollection, TSplitterPosition)
public:
    void ApplyTo(QWidget *control) const;
    void ReadFrom(QWidget *control);
};

class TUniqueFormSettings : public TUserSettingsNode
{
    K_COATED(TUniqueFormSettings, TUserSettingsNode)
public:
    std::unique_ptr<TSplitterPositions> SplitterPositions = std::make_unique<TSplitterPositions>(this);
    static void Published(TPublisher<TUniqueFormSettings> &p)
    {
        p.Field("SplitterPositions", &TUniqueFormSettings::SplitterPositions);
    }

    TfrmUnique *Form() const { return m_form; }
    virtual void SetForm(TfrmUnique *form) { m_form = form; }
    bool Found() const { return m_found; }
    void SetFound(bool value) { m_found = value; }

    virtual void ApplyToForm();
    virtual void ReadFromForm();
    virtual void GetSettingsKey(QString &key) const;
    virtual void GetSettingsKeys(QStringList &keys) const;
    virtual bool SaveOnClose() const { return true; }
    virtual bool LoadOnOpen() const { return true; }

private:
    TfrmUnique *m_form = nullptr;
    bool m_found = false;
};

class TUniqueFormSizePosSettings : public TUniqueFormSettings
{
    K_COATED(TUniqueFormSizePosSettings, TUniqueFormSettings)
public:
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Height = 0;
    qint32 Width = 0;
    quint8 WindowState = 0;
    static void Published(TPublisher<TUniqueFormSizePosSettings> &p)
    {
        p.Field("Left", &TUniqueFormSizePosSettings::Left);
        p.Field("Top", &TUniqueFormSizePosSettings::Top);
        p.Field("Height", &TUniqueFormSizePosSettings::Height);
        p.Field("Width", &TUniqueFormSizePosSettings::Width);
        p.Field("WindowState", &TUniqueFormSizePosSettings::WindowState);
    }
    void ApplyToForm() override;
    void ReadFromForm() override;
};

class TDBGridColumnsSettingsItem : public TCoatedObject
{
    K_COATED(TDBGridColumnsSettingsItem, TCoatedObject)
public:
    QString FieldName;
    qint32 Width = 0;
    bool Visible = false;
    static void Published(TPublisher<TDBGridColumnsSettingsItem> &p)
    {
        p.Field("FieldName", &TDBGridColumnsSettingsItem::FieldName);
        p.Field("Width", &TDBGridColumnsSettingsItem::Width);
        p.Field("Visible", &TDBGridColumnsSettingsItem::Visible);
    }
};

class TDBGridColumnsSettingsItems : public TCoatedCollection
{
    K_COATED_COLLECTION(TDBGridColumnsSettingsItems, TCoatedCollection, TDBGridColumnsSettingsItem)
};

class TDBGridSettings : public TCoatedObject
{
    K_COATED(TDBGridSettings, TCoatedObject)
public:
    std::unique_ptr<TDBGridColumnsSettingsItems> Columns = std::make_unique<TDBGridColumnsSettingsItems>(this);
    static void Published(TPublisher<TDBGridSettings> &p) { p.Field("Columns", &TDBGridSettings::Columns); }
    virtual void ReadFromGrid(const TDBGrid *grid);
    virtual void ApplyToGrid(TDBGrid *grid) const;
};

class TJvDBUltimGridSortSettingsItem : public TCoatedObject
{
    K_COATED(TJvDBUltimGridSortSettingsItem, TCoatedObject)
public:
    QString FieldName;
    bool Order = false;
    static void Published(TPublisher<TJvDBUltimGridSortSettingsItem> &p)
    {
        p.Field("FieldName", &TJvDBUltimGridSortSettingsItem::FieldName);
        p.Field("Order", &TJvDBUltimGridSortSettingsItem::Order);
    }
};

class TJvDBUltimGridSortSettingsItems : public TCoatedCollection
{
    K_COATED_COLLECTION(TJvDBUltimGridSortSettingsItems, TCoatedCollection, TJvDBUltimGridSortSettingsItem)
};

class TJvDBUltimGridSettings : public TDBGridSettings
{
    K_COATED(TJvDBUltimGridSettings, TDBGridSettings)
public:
    std::unique_ptr<TJvDBUltimGridSortSettingsItems> SortedFields =
        std::make_unique<TJvDBUltimGridSortSettingsItems>(this);
    static void Published(TPublisher<TJvDBUltimGridSettings> &p)
    {
        p.Field("SortedFields", &TJvDBUltimGridSettings::SortedFields);
    }
    void ReadFromGrid(const TDBGrid *grid) override;
    void ApplyToGrid(TDBGrid *grid) const override;
};

// Hears the form manager; one process-wide instance made by the first association.
class TSettingsAssociationResolver : public IUniqueFormListener
{
public:
    void Associate(const QMetaObject *formClass, const TClass *settingsClass);
    void Dissociate(const QMetaObject *formClass);
    // The settings class of the nearest associated ancestor, or nil.
    const TClass *FindSettingsClass(const QMetaObject *formClass) const;
    void FormEvent(TfrmUnique *form, int event) override;

private:
    QHash<QString, const TClass *> m_map; // by the form class's name
};

// A later association of the same form class replaces the earlier one.
void AssociateFormSettings(const QMetaObject *formClass, const TClass *settingsClass,
                           TFormManager &manager = GetFormManager());
template <class TForm, class TSettings>
void AssociateFormSettings(TFormManager &manager = GetFormManager())
{
    AssociateFormSettings(&TForm::staticMetaObject, TSettings::StaticClass(), manager);
}
// Forms of the class (and of classes derived from it that have no association
// of their own) keep no settings any more.
void DissociateFormSettings(const QMetaObject *formClass);
