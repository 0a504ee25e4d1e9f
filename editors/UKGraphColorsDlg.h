#pragma once
// The colours of a chart window's series (or, for a chart coloured by point,
// of its points): a colour set here is the user's; a cleared one goes back to
// the palette, skipping the colours the user chose.

#include "UKCoatedDataSet.h"
#include "UKFormSettings.h"
#include "UKGenericMDIDlg.h"

class TDBGrid;
class TfrmGraph;

class TGraphColor : public TCoatedObject
{
    K_COATED(TGraphColor, TCoatedObject)
public:
    TGraphColor();
    QString Name;
    qint32 Color = 0; // Null: automatic
    static void Published(TPublisher<TGraphColor> &p)
    {
        p.Field("Name", &TGraphColor::Name);
        p.Field("Color", &TGraphColor::Color);
    }
};

class TGraphColorCollection : public TCoatedCollection
{
    K_COATED_COLLECTION(TGraphColorCollection, TCoatedCollection, TGraphColor)
public:
    TGraphColor *Item(int index) const { return static_cast<TGraphColor *>(GetItem(index)); }
};

class TfrmGraphColorsDlg : public TfrmGenericMDIDlg
{
    Q_OBJECT
public:
    explicit TfrmGraphColorsDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmGraphColorsDlg() override;

    TDBGrid *ugColors;
    TCoatedColDataSet *ccdColors;
    TDataSource *dsColors;
    QPushButton *btnChange;
    QPushButton *btnClear;

    TfrmGraph *GraphForm() const;
    TGraphColorCollection *Colors() const { return m_colors.get(); }
    // "Изменить...": the colour chooser (SetColorChooser) on the current item.
    void ChangeColor();
    void ClearColor();

protected:
    void InitForm() override;
    void DoOK() override;

private:
    std::unique_ptr<TGraphColorCollection> m_colors;
};

class TGraphColorsDlgSettings : public TUniqueFormSizePosSettings
{
    K_COATED(TGraphColorsDlgSettings, TUniqueFormSizePosSettings)
public:
    std::unique_ptr<TDBGridSettings> Colors = std::make_unique<TDBGridSettings>();
    static void Published(TPublisher<TGraphColorsDlgSettings> &p)
    {
        p.Field("Colors", &TGraphColorsDlgSettings::Colors);
    }
    void GetSettingsKey(QString &key) const override;
    void ApplyToForm() override;
    void ReadFromForm() override;
};
