#pragma once
// The info window's module kinds over the report tests' household: the save
// notifier and the application data module wired as the program wires them,
// made once the test has saved its data; frames hosted offscreen.

#include "../CustomForms/MoneyReportDlgTestEnv.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UVLInfoWindowGraphTextModuleFrame.h"
#include "UVLMoneyItemListGrid.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRateGetter.h"

#include <QVBoxLayout>

class TInfoModuleTest : public TReportDlgTest
{
protected:
    void SetUp() override
    {
        IncomeExpenseData::SetUp();
        if (HasFatalFailure())
            return;
        notifier = TStoredObjectSaveNotifier::Create(Storage);
        TMoneyType rouble;
        rouble.LoadById(Rub);
        rouble.SetAttrValue("Sign", "р.");
        rouble.Save();
    }
    void TearDown() override
    {
        frames.clear();
        host.reset();
        FreeTodayMoneyTypeRateGetter();
        if (notifier)
            Storage->GetHandlers()->Remove(notifier);
        TReportDlgTest::TearDown();
    }
    // The data module and the forms, after the test's data is saved.
    void Start(std::initializer_list<const char *> forms = {})
    {
        SetUpDialogs(forms);
    }
    // A frame of the module in a shown host; the frame opens forms in the test's manager.
    template <class F>
    F *Show(TInfoWindowModule *module, int width = 360, int height = 220)
    {
        if (!host) {
            host = std::make_unique<QWidget>();
            new QVBoxLayout(host.get());
            host->layout()->setContentsMargins(0, 0, 0, 0);
        }
        auto *frame = new F(host.get());
        frame->SetFormManager(&manager);
        frame->SetModule(module);
        host->layout()->addWidget(frame);
        host->resize(width, height);
        host->show();
        WindowTest::PumpEvents();
        frames.append(frame);
        return frame;
    }
    // The text lines as "text|amount|remarks", filled by the grid's painting.
    static QStringList Lines(TfrInfoWindowGraphTextModule *frame)
    {
        frame->TextGrid()->viewport()->repaint();
        WindowTest::PumpEvents();
        QStringList lines;
        TMoneyItemListData *items = frame->TextGrid()->Items();
        for (int i = 0; i < items->Count(); ++i)
            lines << QStringLiteral("%1|%2|%3")
                         .arg(items->GetItem(i)->Text())
                         .arg(items->GetItem(i)->Amount(), 0, 'f', 2)
                         .arg(items->GetItem(i)->Remarks());
        return lines;
    }

    TStoredObjectSaveNotifierPtr notifier;
    std::unique_ptr<QWidget> host;
    QList<QWidget *> frames;
};
