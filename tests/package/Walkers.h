#pragma once
// The small model of the package tests: three walkers, started half a time unit apart, each
// four times stand in one line for 2 and walk on for 1. The last one is done at 13; the run
// goes on to its stop time, 20.

#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Statements.h>
#include <orvek/kernel/TextFormat.h>
#include <orvek/library/OrvekElement.h>
#include <orvek/library/OrvekQueue.h>

#include <memory>
#include <string>
#include <vector>

// A user of the installed headers gets C++20 from the Orvek targets, not from its own project.
static_assert(__cplusplus >= 202002L, "the Orvek targets did not bring C++20 along");

namespace walkers {

inline std::unique_ptr<orvek::OrvekQueue> line;
inline std::vector<std::unique_ptr<orvek::OrvekElement>> crowd;

class Walker : public orvek::OrvekElement {
public:
    Walker() : OrvekElement("Walker", &Walker::Process) {}
    void Process() override {
        for (int round = 0; round < 4; ++round) {
            EnterQueue(*line);
            orvek::Hold(2.0);
            LeaveQueue(*line);
            orvek::Hold(1.0);
        }
    }
};

inline void StartUp() {
    orvek::SetStopTime(20);
    line = std::make_unique<orvek::OrvekQueue>("Line");
    for (int i = 0; i < 3; ++i) {
        crowd.push_back(std::make_unique<Walker>());
        crowd.back()->Start(0.5 * i);
    }
}

inline void ShutDown() {
    crowd.clear();
    line.reset();
}

// "clock 20.00, Line: passed 12, longest 3, waited 2.00 on average"
inline std::string Summary() {
    return "clock " + orvek::FormatFixed(orvek::Now(), 2) + ", " + line->Name() + ": passed " +
           std::to_string(line->TotalPassed()) + ", longest " + std::to_string(line->MaxLength()) +
           ", waited " + orvek::FormatFixed(line->AvgWaitingTime(), 2) + " on average";
}

} // namespace walkers
