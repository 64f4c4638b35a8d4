/*
 * Fills the queue table from the library's ring of queues. FillFromQueueRing reads the figures of
 * one queue after another and passes them to AddQueueRow, which turns them into text and writes
 * them into the row obtained from NextRow. The grid holds only texts, so later changes in a queue
 * show up only after ResetGrid and another fill.
 */
#include "views/QueueForm.h"

#include "views/StringGrid.h"

#include <orvek/kernel/TextFormat.h>
#include <orvek/library/ElementRegistries.h>
#include <orvek/library/OrvekQueue.h>

namespace orvek {
namespace {

QString Fixed(double value, int decimals) {
    return QString::fromStdString(FormatFixed(value, decimals));
}

} // namespace

TQueueForm::TQueueForm()
    : TableForm("QueueForm", "Queues", QRect(247, 107, 740, 480), "QueueGrid",
                 {{"Name", 20},
                  {"Length", 10},
                  {"Avg.Lgth", 10},
                  {"Max.Lgth", 10},
                  {"Tot.Passed", 10},
                  {"Direct", 10},
                  {"Avg. WT", 10},
                  {"Max. WT", 10}}) {}

TQueueForm::~TQueueForm() = default;

void TQueueForm::AddQueueRow(const std::string& name, std::int32_t length, double avgLength,
                             std::int32_t maxLength, std::int64_t totalPassed, std::int64_t directCount,
                             double avgWaitingTime, double maxWaitingTime) {
    const int row = NextRow();
    // The order here must match the headings given in the constructor. The average length gets one
    // decimal and the waiting times two, while counts are written whole.
    const QString cells[ColumnCount] = {QString::fromStdString(name),
                                        QString::number(length),
                                        Fixed(avgLength, 1),
                                        QString::number(maxLength),
                                        QString::number(static_cast<qlonglong>(totalPassed)),
                                        QString::number(static_cast<qlonglong>(directCount)),
                                        Fixed(avgWaitingTime, 2),
                                        Fixed(maxWaitingTime, 2)};
    for (int column = 0; column < ColumnCount; ++column)
        grid_->SetCell(row, column, cells[column]);
}

void TQueueForm::FillFromQueueRing() {
    // Without the registries there is no ring to walk, and the grid is left as it is.
    if (!ElementRegistriesStarted()) return;
    grid_->BeginFill();
    const TQueueLink& ring = QueueRing();
    // The ring's own link marks the end and is not listed as a queue.
    for (const TQueueLink* link = ring.Next(); link != &ring; link = link->Next()) {
        const OrvekQueue& q = *link->Queue();
        AddQueueRow(q.Name(), q.Length(), q.AvgLength(), q.MaxLength(), q.TotalPassed(), q.DirectCount(),
                    q.AvgWaitingTime(), q.MaxWaitingTime());
    }
    grid_->EndFill();
}

} // namespace orvek
