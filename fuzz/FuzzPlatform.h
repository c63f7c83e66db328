#pragma once

#include "FakeSerialPort.h"
#include "TestPlatform.h"

#include "platform/Platform.h"

#include <memory>

// The seams of one fuzz input: the manual clock, scripted message boxes that stay up until the target answers
// them, and the fake port, which the target drives directly through `port` once the logic under test has
// made it.
struct FuzzPlatform {
    FuzzPlatform() {
        platform.NewSerialPort = [this] {
            auto made = std::make_unique<FakeSerialPort>();
            port = made.get();
            return made;
        };
        platform.clock = &clock;
        platform.prompter = &prompter;
        // The event loop never runs, so an answer queued for it would never come: the script answers.
        prompter.holdOpen = true;
    }
    FuzzPlatform(const FuzzPlatform&) = delete;
    FuzzPlatform& operator=(const FuzzPlatform&) = delete;

    ManualClock clock;
    ScriptedPrompter prompter;
    FakeSerialPort* port = nullptr;
    Platform platform;
};
