/*
 * Carries out a coated object's requests: the code picks the action, the first parameter supplies
 * its text, and only the two questions write a result.
 */
#include "UKControlConsumer.h"

#include "UKFormManager.h"
#include "UKGUIUtils.h"

TControlConsumer::TControlConsumer(TfrmUnique *form)
    : m_form(form)
{
}

void TControlConsumer::SpecialRequest(TEventNotifier *, int code, const TVariantDynArray &params, TVariant &result)
{
    const QString text = params.isEmpty() ? QString() : params.first().AsString();
    switch (code)
    {
    case 0:
        // The guarded pointer turns null once the form is destroyed; the request is then dropped.
        if (m_form)
            FocusControlByFieldNames(m_form, {text}, false, nullptr);
        break;
    case 1:
        ShowMessageOK(text, mikInformation);
        break;
    case 2:
        result = TVariant(AskYesNo(text, mikQuestion, true));
        break;
    case 3:
        result = TVariant(AskYesNoCancel(text, mikQuestion, 2));
        break;
    default:
        break;
    }
}
