#pragma once
// What the element and queue views share: a window holding one string grid with a header
// row, column widths in multiples of the font size, and rows filled one after another
// (the first data row is used before any new row is added).

#include <QWidget>

#include <vector>

namespace orvek {

class StringGrid;

class TableForm : public QWidget {
public:
    struct Column {
        const char* header;
        int widthFactor; // width = factor x the grid font's size in points
    };

    // Empties every cell below the header row: the headers and one empty data row.
    virtual void ResetGrid();

protected:
    TableForm(const char* formName, const char* caption, const QRect& geometry, const char* gridName,
               std::vector<Column> columns);

    int NextRow(); // the first data row while unused, then a new row at the end
    StringGrid* grid_ = nullptr;

private:
    void WriteHeaders();

    std::vector<Column> columns_;
    bool rowUsed_ = false;
};

} // namespace orvek
