#pragma once
// Two module kinds of the info window for tests, registered once per test
// program as a kind's unit registers itself.

#include "UVLInfoModuleTypeGUI.h"
#include "UVLInfoWindowGraphTextModuleFrame.h"
#include "UVLInfoWindowModuleSettingsFrame.h"
#include "UVLInfoWindowSettings.h"

#include <QHash>

// Amount -1 makes its frame fail at set-up, -2 at its first lines.
class TTestInfoModuleA : public TInfoWindowGraphTextModule
{
    K_COATED(TTestInfoModuleA, TInfoWindowGraphTextModule)
public:
    qint32 Amount = 0;
    static void Published(TPublisher<TTestInfoModuleA> &p) { p.Field("Amount", &TTestInfoModuleA::Amount); }
    QString TypeName() const override { return QStringLiteral("TestA"); }
};

class TTestInfoModuleB : public TInfoWindowModule
{
    K_COATED(TTestInfoModuleB, TInfoWindowModule)
public:
    QString Note;
    static void Published(TPublisher<TTestInfoModuleB> &p) { p.Field("Note", &TTestInfoModuleB::Note); }
    QString TypeName() const override { return QStringLiteral("TestB"); }
};

class TTestInfoModuleGUI : public IInfoModuleTypeGUI
{
public:
    TTestInfoModuleGUI(QString caption, QString description)
        : m_caption(std::move(caption))
        , m_description(std::move(description))
    {
    }
    TInfoWindowModuleFrameClass GetFrameClass() override { return FrameClass; }
    TInfoWindowModuleSettingsFrameClass GetSettingsFrameClass() override { return SettingsFrameClass; }
    QString GetCaption() override { return m_caption; }
    QString GetDescription() override { return m_description; }

    TInfoWindowModuleFrameClass FrameClass;
    TInfoWindowModuleSettingsFrameClass SettingsFrameClass;

private:
    QString m_caption, m_description;
};

struct TTestInfoModuleGUIA : TTestInfoModuleGUI
{
    TTestInfoModuleGUIA();
};
struct TTestInfoModuleGUIB : TTestInfoModuleGUI
{
    TTestInfoModuleGUIB();
};

inline TTestInfoModuleGUI *TestInfoModuleGUI(const QString &typeName)
{
    return static_cast<TTestInfoModuleGUI *>(GetInfoModuleTypeGUIRegistry().GetModuleGUI(typeName));
}

// Lines or a chart of module A, counting what it does per module name.
class TTestGraphTextFrame : public TfrInfoWindowGraphTextModule
{
    Q_OBJECT
public:
    using TfrInfoWindowGraphTextModule::TfrInfoWindowGraphTextModule;

    static QHash<QString, int> Loads, Fills, Made;
    static TChartTypes AllowedTypes;
    static void Reset();

protected:
    // Counts the frames given a module, per module name.
    void ModuleChanged() override;
    void LoadData() override;
    IGraphDataDescriptionPtr GetGraphDataDescription() override;
    void FillTextItems(TMoneyItemListData *items) override;
    QStringList GetNotificationIds() override;
    QStringList GetRefreshNotificationIds() override;
};

// Module B shows its note.
class TTestNoteFrame : public TfrInfoWindowModule
{
    Q_OBJECT
public:
    explicit TTestNoteFrame(QWidget *owner = nullptr);

protected:
    void ModuleChanged() override;
};

class TTestInfoSettingsFrame : public TfrInfoWindowModuleSettings
{
    Q_OBJECT
public:
    explicit TTestInfoSettingsFrame(QWidget *owner = nullptr);

protected:
    void ModuleChanged() override;
};

// Settings with the modules (type, name) and one 2 x 2 page per list of placed names (cell = position, "" none).
std::unique_ptr<TInfoWindowSettings> MakeTestInfoSettings(const QList<std::pair<QString, QString>> &modules,
                                                          const QList<QStringList> &pages);

// A page's cell items as "index=module name", in their order.
QStringList InfoWindowTestCells(const TInfoWindowCellsPage *page);
