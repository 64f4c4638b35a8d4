#include "ElementForm.h"

#include "StringGrid.h"
#include "ViewFont.h"

#include "ElementRegistries.h"
#include "OrvekElement.h"
#include "OrvekQueue.h"
#include "TextFormat.h"

#include <QVBoxLayout>

namespace orvek {
namespace {

const char* const Headers[TElementForm::ColumnCount] = {"Name",      "ArrivalTime", "Status",
                                                        "Eventtime", "Queue",       "QueueTime"};
const int WidthFactors[TElementForm::ColumnCount] = {20, 10, 20, 10, 20, 10};

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}
QString Time(double time) {
    return Text(FormatFixed(time, 2));
}

} // namespace

TElementForm::TElementForm() {
    GoCreateElementForm();
}

TElementForm::~TElementForm() = default;

void TElementForm::GoCreateElementForm() {
    setObjectName(QStringLiteral("ElementForm"));
    setWindowTitle(QStringLiteral("Elements"));
    setFont(ViewFont());
    setGeometry(167, 114, 737, 480);
    grid_ = new TStringGrid(this, ColumnCount);
    grid_->setObjectName(QStringLiteral("ElementGrid"));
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

void TElementForm::WriteHeaders() {
    for (int column = 0; column < ColumnCount; ++column)
        grid_->SetCell(0, column, QString::fromLatin1(Headers[column]));
}

void TElementForm::ResetGrid() {
    grid_->BeginFill();
    for (int row = 1; row < grid_->RowCount(); ++row)
        for (int column = 0; column < ColumnCount; ++column)
            grid_->SetCell(row, column, QString());
    grid_->SetRowCount(2);
    rowUsed_ = false;
    queueCellsFree_ = false;
    WriteHeaders();
    grid_->EndFill();
}

int TElementForm::NextRow() {
    if (!rowUsed_) {
        rowUsed_ = true;
        return 1;
    }
    grid_->SetRowCount(grid_->RowCount() + 1);
    return grid_->RowCount() - 1;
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
