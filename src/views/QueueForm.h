#pragma once
// The queue view: a snapshot of every model queue with its statistics, filled anew each
// time it is opened from the main window's status bar.

#include "views/TableForm.h"

#include <cstdint>
#include <string>

namespace orvek {

class StringGrid;

class TQueueForm : public TableForm {
public:
    static constexpr int ColumnCount = 8;

    TQueueForm();
    ~TQueueForm() override;

    void AddQueueRow(const std::string& name, std::int32_t length, double avgLength, std::int32_t maxLength,
                     std::int64_t totalPassed, std::int64_t directCount, double avgWaitingTime,
                     double maxWaitingTime);
    // Lists the model queues of QueueRing in creation order.
    void FillFromQueueRing();

    StringGrid& QueueGrid() const { return *grid_; }
};

} // namespace orvek
