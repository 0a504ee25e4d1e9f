/*
 * Gives chart code its columns, rows and settings from public fields that a test fills in
 * beforehand. Each override reads its field at the moment of the call, so a change made between
 * two calls shows in the second. The data goes out through GetQuery as a query over the rows, and
 * two optional callbacks let a test adjust a graph's title, colour and types or work with the
 * builder.
 */
#pragma once
// A chart description over rows given in code.

#include "UKGraphDataDescription.h"
#include "UKStorageUtil.h"

#include <functional>

class TTestGraphDescription : public TGraphDataDescriptionBasic
{
public:
    QStringList Columns;
    QList<TAttrType> Types;
    TVariantDynMatrix Rows;
    QStringList KeyFields, ValueFields, LabelFields, Formats;
    QString XField;
    bool XNumeric = true;
    TChartTypes Types_ = {ctHistogram, ctGraph, ctPie, ctHorHistogram};
    QString SettingsId = QStringLiteral("TestChart");
    bool ByPoint = false;
    bool Stacked = false;
    bool Colors = true;
    bool Selection = true;
    std::function<void(TGraphBuilder *)> OnBuilt;
    // Runs after the default title is composed and gets it by reference, so a test can keep,
    // extend or replace it.
    std::function<void(const TVariantDynArray &, const QString &, QString &, quint32 &, TChartTypes &)> OnInfo;

    TTestGraphDescription()
        : TGraphDataDescriptionBasic(QStringLiteral("Проба графика"))
    {
    }
    void GetGraphInfo(const TVariantDynArray &keyValues, const QString &valueField, QString &title, quint32 &color,
                      TChartTypes &types) override
    {
        // Keys "A" and "B" with the field "Total" give "A / B / Total"; without keys the title is
        // the field's name alone.
        QStringList parts;
        for (const TVariant &v : keyValues)
            parts.append(v.AsString());
        parts.append(valueField);
        title = parts.join(QStringLiteral(" / "));
        if (OnInfo)
            OnInfo(keyValues, valueField, title, color, types);
    }
    void GetKeyFields(QStringList &names) override { names = KeyFields; }
    void GetValueFields(QStringList &names) override { names = ValueFields; }
    void GetLabelFields(QStringList &names) override { names = LabelFields; }
    bool GetXField(QString &name, bool &isNumeric) override
    {
        name = XField;
        isNumeric = XNumeric;
        // An empty XField answers that there is no X column; both output arguments are written
        // even then.
        return !XField.isEmpty();
    }
    void GetValueFormats(QStringList &formats) override { formats = Formats; }
    QString GetSettingsId() override { return SettingsId; }
    bool AllowColors() override { return Colors; }
    bool AllowGraphSelection() override { return Selection; }
    TChartTypes GetChartTypes() override { return Types_; }
    void GetQuery(IQueryPtr &query) override
    {
        // A new query on each call. Columns and Types match by position, and the values of a row
        // follow the same order.
        query = std::make_shared<TUserDefinedQuery>(std::make_shared<TUserDefinedMetaData>(Columns, Types), Rows);
    }
    bool ColorsByPoint() override { return ByPoint; }
    bool StackedBars() override { return Stacked; }
    void GraphsBuilt(TGraphBuilder *builder) override
    {
        if (OnBuilt)
            OnBuilt(builder);
    }

    // Label and Value columns, one row per value.
    static std::shared_ptr<TTestGraphDescription> Simple(const QList<double> &values)
    {
        auto d = std::make_shared<TTestGraphDescription>();
        d->Columns = {QStringLiteral("Name"), QStringLiteral("Total")};
        d->Types = {atString, atFloat};
        // Values 5 and 7.5 make the rows ("p0", 5) and ("p1", 7.5); an empty list leaves Rows
        // empty.
        for (int i = 0; i < values.size(); ++i)
            d->Rows.append({TVariant(QStringLiteral("p%1").arg(i)), TVariant(values[i])});
        d->ValueFields = {QStringLiteral("Total")};
        d->LabelFields = {QStringLiteral("Name")};
        d->Formats = {QStringLiteral("0.00")};
        return d;
    }
};
