#pragma once
// Lets a coated object, while a form shows it, ask that form to focus one of
// its fields or to put a question to the user.

#include "UKCoatedObject.h"

#include <QPointer>

class TfrmUnique;

class TControlConsumer : public ISpecialConsumer
{
public:
    explicit TControlConsumer(TfrmUnique *form);

    // 0 focus the field named by the value; 1 a message; 2 a Yes/No question
    // (true for Yes); 3 Yes/No/Cancel (2 Yes, 1 No, 0 Cancel). Other codes do nothing.
    void SpecialRequest(TEventNotifier *sender, int code, const TVariantDynArray &params,
                        TVariant &result) override;

private:
    QPointer<TfrmUnique> m_form;
};
