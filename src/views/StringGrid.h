#pragma once
// A read-only table of texts with one fixed header row (row 0) and the first column drawn
// as fixed, in the views' small font. Rows are counted with the header row, as the views
// describe them: a grid with RowCount() 2 has the header row and one data row.

#include <QTableView>

#include <memory>

namespace orvek {

class StringGrid : public QTableView {
public:
    StringGrid(QWidget* parent, int columns);
    ~StringGrid() override;

    int ColumnCount() const;
    int RowCount() const;       // with the header row
    void SetRowCount(int rows); // at least 2; new cells are empty
    void SetColumnWidth(int column, int width);
    QString Cell(int row, int column) const; // row 0: the header
    void SetCell(int row, int column, const QString& text);
    // Row and header changes between these two are shown at once at the end (a view
    // filled row by row stays linear however many rows it gets).
    void BeginFill();
    void EndFill();

private:
    class Model;
    std::unique_ptr<Model> model_;
};

} // namespace orvek
