/*
 * Fills the element table from the library's registries. FillFromAllElements walks the ring of
 * elements and, for each one, its ring of memberships; AddElementRow writes the first four columns
 * and AddMembershipRow the last two. The flag queueCellsFree_ links them by telling whether the
 * element's own row can still take a membership, so an element must be added before its
 * memberships.
 */
#include "views/ElementForm.h"

#include "views/StringGrid.h"

#include <orvek/kernel/TextFormat.h>
#include <orvek/library/ElementRegistries.h>
#include <orvek/library/OrvekElement.h>
#include <orvek/library/OrvekQueue.h>

namespace orvek {
namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}
QString Time(double time) {
    return Text(FormatFixed(time, 2));
}

} // namespace

TElementForm::TElementForm()
    : TableForm("ElementForm", "Elements", QRect(167, 114, 737, 480), "ElementGrid",
                 {{"Name", 20},
                  {"ArrivalTime", 10},
                  {"Status", 20},
                  {"Eventtime", 10},
                  {"Queue", 20},
                  {"QueueTime", 10}}) {}

TElementForm::~TElementForm() = default;

void TElementForm::ResetGrid() {
    TableForm::ResetGrid();
    // Left set, it would let a membership added next go into the blank row without NextRow, and
    // the following element would overwrite it.
    queueCellsFree_ = false;
}

void TElementForm::AddElementRow(const std::string& name, const std::string& statusText, double arrivalTime,
                                 double eventTime) {
    const int row = NextRow();
    grid_->SetCell(row, 0, Text(name));
    grid_->SetCell(row, 1, Time(arrivalTime));
    grid_->SetCell(row, 2, Text(statusText));
    grid_->SetCell(row, 3, eventTime >= Never ? QStringLiteral("Never") : Time(eventTime));
    queueCellsFree_ = true;
}

void TElementForm::AddMembershipRow(const std::string& queueName, double entryTime) {
    // NextRow hands out the last row, so this is the latest one written. An element at row 5 with
    // two queues has the first in row 5 and the second in row 6, whose columns 0 to 3 stay blank.
    int row = grid_->RowCount() - 1;
    if (queueCellsFree_) {
        queueCellsFree_ = false;
    } else {
        row = NextRow();
    }
    grid_->SetCell(row, 4, Text(queueName));
    grid_->SetCell(row, 5, Time(entryTime));
}

void TElementForm::FillFromAllElements() {
    if (!ElementRegistriesStarted()) return;
    grid_->BeginFill();
    const TNode& head = AllElements().Head();
    for (const TNode* node = head.Next(); node != &head; node = node->Next()) {
        const OrvekElement* element = node->Element();
        AddElementRow(element->Name, element->StatusToString(), element->CreationTime, element->EventTime);
        const TNode& memberships = element->Memberships();
        const TNode* first = memberships.NextMembership(); // the membership in AllElements
        for (const TNode* m = first->NextMembership(); m != &memberships; m = m->NextMembership())
            AddMembershipRow(m->Queue()->Name(), m->EntryTime());
    }
    grid_->EndFill();
}

} // namespace orvek
