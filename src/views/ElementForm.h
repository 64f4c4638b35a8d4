#pragma once
// The element view: a snapshot of every element with its status, times and queue
// memberships, filled anew each time it is opened from the main window's status bar.

#include "views/TableForm.h"

#include <string>

namespace orvek {

class StringGrid;

class TElementForm : public TableForm {
public:
    static constexpr int ColumnCount = 6;

    TElementForm();
    ~TElementForm() override;

    void ResetGrid() override;
    void AddElementRow(const std::string& name, const std::string& statusText, double arrivalTime,
                       double eventTime);
    void AddMembershipRow(const std::string& queueName, double entryTime);
    // Lists the elements of AllElements in creation order with their memberships after
    // the first (the one in AllElements itself).
    void FillFromAllElements();

    StringGrid& ElementGrid() const { return *grid_; }

private:
    bool queueCellsFree_ = false;
};

} // namespace orvek
