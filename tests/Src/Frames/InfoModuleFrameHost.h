#pragma once
// Module frames of the info window hosted offscreen, and their text lines.

#include "UKFormManager.h"
#include "UVLInfoWindowGraphTextModuleFrame.h"
#include "UVLMoneyItemListGrid.h"
#include "WindowTestSupport.h"

#include <QVBoxLayout>
#include <memory>

class TInfoModuleFrameHost
{
protected:
    // A frame of the module in a shown host; the frame opens forms in the manager.
    template <class F>
    F *ShowFrame(TFormManager *manager, TInfoWindowModule *module, int width, int height)
    {
        if (!host) {
            host = std::make_unique<QWidget>();
            new QVBoxLayout(host.get());
            host->layout()->setContentsMargins(0, 0, 0, 0);
        }
        auto *frame = new F(host.get());
        frame->SetFormManager(manager);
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
    // Before the storage the frames show goes away.
    void CloseFrames()
    {
        frames.clear();
        host.reset();
    }

    std::unique_ptr<QWidget> host;
    QList<QWidget *> frames;
};
