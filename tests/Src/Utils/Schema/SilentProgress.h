#pragma once
// A progress that shows nothing, for update runs outside the start-up window.

#include "UKProgress.h"

class TSilentProgress : public IProgress
{
public:
    void Start(int, const QString &) override {}
    void SetText(const QString &) override {}
    void Step(int) override {}
    void SetPosition(int) override {}
    void Finish() override {}
    void CheckInterrupt() override {}
};
