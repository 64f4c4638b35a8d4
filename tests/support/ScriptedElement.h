#pragma once
// A process element whose process is a function given by the test.

#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/OrvekProcessElement.h>

#include <functional>
#include <string>
#include <utility>

namespace orvek::testing {

class Scripted : public OrvekProcessElement {
public:
    Scripted(std::string name, std::function<void(Scripted&)> body)
        : OrvekProcessElement(std::move(name), Now()), body_(std::move(body)) {}
    void Process() override { body_(*this); }

private:
    std::function<void(Scripted&)> body_;
};

} // namespace orvek::testing
