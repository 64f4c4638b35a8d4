#pragma once
// The program around a model without windows (the batch program, benchmarks, tests), built
// in the order of the program's start-up: the kernel; the library with its per-event
// callback (showing nowhere) and its registries; then the model. C++ takes it down in
// reverse: the model first, the kernel last.
//
//     orvek::HeadlessProgram program({halvo::HalvoStartUp, halvo::HalvoShutDown});
//     orvek::SetStopTime(5000);
//     orvek::RunSimulation();

#include <orvek/kernel/Kernel.h>
#include <orvek/library/Library.h>

#include <functional>

namespace orvek {

struct HeadlessModel {
    std::function<void()> StartUp;  // builds the model; runs after the library's start-up
    std::function<void()> ShutDown; // releases it; runs before the library's shut-down
};

class HeadlessProgram {
public:
    explicit HeadlessProgram(HeadlessModel model = {});
    ~HeadlessProgram();
    HeadlessProgram(const HeadlessProgram&) = delete;
    HeadlessProgram& operator=(const HeadlessProgram&) = delete;

private:
    Kernel kernel_;
    Library library_;
    HeadlessModel model_;
};

} // namespace orvek
