/*
 * Builds the window and grid the views share and hands out rows to them. The constructor leaves
 * the headers and one blank data row; a derived view calls NextRow for a row to write, and
 * ResetGrid restores the starting state before another fill.
 */
#include "views/TableForm.h"

#include "views/StringGrid.h"
#include "views/ViewFont.h"

#include <QVBoxLayout>

namespace orvek {

TableForm::TableForm(const char* formName, const char* caption, const QRect& geometry, const char* gridName,
                       std::vector<Column> columns)
    : columns_(std::move(columns)) {
    setObjectName(QString::fromLatin1(formName));
    setWindowTitle(QString::fromLatin1(caption));
    setFont(ViewFont());
    setGeometry(geometry);
    const int columnCount = static_cast<int>(columns_.size());
    // Owned by this window as its Qt parent, hence the plain pointer.
    grid_ = new StringGrid(this, columnCount);
    grid_->setObjectName(QString::fromLatin1(gridName));
    grid_->setFont(ViewFont());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);

    const int size = grid_->font().pointSize();
    grid_->SetRowCount(2);
    // A factor of 20 at 8 points makes a column 160 pixels wide.
    for (int column = 0; column < columnCount; ++column)
        grid_->SetColumnWidth(column, columns_[static_cast<std::size_t>(column)].widthFactor * size);
    WriteHeaders();
}

void TableForm::WriteHeaders() {
    for (int column = 0; column < grid_->ColumnCount(); ++column)
        grid_->SetCell(0, column, QString::fromLatin1(columns_[static_cast<std::size_t>(column)].header));
}

void TableForm::ResetGrid() {
    grid_->BeginFill();
    // SetRowCount(2) drops the rows from 2 on but keeps row 1 with its texts, so the cells must be
    // blanked as well.
    for (int row = 1; row < grid_->RowCount(); ++row)
        for (int column = 0; column < grid_->ColumnCount(); ++column)
            grid_->SetCell(row, column, QString());
    grid_->SetRowCount(2);
    rowUsed_ = false;
    WriteHeaders();
    grid_->EndFill();
}

int TableForm::NextRow() {
    if (!rowUsed_) {
        rowUsed_ = true;
        return 1;
    }
    // A grid of 2 rows grows to 3, and the new row is number 2.
    grid_->SetRowCount(grid_->RowCount() + 1);
    return grid_->RowCount() - 1;
}

} // namespace orvek
