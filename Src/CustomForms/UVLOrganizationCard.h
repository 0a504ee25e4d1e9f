#pragma once
// The card of an organization or contact.

#include "UDBEditor.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKCard.h"
#include "UVLOrganization.h"

class QLabel;
class QTabWidget;
class TParentGroupLookup;

class TfrmOrganizationCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmOrganizationCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmOrganizationCard() override;

    QTabWidget *pcOrganization;
    QWidget *tsGeneral;
    QWidget *tsRemarks;
    QWidget *tsOther;
    QLabel *lblName;
    TDBEditor *edName;
    QLabel *lblFullName;
    TDBEditor *edFullName;
    QLabel *lblParent;
    TDBEditorLookup *edParent;
    QLabel *lblPhone;
    TDBEditor *edPhone;
    QLabel *lblFax;
    TDBEditor *edFax;
    QLabel *lblUrl;
    TDBEditor *edUrl;
    QLabel *lblEmail;
    TDBEditor *edEmail;
    QLabel *lblAddress;
    TDBEditor *edAddress;
    TDBEditor *edRemarks;
    QLabel *lblExchangeFee;
    TDBEditorNumeric *edExchangeFee;

    const TStoredRecordClass *ObjectClass() const override { return TOrganization::StoredClass(); }

protected:
    void InitForm() override;
    void AfterConstruction() override;

private:
    TParentGroupLookup *m_parentLookup = nullptr;
};
