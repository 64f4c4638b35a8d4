#include "QueueForm.h"

#include "StringGrid.h"
#include "ViewFont.h"

#include "ElementRegistries.h"
#include "OrvekQueue.h"
#include "TextFormat.h"

#include <QVBoxLayout>

namespace orvek {
namespace {

const char* const Headers[TQueueForm::ColumnCount] = {"Name",       "Length", "Avg.Lgth", "Max.Lgth",
                                                      "Tot.Passed", "Direct", "Avg. WT",  "Max. WT"};
const int WidthFactors[TQueueForm::ColumnCount] = {20, 10, 10, 10, 10, 10, 10, 10};

QString Fixed(double value, int decimals) {
    return QString::fromStdString(FormatFixed(value, decimals));
}

} // namespace

TQueueForm::TQueueForm() {
    GoCreateQueueForm();
}

TQueueForm::~TQueueForm() = default;

void TQueueForm::GoCreateQueueForm() {
    setObjectName(QStringLiteral("QueueForm"));
    setWindowTitle(QStringLiteral("Queues"));
    setFont(ViewFont());
    setGeometry(247, 107, 740, 480);
    grid_ = new TStringGrid(this, ColumnCount);
    grid_->setObjectName(QStringLiteral("QueueGrid"));
    grid_->setFont(ViewFont());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);

    const int size = grid_->font().pointSize();
    grid_->SetRowCount(2);
    rowUsed_ = false;
    for (int column = 0; column < ColumnCount; ++column)
        grid_->SetColumnWidth(column, WidthFactors[column] * size);
    WriteHeaders();
}

void TQueueForm::WriteHeaders() {
    for (int column = 0; column < ColumnCount; ++column)
        grid_->SetCell(0, column, QString::fromLatin1(Headers[column]));
}

void TQueueForm::ResetGrid() {
    grid_->BeginFill();
    for (int row = 1; row < grid_->RowCount(); ++row)
        for (int column = 0; column < ColumnCount; ++column)
            grid_->SetCell(row, column, QString());
    grid_->SetRowCount(2);
    rowUsed_ = false;
    WriteHeaders();
    grid_->EndFill();
}

void TQueueForm::AddQueueRow(const std::string& name, std::int32_t length, double avgLength,
                             std::int32_t maxLength, std::int32_t totalPassed, std::int32_t directCount,
                             double avgWaitingTime, double maxWaitingTime) {
    int row = 1;
    if (rowUsed_) {
        grid_->SetRowCount(grid_->RowCount() + 1);
        row = grid_->RowCount() - 1;
    }
    rowUsed_ = true;
    const QString cells[ColumnCount] = {QString::fromStdString(name), QString::number(length),
                                        Fixed(avgLength, 1),          QString::number(maxLength),
                                        QString::number(totalPassed), QString::number(directCount),
                                        Fixed(avgWaitingTime, 2),     Fixed(maxWaitingTime, 2)};
    for (int column = 0; column < ColumnCount; ++column)
        grid_->SetCell(row, column, cells[column]);
}

void TQueueForm::FillFromQueueRing() {
    if (!ElementRegistriesStarted()) return;
    grid_->BeginFill();
    const TQueueLink& ring = QueueRing();
    for (const TQueueLink* link = ring.Next(); link != &ring; link = link->Next()) {
        const OrvekQueue& q = *link->Queue();
        AddQueueRow(q.Name(), q.Length(), q.AvgLength(), q.MaxLength(), q.TotalPassed(), q.DirectCount(),
                    q.AvgWaitingTime(), q.MaxWaitingTime());
    }
    grid_->EndFill();
}

} // namespace orvek
