#pragma once
// The element and queue views: the two table windows behind the main window's status-bar
// panels. Each Show command interrupts a running simulation, fills its view from the
// registries and shows it. A view is made at its first opening and lives as long as this
// object, which the program owns; it must go before the QApplication.

#include <QRect>

#include <functional>
#include <memory>

class QWidget;

namespace orvek {

class TElementForm;
class TQueueForm;

class ViewSet {
public:
    // `interruptRun` stops a running simulation at the current clock (the main window's
    // Interrupt command); nothing when no run is going on.
    // `keepClear` gives the screen area a view must not cover when it first opens (the main
    // window's menu, with Resume in it); empty for none.
    explicit ViewSet(std::function<void()> interruptRun, std::function<QRect()> keepClear = {});
    ~ViewSet();
    ViewSet(const ViewSet&) = delete;
    ViewSet& operator=(const ViewSet&) = delete;

    void ShowElements();
    void ShowQueues();
    TElementForm* ElementForm() const { return elementForm_.get(); } // nullptr until first opened
    TQueueForm* QueueForm() const { return queueForm_.get(); }       // nullptr until first opened

private:
    void Present(QWidget& view, bool first);

    std::function<void()> interruptRun_;
    std::function<QRect()> keepClear_;
    std::unique_ptr<TElementForm> elementForm_;
    std::unique_ptr<TQueueForm> queueForm_;
};

} // namespace orvek
